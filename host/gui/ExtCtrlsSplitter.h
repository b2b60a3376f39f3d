#pragma once
// TSplitter: a bar between aligned controls; dragging it resizes the control
// it is aligned against (in-process mouse tracking, so tests can drive it).

#include "host/gui/ControlCustom.h"

namespace velmora {

enum TResizeStyle : uint8_t { rsNone, rsLine, rsUpdate, rsPattern };
VELMORA_DECLARE_ENUM(TResizeStyle)

VELMORA_EVENT_TYPE(TCanResizeEvent, void(TObject*, int&, bool&))

class TSplitter : public TGraphicControl {
    VELMORA_CLASS(TSplitter, TGraphicControl)

    explicit TSplitter(TComponent* owner);
    static void Publish();

    int MinSize() const { return m_minSize; }
    void SetMinSize(int size) { m_minSize = std::max(1, size); }
    bool Beveled() const { return m_beveled; }
    void SetBeveled(bool beveled);
    TResizeStyle ResizeStyle() const { return m_resizeStyle; }
    void SetResizeStyle(TResizeStyle style) { m_resizeStyle = style; }
    bool AutoSnap() const { return m_autoSnap; }
    void SetAutoSnap(bool snap) { m_autoSnap = snap; }
    // The control the splitter resizes; nullptr when none lies against it.
    TControl* ResizeControl() const;

    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnMoved)
    VELMORA_EVENT_PROPERTY(TCanResizeEvent, OnCanResize)

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

protected:
    void Paint() override;

private:
    bool Horizontal() const { return Align() == alTop || Align() == alBottom; }
    int MaxSize() const;

    int m_minSize = 30;
    bool m_beveled = false;
    TResizeStyle m_resizeStyle = rsPattern;
    bool m_autoSnap = true;
    bool m_dragging = false;
    int m_downPos = 0;
    int m_startSize = 0;
    TWeakRefBase m_control;
};

} // namespace velmora
