#pragma once
// The eight grab handles around the current control: plain widgets in the
// target's parent (never controls, so they are never selected or streamed),
// indexed 1..8 (left top, left middle, left bottom, middle top, middle
// bottom, right top, right middle, right bottom).

#include "host/gui/GraphicsTypes.h"

#include <QPixmap>
#include <QPointer>
#include <array>

class QWidget;

namespace velmora {

class TControl;
class TKelCustomFormDesigner;
class TGrabHandleWidget;

class TGrabHandles {
public:
    explicit TGrabHandles(TKelCustomFormDesigner* designer);
    ~TGrabHandles();
    TGrabHandles(const TGrabHandles&) = delete;
    TGrabHandles& operator=(const TGrabHandles&) = delete;

    TControl* Target() const { return m_target; }
    void SetTarget(TControl* target) { m_target = target; }
    bool Wanted() const { return m_wanted; }
    void SetWanted(bool wanted) { m_wanted = wanted; }
    bool Shown() const { return m_shown; }

    // Places and shows (or hides) the handles for the target.
    void Update();
    void Hide();
    // The widget of handle index (1..8).
    QWidget* Handle(int index) const;
    // The handle index of a widget; 0 when it is none of them.
    int IndexOf(const QObject* widget) const;
    // Redraws the normal, locked and mark images (size or colours changed).
    void RebuildImages();
    const QPixmap& Image(int kind) const { return m_images[size_t(kind)]; }

private:
    TKelCustomFormDesigner* m_designer;
    TControl* m_target = nullptr;
    bool m_wanted = true;
    bool m_shown = false;
    std::array<QPointer<TGrabHandleWidget>, 8> m_handles;
    std::array<QPixmap, 3> m_images; // 0 normal, 1 multi-selection mark, 2 locked
};

} // namespace velmora
