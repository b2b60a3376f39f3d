/*
 * Declares TCustomLabel, a TGraphicControl whose settings (horizontal alignment, vertical layout,
 * auto-size, word wrap, transparency, accelerator display and a focus control) are plain fields,
 * each with a getter and a setter. TLabel adds nothing but the static Publish used to register its
 * properties. Painting and the reactions to text and font changes come through the overridden
 * Paint, TextChanged and FontChanged hooks.
 */
#pragma once
// TLabel: text painted on its parent, sized to the text when AutoSize.

#include "host/gui/ControlCustom.h"

namespace velmora {

class TCustomLabel : public TGraphicControl {
    VELMORA_CLASS(TCustomLabel, TGraphicControl)

    explicit TCustomLabel(TComponent* owner);

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout layout);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool show);
    TWinControl* FocusControl() const { return m_focusControl; }
    void SetFocusControl(TWinControl* control);

    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;

protected:
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;
    // Resizes to the text (keeping the anchored edge for right-aligned text).
    void AdjustBounds();

private:
    int TextFlags() const;

    // Text starts at the top left by default.
    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    // Auto-size is on from construction, so a new label takes the size of its text unless this is
    // turned off.
    bool m_autoSize = true;
    bool m_wordWrap = false;
    bool m_transparent = false;
    bool m_showAccelChar = true;
    TWinControl* m_focusControl = nullptr;
};

class TLabel : public TCustomLabel {
    VELMORA_CLASS(TLabel, TCustomLabel)

    explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
    static void Publish();
};

} // namespace velmora
