/*
 * Wraps Qt push, check and radio buttons as velmora controls. TButtonControl::InitButton attaches
 * the widget and routes its clicked signal into the virtual Click, which TButton extends with
 * modal results and dialog keys. Check boxes keep their state in the QCheckBox itself, so State,
 * Checked and AllowGrayed read the widget rather than fields. Setting State, or checking a radio
 * button, from code outside loading also calls Click. TRadioButton unchecks its TRadioButton
 * siblings when one is checked, so code and user clicks leave the same state.
 */
#include "host/gui/StdCtrlsButtons.h"

#include "host/gui/ActnList.h"
#include "host/gui/ControlPublish.h"
#include "host/gui/ExceptionGuard.h"
#include "host/gui/Form.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TButtonControl)
VELMORA_IMPLEMENT_CLASS(TButton)
VELMORA_IMPLEMENT_CLASS(TCustomCheckBox)
VELMORA_IMPLEMENT_CLASS(TCheckBox)
VELMORA_IMPLEMENT_CLASS(TRadioButton)
VELMORA_IMPLEMENT_ENUM(TCheckBoxState, "cbUnchecked", "cbChecked", "cbGrayed")

// ---- TButtonControl ----

QAbstractButton* TButtonControl::Button() const
{
    // qobject_cast gives null when the control's widget is not a QAbstractButton.
    return qobject_cast<QAbstractButton*>(Widget());
}

void TButtonControl::InitButton(QAbstractButton* button)
{
    InitWidget(button, true);
    // StrongFocus lets the button take focus both by Tab and by mouse click, which lets
    // HandleDialogKey press a focused button with Return.
    button->setFocusPolicy(Qt::StrongFocus);
    // The button is the connection's context object, so the connection ends with the widget; each
    // click runs Click inside GuardedCall.
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { GuardedCall([this] { Click(); }); });
}

// Pushes the caption into the widget each time the control's text changes.
void TButtonControl::TextChanged()
{
    // The caption's "&" marks the hot key, as Qt's button texts do.
    if (QAbstractButton* button = Button())
        button->setText(TControl::GetText());
}

