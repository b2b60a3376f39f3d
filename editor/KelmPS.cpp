// The Pascal styler's values.
#include "editor/KelmPS.h"

#include "editor/KelMemoStylerSetup.h"
#include "host/rtl/RttiProperty.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TKelPascalMemoStyler)

TKelPascalMemoStyler::TKelPascalMemoStyler(TComponent* owner) : TKelCustomMemoStyler(owner)
{
    m_version = QStringLiteral("2.0");
    Description = StylerName = QStringLiteral("Pascal");
    DefaultExtension = QStringLiteral(".pas");
    // Four extensions separated by ';'; the Filter repeats them as patterns.
    Extensions = QStringLiteral("pas;dpr;dpk;inc");
    Filter = QStringLiteral("Pascal Files (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc");
    LineComment = QStringLiteral("//");
    // Braces open and close block comments; the "{$region" definition below also begins with '{'.
    MultiCommentLeft = QStringLiteral("{");
    MultiCommentRight = QStringLiteral("}");
    SetCharStyle(*CommentStyle(), 8388608, 16777215, TFontStyles{fsItalic});
    SetCharStyle(*NumberStyle(), 16711935, 16777215, TFontStyles{fsBold});
    // Any of five comma-separated words can open a block, while "end" alone closes one.
    BlockStart = QStringLiteral("begin,try,case,class,record");
    BlockEnd = QStringLiteral("end");
    // Hex numbers are marked by '$' here, where the Basic styler uses "0x".
    HexIdentifier = QStringLiteral("$");
    AutoCompletion()->AddStrings(QStringList{"ShowMessage", "MessageDlg"});
    HintParameter()->Parameters()->AddStrings(QStringList{
        "ShowMessage(const Msg: string);",
        "MessageDlg(const Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint): Integer);"});

    // The list as the language has always had it, duplicates included.
    AddKeywordStyle(*this, QStringLiteral("Pascal Standard Default"), 32768, TFontStyles{fsBold},
                    {"UNIT",      "INTERFACE", "IMPLEMENTATION", "USES",      "CONST",       "PROGRAM",
                     "PRIVATE",   "PUBLIC",    "PUBLISHED",      "PROTECTED", "PROPERTY",    "FUNCTION",
                     "FINALISE",  "INITIALISE", "VAR",           "BEGIN",     "WITH",        "END",
                     "FOR",       "TO",        "DO",             "NOT",       "IF",          "THEN",
                     "ELSE",      "CLASS",     "TYPE",           "WHILE",     "REPEAT",      "UNTIL",
                     "BREAK",     "CONTINUE",  "VIRTUAL",        "OVERRIDE",  "DEFAULT",     "CLASS",
                     "STORED",    "INHERITED", "PROCEDURE",      "CONSTRUCTOR", "DESTRUCTOR", "PROGRAM",
                     "FINALLY",   "RAISE",     "STRING",         "TRY",       "EXCEPT",      "STDCALL",
                     "CDECL",     "PASCAL",    "NIL",            "CASE"});
    // The quote styles match the Basic styler's; only the symbol colour differs.
    AddBracketStyle(*this, QStringLiteral("Simple Quote"), 16711680, u'\'');
    AddBracketStyle(*this, QStringLiteral("Double Quote"), 16711680, u'"');
    AddSymbolStyle(*this, QStringLiteral("Symbols Delimiters"), 255);

    // procedure and function both open at "begin" and close at "end", so Identifier is what tells
    // the two definitions apart.
    RegionDefinitions()->Add("procedure", "begin", "end", rtClosed);
    // Open and file regions are given no end word.
    RegionDefinitions()->Add("interface", "interface", "", rtOpen);
    RegionDefinitions()->Add("unit", "unit", "", rtFile);
    RegionDefinitions()->Add("implementation", "implementation", "", rtOpen);
    // case and try are rtIgnore; their closing word "end" is also the closing word of the
    // procedure and function regions and the styler's BlockEnd.
    RegionDefinitions()->Add("case", "case", "end", rtIgnore);
    RegionDefinitions()->Add("try", "try", "end", rtIgnore);
    RegionDefinitions()->Add("function", "begin", "end", rtClosed);
    // The region directive pair, whose start and end words both begin with '{'.
    RegionDefinitions()->Add("{$region", "{$region", "{$endregion", rtClosed);
}

// Registers RegionDefinitions as a property of this class through the base class getter.
void TKelPascalMemoStyler::Publish()
{
    RegisterProperty<TKelPascalMemoStyler>("RegionDefinitions", &TKelCustomMemoStyler::RegionDefinitions);
}

} // namespace velmora
