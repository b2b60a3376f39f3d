// The Basic styler's values.
#include "editor/KelmBS.h"

#include "editor/KelMemoStylerSetup.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TKelBasicMemoStyler)

TKelBasicMemoStyler::TKelBasicMemoStyler(TComponent* owner) : TKelCustomMemoStyler(owner)
{
    // Read back through Version(); the Pascal styler sets "2.0". No region definitions are added
    // here, and this class publishes no RegionDefinitions property of its own.
    m_version = QStringLiteral("1.0");
    // Chained assignment: Description and StylerName get the same name.
    Description = StylerName = QStringLiteral("MS Visual Basic");
    DefaultExtension = QStringLiteral(".bas");
    // Extensions has no dot, while DefaultExtension has one.
    Extensions = QStringLiteral("bas");
    Filter = QStringLiteral("Visual Basic Files (*.bas)|*.bas");
    // The apostrophe is both the line comment and the bracket character of the Simple Quote style
    // below.
    LineComment = QStringLiteral("'");
    MultiCommentLeft = QStringLiteral("{");
    MultiCommentRight = QStringLiteral("}");
    // Comments are italic and numbers bold, both on 16777215, which is 0xFFFFFF, the same value as
    // TCharStyle's default background.
    SetCharStyle(*CommentStyle(), 8388608, 16777215, TFontStyles{fsItalic});
    SetCharStyle(*NumberStyle(), 16711935, 16777215, TFontStyles{fsBold});
    // A single block word here, where the Pascal styler lists five.
    BlockStart = QStringLiteral("begin");
    BlockEnd = QStringLiteral("end");
    HexIdentifier = QStringLiteral("0x");
    // Both completion words have a matching signature in Parameters below.
    AutoCompletion()->AddStrings(QStringList{"ShowMessage", "MessageDlg"});
    HintParameter()->HintCharDelimiter = u';';
    HintParameter()->HintCharWriteDelimiter = u',';
    // The parameters inside each signature are separated by ';', the HintCharDelimiter set just
    // above.
    HintParameter()->Parameters()->AddStrings(QStringList{
        "ShowMessage(string Msg)",
        "MessageDlg(string Msg; TMsgDlgType DlgType; TMsgDlgButtons Buttons; LongInt: HelpCtx)"});

    // The list as the language has always had it: "SHARED" twice, and
    // "FOR NEXT", which holds a space and so never matches a word.
    AddKeywordStyle(*this, QStringLiteral("Basic Standard Default"), 32768, {},
                    {"ALIAS",     "ALL",      "AND",      "AS",       "ATTACH",   "AUTO",     "AUTOX",
                     "CALL",      "CASE",     "CFUNCTION", "CLEAR",   "DCOMPLEX", "DEC",      "DECLARE",
                     "DEFAULT",   "DIM",      "DO",       "DOUBLE",   "EACH",     "ELSE",     "ELSEIF",
                     "END",       "ENDIF",    "ERROR",    "EXIT",     "EXPLICIT", "EXPORT",   "EXTERNAL",
                     "FALSE",     "FINALLY",  "FOR",      "FOR NEXT", "FUNCADDR", "FUNCTION", "GIANT",
                     "GOADDR",    "GOSUB",    "GOTO",     "IF",       "IFF",      "IFT",      "IFZ",
                     "IMPORT",    "IN",       "INC",      "INTERNAL", "IS",       "LIBRARYS", "LOOP",
                     "MOD",       "MODULE",   "NEXT",     "NEW",      "NOT",      "NOTHING",  "OFF",
                     "ON",        "OPTION",   "OR",       "PRINT",    "PROGRAM",  "PROTECTED", "PUBLIC",
                     "QUIT",      "READ",     "REDIM",    "RETURN",   "SBYTE",    "SCOMPLEX", "SELECT",
                     "SHARED",    "SFUNCTION", "SHARED",  "SINGLE",   "SLONG",    "SSHORT",   "STATIC",
                     "STEP",      "STOP",     "STRING",   "SUB",      "SUBADDR",  "SWAP",     "THEN",
                     "TO",        "TRUE",     "TRY",      "TYPE",     "TYPEOF",   "UBYTE",    "ULONG",
                     "UNION",     "UNTIL",    "USHORT",   "VERSION",  "VOID",     "WHEN",     "WHILE",
                     "WRITE",     "XLONG",    "XOR"});
    // Both quote styles share colour 16711680 and differ only in their character.
    AddBracketStyle(*this, QStringLiteral("Simple Quote"), 16711680, u'\'');
    AddBracketStyle(*this, QStringLiteral("Double Quote"), 16711680, u'"');
    // Colour 8421376 for the delimiters; the Pascal styler uses 255 for the same symbol set.
    AddSymbolStyle(*this, QStringLiteral("Symbols Delimiters"), 8421376);
}

} // namespace velmora
