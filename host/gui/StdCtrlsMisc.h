/*
 * Each class wraps one Qt widget, created in its constructor and reached through Widget(), and a
 * Custom base class holds the behaviour while the leaf class only adds Publish. The scroll bar
 * keeps Min, Max, Position and the steps in the QScrollBar itself and stores only Kind, PageSize
 * and a re-entry flag. The static text keeps its options as fields and re-sizes through
 * AdjustBounds.
 */
#pragma once
// The other standard controls: TGroupBox (a captioned frame whose caption
// the alignment leaves free), TScrollBar and TStaticText.

#include "host/gui/WinControl.h"

class QGroupBox;
class QScrollBar;

namespace velmora {

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
VELMORA_DECLARE_ENUM(TScrollBarKind)
enum TStaticBorderStyle : uint8_t { sbsNone, sbsSingle, sbsSunken };
VELMORA_DECLARE_ENUM(TStaticBorderStyle)

class TCustomGroupBox : public TWinControl {
    VELMORA_CLASS(TCustomGroupBox, TWinControl)

    explicit TCustomGroupBox(TComponent* owner);
    // Takes off the caption's line height at the top and two pixels on every side.
    void AdjustClientRect(TRect& rect) const override;

protected:
    void TextChanged() override;
    void FontChanged() override;
};

class TGroupBox : public TCustomGroupBox {
    VELMORA_CLASS(TGroupBox, TCustomGroupBox)

    explicit TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}
    static void Publish();
};

class TScrollBar : public TWinControl {
    VELMORA_CLASS(TScrollBar, TWinControl)

    explicit TScrollBar(TComponent* owner);
    static void Publish();

    TScrollBarKind Kind() const { return m_kind; }
    void SetKind(TScrollBarKind kind);
    int Min() const;
    void SetMin(int value);
    int Max() const;
    void SetMax(int value);
    int Position() const;
    void SetPosition(int value);
    // Min, Max and Position at once; EInvalidOperation when min > max.
    void SetParams(int position, int min, int max);
    int SmallChange() const;
    void SetSmallChange(int value);
    int LargeChange() const;
    void SetLargeChange(int value);
    int PageSize() const { return m_pageSize; }
    void SetPageSize(int value);

    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnChange)
    VELMORA_EVENT_PROPERTY(TScrollEvent, OnScroll)

protected:
    virtual void Change();
    virtual void Scroll(TScrollCode code, int& position);

private:
    QScrollBar* Bar() const;
    // The QScrollBar starts horizontal to match this default.
    TScrollBarKind m_kind = sbHorizontal;
    // Stored only, never below 0.
    int m_pageSize = 0;
    // Set while the OnScroll result is written back, so the actionTriggered handler skips that
    // write.
    bool m_scrolling = false;
};

class TCustomStaticText : public TWinControl {
    VELMORA_CLASS(TCustomStaticText, TWinControl)

    explicit TCustomStaticText(TComponent* owner);

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    TStaticBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TStaticBorderStyle style);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool show);
    TWinControl* FocusControl() const { return m_focusControl; }
    void SetFocusControl(TWinControl* control);
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void TextChanged() override;
    void FontChanged() override;

private:
    // Resizes to the displayed text plus the frame, keeping Left and Top.
    void AdjustBounds();
    TAlignment m_alignment = taLeftJustify;
    bool m_autoSize = true;
    TStaticBorderStyle m_borderStyle = sbsNone;
    bool m_showAccelChar = true;
    // Cleared through Notification when the referenced control is removed.
    TWinControl* m_focusControl = nullptr;
};

class TStaticText : public TCustomStaticText {
    VELMORA_CLASS(TStaticText, TCustomStaticText)

    explicit TStaticText(TComponent* owner) : TCustomStaticText(owner) {}
    static void Publish();
};

} // namespace velmora
