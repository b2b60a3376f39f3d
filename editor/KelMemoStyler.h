/*
 * Describes one language for the code editor as a tree of components. TKelCustomMemoStyler owns,
 * through unique_ptr, a collection of TElementStyle items, two TCharStyle objects for comments and
 * numbers, a completion word list, a THintParameter with its signature list and a collection of
 * TRegionDefinition items, and hands them out as non-owning raw pointers. A language styler
 * derives from it and fills all of these in its constructor; BuildStylerRules later reads a
 * finished styler and turns it into the TStylerRules of one editor. The StyleType of a
 * TElementStyle decides which of its fields carry meaning. The Publish methods and the Get/Set
 * pairs made by KEL_FIELD_PROPERTY expose the values to the RTTI property system, and the Assign
 * overrides copy one object's values into another of the same kind.
 */
#pragma once
// Stylers: non-visual components that describe one language for the code
// editor (keywords, comment and string delimiters, symbols, number format,
// block words, folding regions, completion words and parameter hints). The
// editor prepares its own tokenizing rules from a styler (BuildStylerRules),
// so one styler serves editors with different CaseSensitive settings.

#include "editor/model/MemoTokenizer.h"
#include "host/gui/GraphicsObjects.h"
#include "host/rtl/Collection.h"
#include "host/rtl/Component.h"
#include "host/rtl/StringList.h"

#include <memory>

// A published field: the public member and the accessor pair RTTI uses.
#define KEL_FIELD_PROPERTY(Type, Name, ...)                                              \
public:                                                                                  \
    Type Name{__VA_ARGS__};                                                              \
    Type Get##Name() const { return Name; }                                              \
    void Set##Name(const Type& value) { Name = value; }

namespace velmora {

// Chooses which fields of a TElementStyle matter: stKeyword uses KeyWords, stBracket uses
// BracketStart and BracketEnd, and stSymbol uses Symbols, as the setup helpers fill them.
enum TStyleType : uint8_t { stKeyword, stBracket, stSymbol };
VELMORA_DECLARE_ENUM(TStyleType)
enum TRegionType : uint8_t { rtOpen, rtClosed, rtFile, rtIgnore };
// In TRegionType, the Pascal styler gives its rtOpen and rtFile definitions an empty RegionEnd and
// marks its case and try definitions rtIgnore; rtClosed is the default of TRegionDefinition.
VELMORA_DECLARE_ENUM(TRegionType)

class TCharStyle : public TPersistent {
    // A colour pair plus a font style; the styler's CommentStyle and NumberStyle are of this type,
    // and SetCharStyle sets all three values at once.
    VELMORA_CLASS(TCharStyle, TPersistent)
    static void Publish();

    TColor TextColor() const { return m_textColor; }
    void SetTextColor(TColor color) { m_textColor = color; }
    TColor BkColor() const { return m_bkColor; }
    void SetBkColor(TColor color) { m_bkColor = color; }
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles style) { m_style = style; }
    void Assign(TPersistent* source) override;

private:
    // Defaults are text colour 0 on background 0xFFFFFF, with an empty font style set.
    TColor m_textColor = 0;
    TColor m_bkColor = 0xFFFFFF;
    TFontStyles m_style;
};

// One entry of the styler's AllStyles; the collection creates it, and its own font carries the
// colour and style that the setup helpers give it.
class TElementStyle : public TCollectionItem {
    VELMORA_CLASS(TElementStyle, TCollectionItem)

    explicit TElementStyle(TCollection* collection);
    ~TElementStyle() override;
    static void Publish();

    TStringList* KeyWords() const { return m_keyWords.get(); }
    // Copies the words into the owned list, so the caller keeps its own list; words must not be
    // null because it is dereferenced.
    void SetKeyWords(TStringList* words) { m_keyWords->Assign(*words); }
    TFont* Font() const { return m_font.get(); }
    // Copies the font's values into the owned font rather than keeping the pointer.
    void SetFont(TFont* font) { m_font->Assign(font); }
    TColor BGColor() const { return m_bgColor; }
    void SetBGColor(TColor color) { m_bgColor = color; }
    TStyleType StyleType() const { return m_styleType; }
    void SetStyleType(TStyleType type) { m_styleType = type; }
    QChar BracketStart() const { return m_bracketStart; }
    void SetBracketStart(QChar ch) { m_bracketStart = ch; }
    QChar BracketEnd() const { return m_bracketEnd; }
    void SetBracketEnd(QChar ch) { m_bracketEnd = ch; }
    QString Symbols() const { return m_symbols; }
    void SetSymbols(const QString& symbols) { m_symbols = symbols; }
    QString Info() const { return m_info; }
    void SetInfo(const QString& info) { m_info = info; }
    // Info doubles as the name shown for the item; when Info is empty, the collection item's
    // default name is used.
    QString DisplayName() const override { return m_info.isEmpty() ? TCollectionItem::DisplayName() : m_info; }
    void Assign(TPersistent* source) override;

private:
    std::unique_ptr<TStringList> m_keyWords;
    std::unique_ptr<TFont> m_font;
    TColor m_bgColor = 0xFFFFFF;
    TStyleType m_styleType = stKeyword;
    // Default-constructed, so they stay the null character on keyword and symbol styles.
    QChar m_bracketStart, m_bracketEnd;
    QString m_symbols;
    QString m_info;
};

// Items and Add downcast without a check, relying on the item class TElementStyle passed to
// TOwnedCollection.
class TElementStyles : public TOwnedCollection {
    VELMORA_CLASS(TElementStyles, TOwnedCollection)
    explicit TElementStyles(TPersistent* owner) : TOwnedCollection(owner, TElementStyle::StaticClass()) {}
    TElementStyle* Items(int index) const { return static_cast<TElementStyle*>(TCollection::Items(index)); }
    TElementStyle* Add() { return static_cast<TElementStyle*>(TCollection::Add()); }
};

