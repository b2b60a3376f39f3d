/*
 * Declares the button controls. TButtonControl is the shared base that finds its QAbstractButton
 * and keeps the widget caption in step with the control's text. TButton adds Default, Cancel and
 * ModalResult flags read by its Click and HandleDialogKey. TCustomCheckBox and TRadioButton keep
 * their checked state in the Qt widget and store only alignment, and TCheckBox only publishes
 * TCustomCheckBox's properties.
 */
#pragma once
// Buttons: TButton (Default, Cancel and ModalResult for dialogs), TCheckBox
// and TRadioButton. Their OnClick comes from the widget's click, and, for
// check boxes and radio buttons, from setting Checked in code.

#include "host/gui/WinControl.h"

class QAbstractButton;

namespace velmora {

// The order matches the names given to VELMORA_IMPLEMENT_ENUM, cbUnchecked first.
enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
VELMORA_DECLARE_ENUM(TCheckBoxState)
enum TLeftRight : uint8_t { lrLeftJustify, lrRightJustify };

class TButtonControl : public TWinControl {
    VELMORA_CLASS(TButtonControl, TWinControl)

    explicit TButtonControl(TComponent* owner) : TWinControl(owner) {}
    // Null if the widget is not a QAbstractButton.
    QAbstractButton* Button() const;

protected:
    void InitButton(QAbstractButton* button);
    void TextChanged() override;
    QString GetText() const override;
};

class TButton : public TButtonControl {
    VELMORA_CLASS(TButton, TButtonControl)

    explicit TButton(TComponent* owner);
    static void Publish();

    bool Default() const { return m_default; }
    void SetDefault(bool isDefault);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool cancel) { m_cancel = cancel; }
    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult result) { m_modalResult = result; }

    // Sets the form's ModalResult, then fires OnClick.
    void Click() override;
    bool HandleDialogKey(uint16_t key, TShiftState shift) override;
    bool WantsKey(uint16_t key, TShiftState shift) const override;

private:
    // Mirrored to QPushButton::setDefault and read by HandleDialogKey for Return.
    bool m_default = false;
    // Read only by HandleDialogKey, for Escape.
    bool m_cancel = false;
    TModalResult m_modalResult = mrNone;
};

class TCustomCheckBox : public TButtonControl {
    VELMORA_CLASS(TCustomCheckBox, TButtonControl)

    explicit TCustomCheckBox(TComponent* owner);

    // A grayed box reads false here, and SetChecked(false) on it leaves it unchecked.
    bool Checked() const { return State() == cbChecked; }
    void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const;
    void SetState(TCheckBoxState state);
    bool AllowGrayed() const;
    void SetAllowGrayed(bool allow);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);

protected:
    void ActionChange(TBasicAction* action) override;

private:
    // Kept here because the widget records only a layout direction, which taCenter and
    // taRightJustify share.
    TAlignment m_alignment = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
    VELMORA_CLASS(TCheckBox, TCustomCheckBox)

    explicit TCheckBox(TComponent* owner) : TCustomCheckBox(owner) {}
    static void Publish();
};

class TRadioButton : public TButtonControl {
    VELMORA_CLASS(TRadioButton, TButtonControl)

    explicit TRadioButton(TComponent* owner);
    static void Publish();

    bool Checked() const;
    // Checking one radio button unchecks the others of its parent.
    void SetChecked(bool checked);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);

private:
    TAlignment m_alignment = taRightJustify;
};

} // namespace velmora
