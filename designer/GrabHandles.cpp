/*
 * Draws and places the grab handles that sit around a single selected control. The eight handle
 * widgets are created once, under the designed form's client widget. Each Update moves them into
 * the target's parent and places each one with GrabHandleRect, clipped to that parent. It also
 * sets each handle's locked look, enabled state and optional mask, and shows only the handles that
 * OnGetGrabHandles leaves visible. RebuildImages draws the three handle images through the
 * designer's DrawGrab, and each handle paints image 0 or image 2 from them. QPointer entries
 * become null if a handle widget is deleted elsewhere, so every loop skips null entries.
 */
#include "designer/GrabHandles.h"

#include "designer/DesignerDrag.h"
#include "designer/FormDesigner.h"
#include "host/gui/ControlWidget.h"
#include "host/gui/Form.h"
#include "host/gui/GraphicsCanvas.h"

#include <QBitmap>
#include <QPainter>
#include <QWidget>

namespace velmora {

// One handle: paints the normal or locked image; with a custom shape its
// mask is the image's pixels that differ from the transparent colour.
class TGrabHandleWidget : public QWidget {
public:
    // Handles are numbered 1..8, and the cursor comes from GrabHandleCursor for that number. A new
    // handle stays hidden until Update shows it.
    TGrabHandleWidget(TGrabHandles* owner, int index, QWidget* parent) : QWidget(parent), m_owner(owner), m_index(index)
    {
        setObjectName(QStringLiteral("GrabHandle%1").arg(index));
        // No background is cleared before painting, because paintEvent always covers the widget
        // with either the image or a black fill.
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(CursorToQCursor(GrabHandleCursor(index)));
        hide();
    }
    int Index() const { return m_index; }
    void SetLocked(bool locked)
    {
        // Returns early when nothing changed, so an Update that leaves the lock state as it was
        // does not repaint the handle.
        if (locked == m_locked)
            return;
        m_locked = locked;
        update();
    }
    bool Locked() const { return m_locked; }
    // After Detach, paintEvent returns at once, so a paint that arrives before the deferred
    // deletion never reads the owner's images.
    void Detach() { m_owner = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_owner)
            return;
        QPainter painter(this);
        // Only kind 0 (normal) and kind 2 (locked) are painted here; the multi-selection image
        // (kind 1) is never used by a handle.
        const QPixmap& image = m_owner->Image(m_locked ? 2 : 0);
        // A grab size of zero makes a null image, and the handle is then filled black.
        if (image.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawPixmap(0, 0, image);
    }

private:
    TGrabHandles* m_owner;
    int m_index;
    bool m_locked = false;
};

TGrabHandles::TGrabHandles(TKelCustomFormDesigner* designer) : m_designer(designer)
{
    TCustomForm* form = designer->DesignedForm();
    // Without a designed form the handles start with no parent; Update gives them one later.
    QWidget* parent = form ? form->ClientWidget() : nullptr;
    for (int i = 0; i < 8; ++i)
        m_handles[size_t(i)] = new TGrabHandleWidget(this, i + 1, parent);
    RebuildImages();
}

TGrabHandles::~TGrabHandles()
{
    // Entries already deleted along with a former parent are null through QPointer and are
    // skipped.
    for (auto& handle : m_handles) {
        if (!handle)
            continue;
        handle->Detach();
        handle->hide();
        // The handle is unparented so that destroying the parent does not delete it at once;
        // deleteLater frees it from the event loop.
        handle->setParent(nullptr);
        handle->deleteLater();
    }
}

QWidget* TGrabHandles::Handle(int index) const
{
    // The index is 1-based; anything outside 1..8 gives nullptr.
    return index >= 1 && index <= 8 ? m_handles[size_t(index - 1)].data() : nullptr;
}

int TGrabHandles::IndexOf(const QObject* widget) const
{
    for (const auto& handle : m_handles)
        if (handle && handle == widget)
            return handle->Index();
    return 0;
}

void TGrabHandles::RebuildImages()
{
    // Kinds 0, 1 and 2 take the normal, multi-selection and locked colours from the same positions
    // in these two arrays.
    const int size = m_designer->GrabSize();
    const TColor pens[3] = {m_designer->NormalGrabBorder, m_designer->MultiGrabBorder, m_designer->LockedGrabBorder};
    const TColor fills[3] = {m_designer->NormalGrabFill, m_designer->MultiGrabFill, m_designer->LockedGrabFill};
    for (int kind = 0; kind < 3; ++kind) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The canvas draws straight into the local QImage, which starts transparent, so any pixel
        // DrawGrab leaves untouched stays transparent.
        TImageCanvas canvas([&image] { return &image; });
        canvas.Pen()->SetColor(pens[kind]);
        canvas.Brush()->SetColor(fills[kind]);
        m_designer->DrawGrab(&canvas, Rect(0, 0, size, size), kind);
        m_images[size_t(kind)] = QPixmap::fromImage(image);
    }
    // Only a repaint happens here; the masks built from these images are recomputed only in
    // Update.
    for (auto& handle : m_handles)
        if (handle)
            handle->update();
}

