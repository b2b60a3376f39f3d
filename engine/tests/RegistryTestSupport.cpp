/*
 * Registers the test types with the runtime type system and declares which properties of the two
 * test classes are published. It covers the three names of TRegMode, the set type over it and the
 * three classes. The two Publish functions list the properties the class registry imports when one
 * of these classes is defined.
 */
#include "RegistryTestSupport.h"

namespace velmora {

VELMORA_IMPLEMENT_ENUM(TRegMode, "rmOff", "rmOn", "rmAuto")
VELMORA_IMPLEMENT_SET(TRegModes, TRegMode)

VELMORA_IMPLEMENT_CLASS(TRegWidget)
VELMORA_IMPLEMENT_CLASS(TRegButton)
VELMORA_IMPLEMENT_CLASS(TRegOther)

void TRegWidget::Publish()
{
    RegisterProperty<TRegWidget>("Caption", &TRegWidget::Caption, &TRegWidget::SetCaption);
    RegisterProperty<TRegWidget>("Count", &TRegWidget::Count, &TRegWidget::SetCount);
    RegisterProperty<TRegWidget>("Mode", &TRegWidget::Mode, &TRegWidget::SetMode);
    RegisterProperty<TRegWidget>("Modes", &TRegWidget::Modes, &TRegWidget::SetModes);
    RegisterProperty<TRegWidget>("Buddy", &TRegWidget::Buddy, &TRegWidget::SetBuddy);
    RegisterProperty<TRegWidget>("Ratio", &TRegWidget::Ratio, &TRegWidget::SetRatio);
    RegisterProperty<TRegWidget>("Extra", &TRegWidget::Extra, &TRegWidget::SetExtra);
    RegisterProperty<TRegWidget>("Letter", &TRegWidget::Letter, &TRegWidget::SetLetter);
    // Serial is registered with a getter only, so the import sees it as readable but not writable.
    RegisterProperty<TRegWidget>("Serial", &TRegWidget::Serial);
    // OnPing is the method-kind entry; the registry imports it only when its kind set admits
    // method properties.
    RegisterProperty<TRegWidget>("OnPing", &TRegWidget::OnPing, &TRegWidget::SetOnPing);
}

void TRegOther::Publish()
{
    RegisterProperty<TRegOther>("Weight", &TRegOther::Weight, &TRegOther::SetWeight);
}

} // namespace velmora
