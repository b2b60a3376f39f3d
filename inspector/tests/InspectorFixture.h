/*
 * Declares the objects the inspector tests work on. They are a persistent detail with two
 * properties, a component with one property per value kind, and a form publishing two handler
 * methods. Each component keeps its state in public fields behind getter and setter pairs, so a
 * test can write through a property and then check the stored field, or set a field and read the
 * property. TInspScene owns a named form holding them all, and TargetOf turns a TInspTarget from a
 * case table into one of the scene's pointers.
 */
#pragma once
// Test classes of the property model: a component publishing one property of
// every kind the model handles, and a form that publishes event handlers.

#include "host/gui/ControlTypes.h"
#include "host/gui/ExtCtrlsGraphic.h"
#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/Form.h"
#include "host/gui/GraphicsObjects.h"
#include "host/gui/Menus.h"
#include "host/gui/StdCtrlsButtons.h"
#include "host/rtl/Component.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/tests/QStringPrint.h"

#include <memory>

namespace velmora::test {

// A plain persistent object with two properties of its own.
class TInspDetail : public TPersistent {
    VELMORA_CLASS(TInspDetail, TPersistent)
    static void Publish();
    int Depth() const { return depth; }
    void SetDepth(int value) { depth = value; }
    QString Label() const { return label; }
    void SetLabel(const QString& value) { label = value; }
    // These defaults give the nested Detail rows known starting values, 3 and "detail".
    int depth = 3;
    QString label = QStringLiteral("detail");
};

// Component whose getter and setter names match what Publish registers. Its fields are public so
// tests can set or check the stored value directly around a property write.
class TInspFixture : public TComponent {
    VELMORA_CLASS(TInspFixture, TComponent)
    explicit TInspFixture(TComponent* owner);
    static void Publish();

    int IntegerValue() const { return integerValue; }
    void SetIntegerValue(int v) { integerValue = v; }
    uint8_t ByteValue() const { return byteValue; }
    void SetByteValue(uint8_t v) { byteValue = v; }
    // CharValue holds a 16-bit QChar, while AnsiCharValue holds a single byte. The bad-input table
    // expects character code 1046 to be out of range for AnsiCharValue.
    QChar CharValue() const { return charValue; }
    void SetCharValue(QChar v) { charValue = v; }
    char AnsiCharValue() const { return ansiCharValue; }
    void SetAnsiCharValue(char v) { ansiCharValue = v; }
    TAlign AlignValue() const { return alignValue; }
    void SetAlignValue(TAlign v) { alignValue = v; }
    TFontStyles StyleValue() const { return styleValue; }
    void SetStyleValue(TFontStyles v) { styleValue = v; }
    float SingleValue() const { return singleValue; }
    void SetSingleValue(float v) { singleValue = v; }
    double DoubleValue() const { return doubleValue; }
    void SetDoubleValue(double v) { doubleValue = v; }
    // All three date and time values are doubles counting days, with the fraction as time of day.
    // For example, 45000.75 reads as date 45000 for DateValue and 0.75 day = 18 hours = 6:00:00 PM
    // for TimeValue.
    double DateTimeValue() const { return dateTimeValue; }
    void SetDateTimeValue(double v) { dateTimeValue = v; }
    double DateValue() const { return dateValue; }
    void SetDateValue(double v) { dateValue = v; }
    double TimeValue() const { return timeValue; }
    void SetTimeValue(double v) { timeValue = v; }
    QString StringValue() const { return stringValue; }
    void SetStringValue(const QString& v) { stringValue = v; }
    Variant VariantValue() const { return variantValue; }
    void SetVariantValue(const Variant& v) { variantValue = v; }
    int64_t Int64Value() const { return int64Value; }
    void SetInt64Value(int64_t v) { int64Value = v; }
    // Returns the owned object without passing on ownership. SetDetail assigns into it rather than
    // swapping it out.
    TInspDetail* Detail() const { return detail.get(); }
    void SetDetail(TInspDetail* v);
    TMenuItem* WindowMenu() const { return windowMenu; }
    void SetWindowMenu(TMenuItem* v) { windowMenu = v; }
    TMenuItem* OtherMenu() const { return otherMenu; }
    void SetOtherMenu(TMenuItem* v) { otherMenu = v; }
    TComponent* Partner() const { return partner; }
    void SetPartner(TComponent* v) { partner = v; }
    TNotifyEvent GetOnChange() const { return onChange; }
    void SetOnChange(const TNotifyEvent& v) { onChange = v; }
    TKeyEvent GetOnKeyDown() const { return onKeyDown; }
    void SetOnKeyDown(const TKeyEvent& v) { onKeyDown = v; }
    // Constant with no matching setter or field, so nothing can change what this row shows.
    int ReadOnlyValue() const { return 7; }
    int Alpha() const { return alpha; }
    void SetAlpha(int v) { alpha = v; }
    int Beta() const { return beta; }
    void SetBeta(int v) { beta = v; }
    // Clears windowMenu, otherMenu or partner when that component is removed.
    void Notification(TComponent* component, TOperation operation) override;

    int integerValue = 0;
    uint8_t byteValue = 0;
    QChar charValue = u'x';
    char ansiCharValue = 'a';
    TAlign alignValue = alNone;
    TFontStyles styleValue;
    float singleValue = 0;
    double doubleValue = 0;
    double dateTimeValue = 0;
    double dateValue = 0;
    double timeValue = 0;
    QString stringValue;
    // Starts as Null, so the value row reads as empty text and the nested Type row reads "Null".
    Variant variantValue = Variant::Null();
    int64_t int64Value = 0;
    // Created with the fixture and owned by it. The pointer stays the same for the fixture's
    // lifetime because SetDetail never replaces it.
    std::unique_ptr<TInspDetail> detail = std::make_unique<TInspDetail>();
    TMenuItem* windowMenu = nullptr;
    TMenuItem* otherMenu = nullptr;
    TComponent* partner = nullptr;
    TNotifyEvent onChange;
    TKeyEvent onKeyDown;
    int alpha = 1;
    int beta = 2;
};

// A form publishing handlers, as a designed form's class does.
class TInspForm : public TForm {
    VELMORA_CLASS(TInspForm, TForm)
    explicit TInspForm(TComponent* owner) : TForm(owner) {}
    static void Publish();
    // Counts calls, so a test can confirm that assigning Button1Click to OnClick really invokes
    // it.
    void Button1Click(TObject*) { ++clicks; }
    // Has the key-down signature, so it fits OnKeyDown and is refused by OnClick.
    void FormKeyDown(TObject*, uint16_t&, TShiftState) {}
    int clicks = 0;
};

// A form with a button, a check box, a panel, an image, two menu items and
// the fixture, all named and owned by the form.
struct TInspScene {
    // Creates the form and its components in a fixed order. The destructor frees the form alone. A
    // test that frees a member early sets that pointer to null itself.
    TInspScene();
    ~TInspScene();
    TInspForm* form;
    TButton* button;
    TButton* button2;
    TCheckBox* checkBox;
    TPanel* panel;
    TImage* image;
    TMenuItem* menuItem1;
    TMenuItem* menuItem2;
    TInspFixture* fixture;
};

// What a test inspects, by name, so case tables can name it.
enum class TInspTarget { Form, Button, CheckBox, Panel, Image, MenuItem, Fixture };
// Returns the scene's pointer for the target. MenuItem means menuItem1, and an unlisted value
// gives nullptr.
TComponent* TargetOf(const TInspScene& scene, TInspTarget target);

} // namespace velmora::test
