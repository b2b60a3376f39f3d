#pragma once
// TSpeedButton (a graphic button that can stay down, grouped by GroupIndex)
// and TBitBtn (a button with a glyph and standard kinds such as bkOK).

#include "host/gui/ControlCustom.h"
#include "host/gui/GraphicsImages.h"
#include "host/gui/StdCtrlsButtons.h"

namespace velmora {

enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
VELMORA_DECLARE_ENUM(TButtonLayout)
enum TBitBtnKind : uint8_t { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
VELMORA_DECLARE_ENUM(TBitBtnKind)

class TSpeedButton : public TGraphicControl {
    VELMORA_CLASS(TSpeedButton, TGraphicControl)

    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;
    static void Publish();

    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool allow);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    // Stays down only with a GroupIndex; putting one down lifts the others of its group.
    bool Down() const { return m_down; }
    void SetDown(bool down);
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);
    TBitmap* Glyph() const { return m_glyph.get(); }
    void SetGlyph(TBitmap* glyph) { m_glyph->Assign(glyph); }
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count);
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout layout);
    int Margin() const { return m_margin; }
    void SetMargin(int margin);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int spacing);

    void Click() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    void Paint() override;

private:
    void UpdateExclusive();
    bool m_allowAllUp = false;
    int m_groupIndex = 0;
    bool m_down = false;
    bool m_flat = false;
    bool m_pressed = false;
    std::unique_ptr<TBitmap> m_glyph;
    int m_numGlyphs = 1;
    TButtonLayout m_layout = blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
};

class TBitBtn : public TButton {
    VELMORA_CLASS(TBitBtn, TButton)

    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;
    static void Publish();

    // Choosing a kind gives the caption, modal result and glyph of that kind.
    TBitBtnKind Kind() const { return m_kind; }
    void SetKind(TBitBtnKind kind);
    TBitmap* Glyph() const { return m_glyph.get(); }
    void SetGlyph(TBitmap* glyph) { m_glyph->Assign(glyph); }
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count) { m_numGlyphs = std::clamp(count, 1, 4); }
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout layout);
    int Margin() const { return m_margin; }
    void SetMargin(int margin) { m_margin = margin; }
    int Spacing() const { return m_spacing; }
    void SetSpacing(int spacing) { m_spacing = spacing; }

    // bkClose closes the form.
    void Click() override;

private:
    bool IsCustomCaption() const;
    bool IsCustomModalResult() const;
    void GlyphChanged();

    TBitBtnKind m_kind = bkCustom;
    std::unique_ptr<TBitmap> m_glyph;
    int m_numGlyphs = 1;
    TButtonLayout m_layout = blGlyphLeft;
    int m_margin = -1;
    int m_spacing = 4;
};

// The caption and modal result a kind gives ("OK", mrOk …).
QString BitBtnKindCaption(TBitBtnKind kind);
TModalResult BitBtnKindModalResult(TBitBtnKind kind);

} // namespace velmora
