/*
 * Builds the objects the inspector tests look at. The Publish functions register the fixture's and
 * the detail's properties and the form's two handler methods under the names the tests type.
 * TInspScene then creates a named form and gives it one of each control, two menu items and the
 * fixture, all owned by the form, and frees only the form on destruction. TargetOf turns a
 * case-table target into the matching scene pointer.
 */
#include "InspectorFixture.h"

#include "host/gui/ExtCtrlsGraphic.h"
#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/StdCtrlsButtons.h"
#include "host/rtl/PublishedMethods.h"

namespace velmora::test {

VELMORA_IMPLEMENT_CLASS(TInspDetail)
VELMORA_IMPLEMENT_CLASS(TInspFixture)
VELMORA_IMPLEMENT_CLASS(TInspForm)

void TInspDetail::Publish()
{
    // These names are the nested row paths Detail.Depth and Detail.Label that the tests read and
    // write.
    RegisterProperty<TInspDetail>("Depth", &TInspDetail::Depth, &TInspDetail::SetDepth);
    RegisterProperty<TInspDetail>("Label", &TInspDetail::Label, &TInspDetail::SetLabel);
}

TInspFixture::TInspFixture(TComponent* owner) : TComponent(owner) {}

// A null value leaves the detail untouched. Otherwise Assign is called on the fixture's own detail
// object, so the pointer the caller passes is never stored and ownership never changes.
void TInspFixture::SetDetail(TInspDetail* v)
{
    if (v)
        detail->Assign(v);
}

// On removal of a component the fixture points at, the matching raw pointer is cleared. After
// that, WindowMenu, OtherMenu and Partner read null instead of pointing at a removed component.
void TInspFixture::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == windowMenu)
        windowMenu = nullptr;
    if (component == otherMenu)
        otherMenu = nullptr;
    if (component == partner)
        partner = nullptr;
}

// Each registered name becomes a row name in the inspector. DateTimeValue, DateValue and TimeValue
// all store double, and only the type info attached with Type tells them apart when they are
// converted to text.
void TInspFixture::Publish()
{
    using F = TInspFixture;
    RegisterProperty<F>("IntegerValue", &F::IntegerValue, &F::SetIntegerValue);
    RegisterProperty<F>("ByteValue", &F::ByteValue, &F::SetByteValue);
    RegisterProperty<F>("CharValue", &F::CharValue, &F::SetCharValue);
    RegisterProperty<F>("AnsiCharValue", &F::AnsiCharValue, &F::SetAnsiCharValue);
    RegisterProperty<F>("AlignValue", &F::AlignValue, &F::SetAlignValue);
    RegisterProperty<F>("StyleValue", &F::StyleValue, &F::SetStyleValue);
    RegisterProperty<F>("SingleValue", &F::SingleValue, &F::SetSingleValue);
    RegisterProperty<F>("DoubleValue", &F::DoubleValue, &F::SetDoubleValue);
    RegisterProperty<F>("DateTimeValue", &F::DateTimeValue, &F::SetDateTimeValue).Type(TypeInfoTDateTime());
    RegisterProperty<F>("DateValue", &F::DateValue, &F::SetDateValue).Type(TypeInfoTDate());
    RegisterProperty<F>("TimeValue", &F::TimeValue, &F::SetTimeValue).Type(TypeInfoTTime());
    RegisterProperty<F>("StringValue", &F::StringValue, &F::SetStringValue);
    RegisterProperty<F>("VariantValue", &F::VariantValue, &F::SetVariantValue);
    RegisterProperty<F>("Int64Value", &F::Int64Value, &F::SetInt64Value);
    RegisterProperty<F>("Detail", &F::Detail, &F::SetDetail);
    RegisterProperty<F>("WindowMenu", &F::WindowMenu, &F::SetWindowMenu);
    RegisterProperty<F>("OtherMenu", &F::OtherMenu, &F::SetOtherMenu);
    RegisterProperty<F>("Partner", &F::Partner, &F::SetPartner);
    // Event properties register through GetOnChange and GetOnKeyDown, so the rows carry a method
    // type and show only in events mode.
    RegisterProperty<F>("OnChange", &F::GetOnChange, &F::SetOnChange);
    RegisterProperty<F>("OnKeyDown", &F::GetOnKeyDown, &F::SetOnKeyDown);
    // Registered with a getter only, which makes this the read-only row the row list leaves out by
    // default.
    RegisterProperty<F>("ReadOnlyValue", &F::ReadOnlyValue);
    // alpha starts lowercase and Beta uppercase. The ordering test compares exactly this pair.
    RegisterProperty<F>("alpha", &F::Alpha, &F::SetAlpha);
    RegisterProperty<F>("Beta", &F::Beta, &F::SetBeta);
}

void TInspForm::Publish()
{
    // Published under the names the event tests type into OnClick and OnKeyDown. FormKeyDown's
    // signature differs from a click handler's.
    RegisterMethod<&TInspForm::Button1Click>(QStringLiteral("Button1Click"));
    RegisterMethod<&TInspForm::FormKeyDown>(QStringLiteral("FormKeyDown"));
}

namespace {
// Creates a component owned by the form and names it. Only TControl descendants are also given the
// form as parent, so menu items and the fixture are only owned.
template <class T>
T* Named(TInspForm* form, const char* name)
{
    auto* component = new T(form);
    component->SetName(QString::fromLatin1(name));
    if constexpr (std::is_base_of_v<TControl, T>)
        component->SetParent(form);
    return component;
}
} // namespace

// Creation order fixes the order of reference value lists. For example, ActiveControl offers
// Button1, Button2, CheckBox1, Panel1 in that order.
TInspScene::TInspScene()
{
    form = new TInspForm(nullptr);
    form->SetName(QStringLiteral("Form1"));
    button = Named<TButton>(form, "Button1");
    button2 = Named<TButton>(form, "Button2");
    checkBox = Named<TCheckBox>(form, "CheckBox1");
    panel = Named<TPanel>(form, "Panel1");
    image = Named<TImage>(form, "Image1");
    menuItem1 = Named<TMenuItem>(form, "MenuItem1");
    menuItem2 = Named<TMenuItem>(form, "MenuItem2");
    fixture = Named<TInspFixture>(form, "Fixture1");
}

TInspScene::~TInspScene()
{
    // Only the form is freed here, since every other scene member was created with the form as
    // owner.
    form->Free();
}

// MenuItem maps to menuItem1 only. A value outside the listed cases falls through to nullptr.
TComponent* TargetOf(const TInspScene& scene, TInspTarget target)
{
    switch (target) {
    case TInspTarget::Form: return scene.form;
    case TInspTarget::Button: return scene.button;
    case TInspTarget::CheckBox: return scene.checkBox;
    case TInspTarget::Panel: return scene.panel;
    case TInspTarget::Image: return scene.image;
    case TInspTarget::MenuItem: return scene.menuItem1;
    case TInspTarget::Fixture: return scene.fixture;
    }
    return nullptr;
}

} // namespace velmora::test
