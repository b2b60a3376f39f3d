// The styler components and the preparation of an editor's tokenizing rules.
#include "editor/KelMemoStyler.h"

#include "host/rtl/RttiProperty.h"

namespace velmora {

// Names are given in declaration order, matching the enumerator values of TStyleType and
// TRegionType.
VELMORA_IMPLEMENT_ENUM(TStyleType, "stKeyword", "stBracket", "stSymbol")
VELMORA_IMPLEMENT_ENUM(TRegionType, "rtOpen", "rtClosed", "rtFile", "rtIgnore")
VELMORA_IMPLEMENT_CLASS(TCharStyle)
VELMORA_IMPLEMENT_CLASS(TElementStyle)
VELMORA_IMPLEMENT_CLASS(TElementStyles)
VELMORA_IMPLEMENT_CLASS(TRegionDefinition)
VELMORA_IMPLEMENT_CLASS(TRegionDefinitions)
VELMORA_IMPLEMENT_CLASS(THintParameter)
VELMORA_IMPLEMENT_CLASS(TKelCustomMemoStyler)

// ---- TCharStyle ----

void TCharStyle::Publish()
{
    // Both colours carry the TColor type information, so they are treated as colours rather than
    // plain integers.
    RegisterProperty<TCharStyle>("TextColor", &TCharStyle::TextColor, &TCharStyle::SetTextColor)
        .Type(TypeInfoTColor());
    RegisterProperty<TCharStyle>("BkColor", &TCharStyle::BkColor, &TCharStyle::SetBkColor).Type(TypeInfoTColor());
    RegisterProperty<TCharStyle>("Style", &TCharStyle::Style, &TCharStyle::SetStyle);
}

void TCharStyle::Assign(TPersistent* source)
{
    // Assign copies both colours and the font style. Any other source type goes to
    // TPersistent::Assign.
    if (auto* other = dynamic_cast<TCharStyle*>(source)) {
        m_textColor = other->m_textColor;
        m_bkColor = other->m_bkColor;
        m_style = other->m_style;
        return;
    }
    TPersistent::Assign(source);
}

// ---- TElementStyle ----

TElementStyle::TElementStyle(TCollection* collection)
    : TCollectionItem(collection), m_keyWords(std::make_unique<TStringList>()), m_font(std::make_unique<TFont>())
{
    // These are the default font settings for each new element style.
    m_font->SetName(QStringLiteral("Courier New"));
    m_font->SetSize(8);
    m_font->SetColor(clBlack);
}

TElementStyle::~TElementStyle() = default;

// StyleType defaults to stKeyword. BuildStylerRules reads only the fields that match the element's
// StyleType: keywords, the bracket pair, or the symbols.
void TElementStyle::Publish()
{
    RegisterProperty<TElementStyle>("Info", &TElementStyle::Info, &TElementStyle::SetInfo);
    RegisterProperty<TElementStyle>("Font", &TElementStyle::Font, &TElementStyle::SetFont);
    RegisterProperty<TElementStyle>("BGColor", &TElementStyle::BGColor, &TElementStyle::SetBGColor)
        .Type(TypeInfoTColor());
    RegisterProperty<TElementStyle>("StyleType", &TElementStyle::StyleType, &TElementStyle::SetStyleType)
        .Default(stKeyword);
    RegisterProperty<TElementStyle>("BracketStart", &TElementStyle::BracketStart, &TElementStyle::SetBracketStart);
    RegisterProperty<TElementStyle>("BracketEnd", &TElementStyle::BracketEnd, &TElementStyle::SetBracketEnd);
    RegisterProperty<TElementStyle>("Symbols", &TElementStyle::Symbols, &TElementStyle::SetSymbols);
    RegisterProperty<TElementStyle>("KeyWords", &TElementStyle::KeyWords, &TElementStyle::SetKeyWords);
}

void TElementStyle::Assign(TPersistent* source)
{
    // The keyword list's contents and the font's settings are copied into this item's own objects
    // rather than shared.
    if (auto* other = dynamic_cast<TElementStyle*>(source)) {
        m_keyWords->Assign(*other->m_keyWords);
        m_font->Assign(other->m_font.get());
        m_bgColor = other->m_bgColor;
        m_styleType = other->m_styleType;
        m_bracketStart = other->m_bracketStart;
        m_bracketEnd = other->m_bracketEnd;
        m_symbols = other->m_symbols;
        m_info = other->m_info;
        return;
    }
    TCollectionItem::Assign(source);
}

// ---- regions and hints ----

void TRegionDefinition::Publish()
{
    // RegionType is published with default rtClosed and ShowComments with default false.
    RegisterProperty<TRegionDefinition>("Identifier", &TRegionDefinition::GetIdentifier,
                                        &TRegionDefinition::SetIdentifier);
    RegisterProperty<TRegionDefinition>("RegionStart", &TRegionDefinition::GetRegionStart,
                                        &TRegionDefinition::SetRegionStart);
    RegisterProperty<TRegionDefinition>("RegionEnd", &TRegionDefinition::GetRegionEnd,
                                        &TRegionDefinition::SetRegionEnd);
    RegisterProperty<TRegionDefinition>("RegionType", &TRegionDefinition::GetRegionType,
                                        &TRegionDefinition::SetRegionType)
        .Default(rtClosed);
    RegisterProperty<TRegionDefinition>("ShowComments", &TRegionDefinition::GetShowComments,
                                        &TRegionDefinition::SetShowComments)
        .Default(false);
}

void TRegionDefinition::Assign(TPersistent* source)
{
    // Assign copies all five region fields. Any other source type goes to TCollectionItem::Assign.
    if (auto* other = dynamic_cast<TRegionDefinition*>(source)) {
        Identifier = other->Identifier;
        RegionStart = other->RegionStart;
        RegionEnd = other->RegionEnd;
        RegionType = other->RegionType;
        ShowComments = other->ShowComments;
        return;
    }
    TCollectionItem::Assign(source);
}

TRegionDefinition* TRegionDefinitions::Add(const QString& identifier, const QString& start, const QString& end,
                                           TRegionType type)
{
    // The cast requires the collection to create TRegionDefinition items. ShowComments is not set
    // here and keeps the value the new item starts with.
    auto* item = static_cast<TRegionDefinition*>(TCollection::Add());
    item->Identifier = identifier;
    item->RegionStart = start;
    item->RegionEnd = end;
    item->RegionType = type;
    return item;
}

// The parameter list is created here, so Parameters never returns null.
THintParameter::THintParameter() : m_parameters(std::make_unique<TStringList>()) {}
THintParameter::~THintParameter() = default;

void THintParameter::Publish()
{
    RegisterProperty<THintParameter>("TextColor", &THintParameter::GetTextColor, &THintParameter::SetTextColor)
        .Type(TypeInfoTColor());
    RegisterProperty<THintParameter>("BkColor", &THintParameter::GetBkColor, &THintParameter::SetBkColor)
        .Type(TypeInfoTColor());
    RegisterProperty<THintParameter>("HintCharStart", &THintParameter::GetHintCharStart,
                                     &THintParameter::SetHintCharStart);
    RegisterProperty<THintParameter>("HintCharEnd", &THintParameter::GetHintCharEnd, &THintParameter::SetHintCharEnd);
    RegisterProperty<THintParameter>("HintCharDelimiter", &THintParameter::GetHintCharDelimiter,
                                     &THintParameter::SetHintCharDelimiter);
    RegisterProperty<THintParameter>("HintCharWriteDelimiter", &THintParameter::GetHintCharWriteDelimiter,
                                     &THintParameter::SetHintCharWriteDelimiter);
    RegisterProperty<THintParameter>("Parameters", &THintParameter::Parameters);
}

// Assign copies the colours, the four hint characters, and the parameter list's contents.
void THintParameter::Assign(TPersistent* source)
{
    if (auto* other = dynamic_cast<THintParameter*>(source)) {
        TextColor = other->TextColor;
        BkColor = other->BkColor;
        HintCharStart = other->HintCharStart;
        HintCharEnd = other->HintCharEnd;
        HintCharDelimiter = other->HintCharDelimiter;
        HintCharWriteDelimiter = other->HintCharWriteDelimiter;
        m_parameters->Assign(*other->m_parameters);
        return;
    }
    TPersistent::Assign(source);
}

// ---- the styler ----

TKelCustomMemoStyler::TKelCustomMemoStyler(TComponent* owner)
    : TComponent(owner), m_allStyles(std::make_unique<TElementStyles>(this)),
      m_commentStyle(std::make_unique<TCharStyle>()), m_numberStyle(std::make_unique<TCharStyle>()),
      m_autoCompletion(std::make_unique<TStringList>()), m_hintParameter(std::make_unique<THintParameter>()),
      m_regions(std::make_unique<TRegionDefinitions>(this))
{
    // The comment style defaults to italic and the number style to bold, each with its own
    // colours. All owned objects are created in the initializer list, so the getters never return
    // null.
    m_commentStyle->SetTextColor(12632256);
    m_commentStyle->SetBkColor(16777215);
    m_commentStyle->SetStyle(TFontStyles{fsItalic});
    m_numberStyle->SetTextColor(8388608);
    m_numberStyle->SetBkColor(16777215);
    m_numberStyle->SetStyle(TFontStyles{fsBold});
}

TKelCustomMemoStyler::~TKelCustomMemoStyler() = default;

void TKelCustomMemoStyler::SetStyle(int index, TCharStyle* style)
{
    // Index 1 copies into the comment style and index 2 into the number style. Any other index is
    // ignored.
    if (index == 1)
        m_commentStyle->Assign(style);
    else if (index == 2)
        m_numberStyle->Assign(style);
}

void TKelCustomMemoStyler::Publish()
{
    using S = TKelCustomMemoStyler;
    // Object-valued properties such as AllStyles, CommentStyle and AutoCompletion are published
    // through their getters only. They are edited in place.
    RegisterProperty<S>("AllStyles", &S::AllStyles);
    RegisterProperty<S>("LineComment", &S::GetLineComment, &S::SetLineComment);
    RegisterProperty<S>("MultiCommentLeft", &S::GetMultiCommentLeft, &S::SetMultiCommentLeft);
    RegisterProperty<S>("MultiCommentRight", &S::GetMultiCommentRight, &S::SetMultiCommentRight);
    RegisterProperty<S>("CommentStyle", &S::CommentStyle);
    RegisterProperty<S>("NumberStyle", &S::NumberStyle);
    RegisterProperty<S>("HexIdentifier", &S::GetHexIdentifier, &S::SetHexIdentifier);
    RegisterProperty<S>("BlockStart", &S::GetBlockStart, &S::SetBlockStart);
    RegisterProperty<S>("BlockEnd", &S::GetBlockEnd, &S::SetBlockEnd);
    RegisterProperty<S>("AutoCompletion", &S::AutoCompletion);
    RegisterProperty<S>("HintParameter", &S::HintParameter);
    RegisterProperty<S>("Description", &S::GetDescription, &S::SetDescription);
    RegisterProperty<S>("StylerName", &S::GetStylerName, &S::SetStylerName);
    RegisterProperty<S>("Filter", &S::GetFilter, &S::SetFilter);
    RegisterProperty<S>("DefaultExtension", &S::GetDefaultExtension, &S::SetDefaultExtension);
    RegisterProperty<S>("Extensions", &S::GetExtensions, &S::SetExtensions);
    RegisterProperty<S>("Version", &S::Version);
}

namespace {
TRunStyle RunStyleOf(const TCharStyle& style)
{
    // The style bits are stored in one byte, the same bitmask that StyledFont in the painter
    // reads.
    return {style.TextColor(), style.BkColor(), uint8_t(style.Style().Bits())};
}
} // namespace

// Flattens the styler into TStylerRules for the tokenizer. The fixed slots are filled first: plain
// text from the editor colours, then comment, number and URL. Each element style then appends one
// entry and records that entry's index in a keyword, bracket or symbol list.
TStylerRules BuildStylerRules(const TKelCustomMemoStyler& styler, bool caseSensitive, bool urlAware,
                              TColor textColor, TColor bkColor, const TCharStyle* urlStyle)
{
    TStylerRules rules;
    rules.lineComment = styler.LineComment;
    rules.multiCommentLeft = styler.MultiCommentLeft;
    rules.multiCommentRight = styler.MultiCommentRight;
    rules.hexIdentifier = styler.HexIdentifier;
    rules.caseSensitive = caseSensitive;
    rules.urlAware = urlAware;
    rules.styles[rsPlain] = {textColor, bkColor, 0};
    rules.styles[rsComment] = RunStyleOf(*styler.CommentStyle());
    rules.styles[rsNumber] = RunStyleOf(*styler.NumberStyle());
    // Without a URL style, URLs are drawn in clBlue, underlined, on the editor background.
    rules.styles[rsUrl] = urlStyle ? RunStyleOf(*urlStyle) : TRunStyle{clBlue, bkColor, uint8_t(1u << fsUnderline)};
    for (int i = 0; i < styler.AllStyles()->Count(); ++i) {
        const TElementStyle* element = styler.AllStyles()->Items(i);
        // The index is taken before push_back, so it is the new entry's position. If styles holds
        // N entries at this point, element i gets N + i.
        const auto style = int16_t(rules.styles.size());
        rules.styles.push_back({element->Font()->Color(), element->BGColor(), uint8_t(element->Font()->Style().Bits())});
        // StyleType alone decides which list receives the element. Keywords are copied word by
        // word.
        switch (element->StyleType()) {
        case stKeyword: {
            TStylerRules::KeywordList list{{}, style};
            for (int w = 0; w < element->KeyWords()->Count(); ++w)
                list.words.push_back(element->KeyWords()->Strings(w));
            rules.keywordLists.push_back(std::move(list));
            break;
        }
        case stBracket: rules.brackets.push_back({element->BracketStart(), element->BracketEnd(), style}); break;
        case stSymbol: rules.symbolSets.push_back({element->Symbols(), style}); break;
        }
    }
    // PrepareKeywords is called only after every keyword list has been added, so it sees all of
    // them.
    rules.PrepareKeywords();
    return rules;
}

} // namespace velmora