// A folding region: the word that opens it, the word that closes it, and its type. Identifier
// names it; two Pascal definitions share RegionStart "begin" and differ only by identifier.
class TRegionDefinition : public TCollectionItem {
    VELMORA_CLASS(TRegionDefinition, TCollectionItem)

    explicit TRegionDefinition(TCollection* collection) : TCollectionItem(collection) {}
    static void Publish();

    // Each KEL_FIELD_PROPERTY line opens with public access, so these members and the ones after
    // them are public.
    KEL_FIELD_PROPERTY(QString, Identifier)
    KEL_FIELD_PROPERTY(QString, RegionStart)
    KEL_FIELD_PROPERTY(QString, RegionEnd)
    KEL_FIELD_PROPERTY(TRegionType, RegionType, rtClosed)
    KEL_FIELD_PROPERTY(bool, ShowComments, false)
public:
    void Assign(TPersistent* source) override;
};

class TRegionDefinitions : public TOwnedCollection {
    VELMORA_CLASS(TRegionDefinitions, TOwnedCollection)
    explicit TRegionDefinitions(TPersistent* owner) : TOwnedCollection(owner, TRegionDefinition::StaticClass()) {}
    TRegionDefinition* Items(int index) const { return static_cast<TRegionDefinition*>(TCollection::Items(index)); }
    TRegionDefinition* Add(const QString& identifier, const QString& start, const QString& end, TRegionType type);
};

// Parameter hints: Parameters holds one call signature per string, such as "ShowMessage(const Msg:
// string);". The four characters mark a parameter list's start, end and separators, defaulting to
// '(', ')', ';' and ','.
class THintParameter : public TPersistent {
    VELMORA_CLASS(THintParameter, TPersistent)

    THintParameter();
    ~THintParameter() override;
    static void Publish();

    KEL_FIELD_PROPERTY(TColor, TextColor, 0)
    KEL_FIELD_PROPERTY(TColor, BkColor, clInfoBk)
    KEL_FIELD_PROPERTY(QChar, HintCharStart, u'(')
    KEL_FIELD_PROPERTY(QChar, HintCharEnd, u')')
    KEL_FIELD_PROPERTY(QChar, HintCharDelimiter, u';')
    KEL_FIELD_PROPERTY(QChar, HintCharWriteDelimiter, u',')
public:
    TStringList* Parameters() const { return m_parameters.get(); }
    void Assign(TPersistent* source) override;

private:
    std::unique_ptr<TStringList> m_parameters;
};

// The base of the language stylers; each derived constructor fills the published fields, the style
// collections and the lists.
class TKelCustomMemoStyler : public TComponent {
    VELMORA_CLASS(TKelCustomMemoStyler, TComponent)

    explicit TKelCustomMemoStyler(TComponent* owner);
    ~TKelCustomMemoStyler() override;
    static void Publish();

    TElementStyles* AllStyles() const { return m_allStyles.get(); }
    TCharStyle* CommentStyle() const { return m_commentStyle.get(); }
    TCharStyle* NumberStyle() const { return m_numberStyle.get(); }
    // The one setter of CommentStyle (index 1) and NumberStyle (index 2).
    virtual void SetStyle(int index, TCharStyle* style);
    TStringList* AutoCompletion() const { return m_autoCompletion.get(); }
    THintParameter* HintParameter() const { return m_hintParameter.get(); }
    TRegionDefinitions* RegionDefinitions() const { return m_regions.get(); }
    // The characters that start a number (not published).
    static QString NumberChars() { return QStringLiteral("+-.0123456789"); }

    // Plain text values. BlockStart may hold several comma-separated words, as in the Pascal
    // "begin,try,case,class,record"; Extensions separates several entries with ';'; Filter pairs a
    // description and a pattern around '|'.
    KEL_FIELD_PROPERTY(QString, LineComment)
    KEL_FIELD_PROPERTY(QString, MultiCommentLeft)
    KEL_FIELD_PROPERTY(QString, MultiCommentRight)
    KEL_FIELD_PROPERTY(QString, HexIdentifier)
    KEL_FIELD_PROPERTY(QString, BlockStart)
    KEL_FIELD_PROPERTY(QString, BlockEnd)
    KEL_FIELD_PROPERTY(QString, Description)
    KEL_FIELD_PROPERTY(QString, StylerName)
    KEL_FIELD_PROPERTY(QString, Filter)
    KEL_FIELD_PROPERTY(QString, DefaultExtension)
    KEL_FIELD_PROPERTY(QString, Extensions)
public:
    // Read-only to users; derived constructors set m_version directly, which is why it is
    // protected.
    QString Version() const { return m_version; }

protected:
    QString m_version;

private:
    // Owned here and destroyed with the styler, so the pointers the getters return must not
    // outlive it.
    std::unique_ptr<TElementStyles> m_allStyles;
    std::unique_ptr<TCharStyle> m_commentStyle, m_numberStyle;
    std::unique_ptr<TStringList> m_autoCompletion;
    std::unique_ptr<THintParameter> m_hintParameter;
    std::unique_ptr<TRegionDefinitions> m_regions;
};

// The tokenizing rules of an editor from a styler: keyword lists copied and
// prepared (lower-cased unless caseSensitive), colours resolved. Plain text
// takes textColor on bkColor.
TStylerRules BuildStylerRules(const TKelCustomMemoStyler& styler, bool caseSensitive, bool urlAware,
                              TColor textColor, TColor bkColor, const TCharStyle* urlStyle = nullptr);

} // namespace velmora