QString TButtonControl::GetText() const
{
    // Reads the caption kept by TControl rather than the widget's text.
    return TControl::GetText();
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TButtonControl(owner)
{
    auto* button = new QPushButton();
    // With auto-default off, Qt does not make the button the dialog default when it gains focus;
    // Return is left to HandleDialogKey, which uses m_default and focus.
    button->setAutoDefault(false);
    InitButton(button);
    SetBounds(0, 0, 75, 25);
}

void TButton::Publish()
{
    // Each Default matches what a new button already has, e.g. Cancel false and ModalResult mrNone
    // from the field initializers.
    RegisterProperty<TButton>("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
    PublishCaption<TButton>();
    RegisterProperty<TButton>("Default", &TButton::Default, &TButton::SetDefault).Default(false);
    PublishFont<TButton>();
    RegisterProperty<TButton>("ModalResult", &TButton::ModalResult, &TButton::SetModalResult)
        .Type(TypeInfoTModalResult())
        .Default(mrNone);
    RegisterProperty<TButton>("OnClick", &TControl::GetOnClick, &TControl::SetOnClick);
    RegisterProperty<TButton>("OnMouseDown", &TControl::GetOnMouseDown, &TControl::SetOnMouseDown);
    RegisterProperty<TButton>("OnMouseMove", &TControl::GetOnMouseMove, &TControl::SetOnMouseMove);
    RegisterProperty<TButton>("OnMouseUp", &TControl::GetOnMouseUp, &TControl::SetOnMouseUp);
    PublishKeyEvents<TButton>();
}

void TButton::SetDefault(bool isDefault)
{
    // The flag stays in the field for HandleDialogKey and is mirrored to QPushButton so the widget
    // shows itself as the default button.
    m_default = isDefault;
    if (auto* button = qobject_cast<QPushButton*>(Widget()))
        button->setDefault(isDefault);
}

void TButton::Click()
{
    // alive records whether this button still exists after the form's SetModalResult has run;
    // OnClick is fired only if it does.
    TWeakRef<TButton> alive(this);
    // With mrNone the form's modal result is left alone, and a button without a parent form only
    // fires OnClick.
    if (m_modalResult != mrNone)
        if (TCustomForm* form = ParentForm())
            form->SetModalResult(m_modalResult);
    if (alive)
        TButtonControl::Click();
}

bool TButton::HandleDialogKey(uint16_t key, TShiftState shift)
{
    // Any held modifier rejects the key, so Shift+Return or Ctrl+Escape never presses the button;
    // hidden or disabled buttons never take a dialog key.
    if (!shift.IsEmpty() || !Visible() || !Enabled())
        return false;
    // Return presses the default button or whichever button has focus; Escape presses only a
    // Cancel button. Example: Return on a focused button with Default false still clicks it.
    if ((key == VK_RETURN && (m_default || Focused())) || (key == VK_ESCAPE && m_cancel)) {
        Click();
        return true;
    }
    return false;
}

bool TButton::WantsKey(uint16_t key, TShiftState) const
{
    // Return on a focused button presses that button, through the dialog keys.
    return key == VK_SPACE;
}

// ---- TCustomCheckBox ----

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner)
{
    SetParentColorField(true);
    // A new QCheckBox starts unchecked and two-state, matching the State and AllowGrayed defaults.
    InitButton(new QCheckBox());
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::Publish()
{
    RegisterProperty<TCheckBox>("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment).Default(taRightJustify);
    RegisterProperty<TCheckBox>("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
    PublishCaption<TCheckBox>();
    // State carries the check mark in streams.
    RegisterProperty<TCheckBox>("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Stored(false);
    PublishColor<TCheckBox>(clBtnFace, true);
    PublishFont<TCheckBox>();
    RegisterProperty<TCheckBox>("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked);
    PublishMouseEvents<TCheckBox>();
    PublishKeyEvents<TCheckBox>();
}

TCheckBoxState TCustomCheckBox::State() const
{
    // The state lives only in the widget; Qt::Unchecked and anything else map to cbUnchecked.
    auto* box = qobject_cast<QCheckBox*>(Widget());
    switch (box->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

void TCustomCheckBox::SetState(TCheckBoxState state)
{
    // Returning on an unchanged state means setting the same state twice fires OnClick only once.
    if (state == State())
        return;
    auto* box = qobject_cast<QCheckBox*>(Widget());
    // cbGrayed switches tristate on first so Qt keeps the partial state; AllowGrayed then reads
    // true even if it was false.
    if (state == cbGrayed)
        box->setTristate(true);
    // setCheckState does not emit clicked, so OnClick comes only from the explicit Click below.
    box->setCheckState(state == cbChecked ? Qt::Checked : state == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    // Setting the state in code clicks the box, as the host library does.
    if (!IsLoading())
        Click();
}

bool TCustomCheckBox::AllowGrayed() const
{
    // AllowGrayed has no field of its own; it is the widget's tristate flag.
    return qobject_cast<QCheckBox*>(Widget())->isTristate();
}

void TCustomCheckBox::SetAllowGrayed(bool allow)
{
    qobject_cast<QCheckBox*>(Widget())->setTristate(allow);
}

void TCustomCheckBox::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    // taLeftJustify puts the caption left of the box, which Qt does by laying the widget out right
    // to left so the indicator moves to the right edge.
    Widget()->setLayoutDirection(alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCustomCheckBox::ActionChange(TBasicAction* basic)
{
    TButtonControl::ActionChange(basic);
    // Only a TCustomAction carries Checked; grayed never comes from an action, and setting the
    // widget directly fires no OnClick.
    if (auto* action = dynamic_cast<TCustomAction*>(basic)) {
        auto* box = qobject_cast<QCheckBox*>(Widget());
        box->setCheckState(action->Checked() ? Qt::Checked : Qt::Unchecked);
    }
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner)
{
    SetParentColorField(true);
    InitButton(new QRadioButton());
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::Publish()
{
    RegisterProperty<TRadioButton>("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment)
        .Default(taRightJustify);
    PublishCaption<TRadioButton>();
    RegisterProperty<TRadioButton>("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
    PublishColor<TRadioButton>(clBtnFace, true);
    PublishFont<TRadioButton>();
    PublishMouseEvents<TRadioButton>();
    PublishKeyEvents<TRadioButton>();
}

bool TRadioButton::Checked() const
{
    return Button()->isChecked();
}

void TRadioButton::SetChecked(bool checked)
{
    // An unchanged value returns early, so checking an already checked button fires no OnClick.
    if (checked == Checked())
        return;
    Button()->setChecked(checked);
    if (checked && Parent())
        for (TControl* sibling : Parent()->ControlList())
            if (auto* radio = dynamic_cast<TRadioButton*>(sibling); radio && radio != this && radio->Checked()) {
                // Qt's exclusivity covers widgets only; keep ours in step.
                radio->Button()->setAutoExclusive(false);
                // Qt refuses to uncheck the checked button of an auto-exclusive set, so
                // exclusivity is switched off around setChecked(false) and restored afterwards.
                radio->Button()->setChecked(false);
                radio->Button()->setAutoExclusive(true);
            }
    // Only checking fires OnClick; unchecking, directly or through a sibling, never does, and
    // nothing fires while loading.
    if (checked && !IsLoading())
        Click();
}

void TRadioButton::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    // Same mapping as the check box: taLeftJustify mirrors the widget so the text sits left of the
    // indicator.
    Widget()->setLayoutDirection(alignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

} // namespace velmora
