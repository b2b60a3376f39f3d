// The editor's grouped settings.
#include "editor/KelMemoOptions.h"

#include "host/rtl/RttiProperty.h"

namespace velmora {

// Names are given in declaration order, so each one matches its enumerator's value.
VELMORA_IMPLEMENT_ENUM(TWordWrapStyle, "wwNone", "wwRightMargin", "wwClientWidth")
VELMORA_IMPLEMENT_CLASS(TKelGutter)
VELMORA_IMPLEMENT_CLASS(TKelActiveLineSettings)
VELMORA_IMPLEMENT_CLASS(TKelAutoCorrect)

TKelGutter::TKelGutter() : m_font(std::make_unique<TFont>())
{
    // These are the gutter's default font settings. The Font property in Publish has no Default.
    m_font->SetName(QStringLiteral("Courier New"));
    m_font->SetSize(10);
}

TKelGutter::~TKelGutter() = default;

// Every default given here equals the field initializer in KelMemoOptions.h, so a change to one
// needs the same change to the other.
void TKelGutter::Publish()
{
    using G = TKelGutter;
    RegisterProperty<G>("GutterWidth", &G::GetGutterWidth, &G::SetGutterWidth).Default(45);
    RegisterProperty<G>("GutterMargin", &G::GetGutterMargin, &G::SetGutterMargin).Default(45);
    RegisterProperty<G>("DigitCount", &G::GetDigitCount, &G::SetDigitCount).Default(4);
    RegisterProperty<G>("LineNumberStart", &G::GetLineNumberStart, &G::SetLineNumberStart).Default(1);
    RegisterProperty<G>("ShowLineNumbers", &G::GetShowLineNumbers, &G::SetShowLineNumbers).Default(true);
    RegisterProperty<G>("ShowModified", &G::GetShowModified, &G::SetShowModified).Default(false);
    RegisterProperty<G>("ModifiedColor", &G::GetModifiedColor, &G::SetModifiedColor)
        .Type(TypeInfoTColor())
        .Default(65535);
    RegisterProperty<G>("ModifiedColorBkg", &G::GetModifiedColorBkg, &G::SetModifiedColorBkg)
        .Type(TypeInfoTColor())
        .Default(65280);
    // Font is published with SetFont, which copies into the owned TFont. The gutter therefore
    // keeps its own font object.
    RegisterProperty<G>("Font", &G::Font, &G::SetFont);
}

void TKelGutter::Assign(TPersistent* source)
{
    // Assign copies every field and copies the source font's settings into this gutter's own font.
    // Any other source type goes to TPersistent::Assign.
    if (auto* other = dynamic_cast<TKelGutter*>(source)) {
        GutterWidth = other->GutterWidth;
        GutterMargin = other->GutterMargin;
        DigitCount = other->DigitCount;
        LineNumberStart = other->LineNumberStart;
        ShowLineNumbers = other->ShowLineNumbers;
        ShowModified = other->ShowModified;
        ModifiedColor = other->ModifiedColor;
        ModifiedColorBkg = other->ModifiedColorBkg;
        m_font->Assign(other->m_font.get());
        return;
    }
    TPersistent::Assign(source);
}

void TKelActiveLineSettings::Publish()
{
    using A = TKelActiveLineSettings;
    RegisterProperty<A>("ShowActiveLine", &A::GetShowActiveLine, &A::SetShowActiveLine).Default(false);
    RegisterProperty<A>("ShowActiveLineIndicator", &A::GetShowActiveLineIndicator, &A::SetShowActiveLineIndicator)
        .Default(false);
    RegisterProperty<A>("ActiveLineColor", &A::GetActiveLineColor, &A::SetActiveLineColor)
        .Type(TypeInfoTColor())
        .Default(8388608);
    RegisterProperty<A>("ActiveLineTextColor", &A::GetActiveLineTextColor, &A::SetActiveLineTextColor)
        .Type(TypeInfoTColor())
        .Default(65535);
    RegisterProperty<A>("ActiveLineAtCursor", &A::GetActiveLineAtCursor, &A::SetActiveLineAtCursor).Default(false);
}

void TKelActiveLineSettings::Assign(TPersistent* source)
{
    // Assign copies all five fields from another active-line settings object. Any other source
    // type goes to TPersistent::Assign.
    if (auto* other = dynamic_cast<TKelActiveLineSettings*>(source)) {
        ShowActiveLine = other->ShowActiveLine;
        ShowActiveLineIndicator = other->ShowActiveLineIndicator;
        ActiveLineColor = other->ActiveLineColor;
        ActiveLineTextColor = other->ActiveLineTextColor;
        ActiveLineAtCursor = other->ActiveLineAtCursor;
        return;
    }
    TPersistent::Assign(source);
}

// Both lists are created here, so OldValue and NewValue never return null.
TKelAutoCorrect::TKelAutoCorrect()
    : m_oldValue(std::make_unique<TStringList>()), m_newValue(std::make_unique<TStringList>())
{
}

TKelAutoCorrect::~TKelAutoCorrect() = default;

void TKelAutoCorrect::Publish()
{
    RegisterProperty<TKelAutoCorrect>("Active", &TKelAutoCorrect::GetActive, &TKelAutoCorrect::SetActive)
        .Default(true);
    // The two lists are published through their getters only. Their contents change through the
    // list objects themselves.
    RegisterProperty<TKelAutoCorrect>("OldValue", &TKelAutoCorrect::OldValue);
    RegisterProperty<TKelAutoCorrect>("NewValue", &TKelAutoCorrect::NewValue);
}

void TKelAutoCorrect::Assign(TPersistent* source)
{
    // Assign copies the contents of both lists rather than sharing them, and the Active flag with
    // them.
    if (auto* other = dynamic_cast<TKelAutoCorrect*>(source)) {
        Active = other->Active;
        m_oldValue->Assign(*other->m_oldValue);
        m_newValue->Assign(*other->m_newValue);
        return;
    }
    TPersistent::Assign(source);
}

} // namespace velmora
