#pragma once
// TComponentContainer: the 28 x 28 placeholder that stands for a non-visual
// component (a timer, a menu, a dialog) on the design surface. It takes its
// place from the component's design position, shows the component's icon
// and, with captions on, a label with its name 2 pixels below. It is a
// designer's helper: it never sets Modified and is never written.

#include "host/gui/ControlCustom.h"

#include <memory>

namespace velmora {

class TBitmap;
class TStaticText;
class TKelCustomFormDesigner;

class TComponentContainer : public TCustomControl {
    VELMORA_CLASS(TComponentContainer, TCustomControl)

    static constexpr int kSize = 28;

    explicit TComponentContainer(TComponent* owner);
    ~TComponentContainer() override;

    // Binds the placeholder to the designer and the component it stands for
    // and loads the icon.
    void Bind(TKelCustomFormDesigner* designer, TComponent* component);
    TComponent* ContainedComponent() const { return m_component; }
    // The component is being destroyed: hide and forget it.
    void ForgetComponent();
    TBitmap* Bitmap() const { return m_bitmap.get(); }
    TStaticText* CaptionLabel() const { return m_caption; }
    // The label's text and place; shown when the designer shows captions.
    void UpdateCaption();

    void SetBounds(int left, int top, int width, int height) override;
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void Paint() override;

private:
    void PlaceCaption();

    TKelCustomFormDesigner* m_designer = nullptr;
    TComponent* m_component = nullptr;
    std::unique_ptr<TBitmap> m_bitmap;
    TStaticText* m_caption = nullptr;
};

// The placeholder icon of a class: the image resource named by the
// upper-cased class name (TTIMER), else CONTAINER.
QImage ContainerIcon(const QString& className);

} // namespace velmora