void TGrabHandles::Hide()
{
    m_shown = false;
    for (auto& handle : m_handles)
        if (handle)
            handle->hide();
}

void TGrabHandles::Update()
{
    TControl* target = m_target;
    // The handles show only for one target that is wanted, alive and not transparent to the
    // designer. A selection of two or more controls hides them all.
    const bool show = m_wanted && target && !target->HasState(csDestroying) &&
                      !m_designer->IsTransparent(target) && m_designer->ControlCount() <= 1;
    if (!show) {
        Hide();
        return;
    }
    // Both sets start full, and the event may clear bits. Bit n stands for handle n, so bit 0 is
    // never read.
    TGrabHandleSet visible = kAllGrabHandles, enabled = kAllGrabHandles;
    m_designer->OnGetGrabHandles(m_designer, visible, enabled);
    TWinControl* parent = target->Parent();
    TCustomForm* form = m_designer->DesignedForm();
    // The handles become children of the target's parent, so they use the same coordinates as the
    // target's bounds. If that parent is missing or being destroyed, the form is used instead.
    QWidget* parentWidget = parent && !parent->HasState(csDestroying) ? parent->ClientOriginWidget()
                                                                        : form->ClientOriginWidget();
    const bool locked = m_designer->IsLocked(target);
    const int size = m_designer->GrabSize();
    const QRect client = parentWidget->rect();
    // One mask serves all eight handles. It is built from the normal or locked image, and pixels
    // of GrabTransparentColor are cut out of it.
    const QRegion shape = m_designer->CustomGrabShape()
                              ? QRegion(QBitmap::fromImage(m_images[locked ? 2 : 0].toImage().createMaskFromColor(
                                    ColorToQColor(m_designer->GrabTransparentColor).rgb(), Qt::MaskOutColor)))
                              : QRegion();
    for (int index = 1; index <= 8; ++index) {
        TGrabHandleWidget* handle = m_handles[size_t(index - 1)];
        if (!handle)
            continue;
        if (handle->parentWidget() != parentWidget)
            handle->setParent(parentWidget);
        // With button bounds (16,16) 75x25, size 5 and placement 0, handle 1 lands at (14,14) and
        // handle 8 at (88,38). The result is then clipped to the parent's client rectangle.
        const QRect r = GrabHandleRect(index, target->BoundsRect(), size, m_designer->GrabPlacement()).ToQRect() & client;
        handle->setGeometry(r);
        handle->SetLocked(locked);
        // Bit index of the enabled set decides whether this handle accepts input.
        handle->setEnabled((enabled >> index) & 1);
        if (m_designer->CustomGrabShape())
            handle->setMask(shape);
        else
            handle->clearMask();
        // A handle clipped away entirely has an empty rectangle and stays hidden even when its bit
        // is set.
        const bool shown = ((visible >> index) & 1) && !r.isEmpty();
        handle->setVisible(shown);
        // Raising keeps a shown handle above the target and its siblings in the same parent.
        if (shown)
            handle->raise();
    }
    m_shown = true;
}

} // namespace velmora
