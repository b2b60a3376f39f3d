#pragma once
// String routines with the host's semantics: case mapping, comparison,
// trimming, quoting, identifiers, replacement and 1-based substring editing
// that clamps out-of-range positions instead of failing.

#include <QString>

namespace velmora {

// Maps only the ASCII letters; every other character is kept. (Views: the
// callers that hold characters without a QString take no share of them.)
QString UpperCase(QStringView text);
QString LowerCase(QStringView text);
// Full Unicode case mapping.
QString AnsiUpperCase(const QString& text);
QString AnsiLowerCase(const QString& text);

// Ordinal: the difference of the first differing UTF-16 units, else of the
// lengths; 0 when equal.
int CompareStr(const QString& a, const QString& b);
// As CompareStr after mapping ASCII a..z to A..Z.
int CompareText(const QString& a, const QString& b);
bool SameText(const QString& a, const QString& b);
// -1, 0 or 1 by the collation of the default QLocale; AnsiCompareText ignores case.
int AnsiCompareStr(const QString& a, const QString& b);
int AnsiCompareText(const QString& a, const QString& b);
bool AnsiSameText(const QString& a, const QString& b);

// Remove the characters up to and including the blank (control characters too).
QString Trim(const QString& text);
QString TrimLeft(const QString& text);
QString TrimRight(const QString& text);

// Encloses in quotes, doubling the quotes inside.
QString QuotedStr(const QString& text);
QString AnsiQuotedStr(const QString& text, QChar quote);
// Reverses AnsiQuotedStr. A text that does not start with the quote, or whose
// closing quote is missing, comes back unchanged; text after the closing quote
// is dropped.
QString AnsiDequotedStr(const QString& text, QChar quote);

// Letters (ASCII), digits and '_', not starting with a digit; with allowDots,
// several such names joined by single dots.
bool IsValidIdent(const QString& text, bool allowDots = false);

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = int;
// Replaces the first (or with rfReplaceAll every) occurrence; an empty pattern
// changes nothing.
QString StringReplace(const QString& text, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags);

// 1-based substring editing. An index below 1 is read as 1; positions past the
// end and counts below 1 select nothing.
QString Copy(QStringView text, qsizetype index, qsizetype count);
void Delete(QString& text, qsizetype index, qsizetype count);
// Inserts source before position index; an index past the end appends.
void Insert(const QString& source, QString& text, qsizetype index);
// 1-based position of the first occurrence, 0 when absent or when sub is empty.
qsizetype Pos(QStringView sub, QStringView text);

QString StringOfChar(QChar c, qsizetype count);

} // namespace velmora
