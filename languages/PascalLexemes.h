#pragma once
// Texts of tokens as the parse tree delivers them, and their values. The
// helpers serve every script syntax: what differs (comments, the quote of
// string literals) comes with a TLexemeSyntax; without one they read Pascal.
//
// The grammar parser skips comments after every consumed character, so a
// node's text may hold a comment inside a word (be{x}gin) or after it (x{note}
// := 1), and the blank or separator a word end consumed. These helpers give
// the token itself and decode literal values.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace velmora::pascal {

// The lexical rules of a syntax that token texts depend on.
struct TLexemeSyntax {
    struct Comment {
        QString Open;       // compared without regard to case
        QString Close;
        QString PrecededBy; // characters one of which must precede Open; empty: anywhere
    };
    QChar Quote = u'\'';
    // Whether "#nn" character codes may stand between string parts.
    bool CharacterCodes = true;
    std::vector<Comment> Comments;
};

// Braces, parenthesis-star and double slash to the line end; quote '.
const TLexemeSyntax& PascalLexemeSyntax();

// Whether every character is a letter, digit or underscore (ASCII).
bool IsPlainWord(QStringView text);

// The text without the syntax's comments and without characters below 33.
// Quoted text is left alone.
QString TokenText(QStringView text, const TLexemeSyntax& syntax);
inline QString TokenText(QStringView text)
{
    return TokenText(text, PascalLexemeSyntax());
}

// The token of a word-like node: the text itself when it is a plain word.
inline QString WordText(QStringView text, const TLexemeSyntax& syntax = PascalLexemeSyntax())
{
    return IsPlainWord(text) ? text.toString() : TokenText(text, syntax);
}

// Script names compare without regard to case. These take a quick path for
// ASCII names (nearly all of them) and fall back to full case folding.
bool SameName(QStringView a, QStringView b);
// A key under which names that compare equal are equal.
QString NameKey(QStringView name);

// Whether a word is one of the reserved words of the identifier rule
// (compared without regard to case). Plain words only; allocates nothing.
bool IsReservedWord(QStringView word);
// Whether the token of a node's text is a reserved word: the same as
// IsReservedWord(IsPlainWord(text) ? text : TokenText(text)), in one pass
// over a plain word.
bool IsReservedToken(QStringView text);

enum class TNumberParse { Ok, TooLarge, Invalid };

// A decimal integer with an optional sign, as a 32-bit value.
TNumberParse ParseDecimalInteger(QStringView text, int32_t& value);
// Hexadecimal digits (either case), as a 32-bit pattern: $FFFFFFFF is -1.
// More than 32 significant bits is TooLarge.
TNumberParse ParseHexInteger(QStringView digits, int32_t& value);
// A real number with optional sign, fraction and exponent. A value beyond
// the range of a double is TooLarge.
TNumberParse ParseReal(QStringView text, double& value);

// A string literal: quoted parts (a doubled quote stands for one) and, where
// the syntax has them, #nn character codes, concatenated; comments between the
// parts are skipped. A code that is not a valid character code gives ".".
QString DecodeStringLiteral(QStringView text, const TLexemeSyntax& syntax = PascalLexemeSyntax());

} // namespace velmora::pascal
