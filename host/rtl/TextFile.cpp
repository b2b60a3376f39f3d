/*
 * Turns file bytes into text and back. DecodeText picks the encoding from a byte-order mark,
 * otherwise tries UTF-8 and falls back to Windows-1252. NormalizeLineEnds folds every line end
 * into one form, and EncodeText writes UTF-8 with CR LF. The read functions go through QFile and
 * reduce line ends to LF. The write functions go through QSaveFile, so the target is only replaced
 * on commit, and failures raise EFOpenError, EFCreateError or EInOutError with the path and the
 * device's reason.
 */
#include "host/rtl/TextFile.h"

#include "host/rtl/Exceptions.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace velmora {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five bytes it
// leaves undefined keep their Latin-1 (C1 control) meaning, so nothing is lost.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes one UTF-16 unit, so the text has as many characters as there are bytes. Bytes
// 0x80 to 0x9F are looked up by their offset from 0x80 (byte 0x85 reads entry 5). No byte can
// fail, which makes this the last fallback.
QString DecodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b >= 0x80 && b <= 0x9F ? Windows1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

// A fresh decoder per call carries no state between texts. failed is written only when given.
QString Decode(QStringConverter::Encoding encoding, QByteArrayView bytes, bool* failed = nullptr)
{
    // Keep a U+FEFF inside the text; the leading mark was already cut off.
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (failed)
        *failed = decoder.hasError();
    return text;
}

bool StartsWith(const QByteArray& bytes, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < qsizetype(prefix.size()))
        return false;
    qsizetype i = 0;
    for (const unsigned char b : prefix)
        if (static_cast<unsigned char>(bytes[i++]) != b)
            return false;
    return true;
}

QString ErrorText(const QString& pattern, const QString& path, const QString& reason)
{
    return pattern.arg(path, reason);
}

} // namespace

bool IsBinaryText(const QByteArray& bytes)
{
    const bool utf16 = StartsWith(bytes, {0xFF, 0xFE}) || StartsWith(bytes, {0xFE, 0xFF});
    // UTF-16 text holds zero bytes in ordinary characters, so only files without a UTF-16 mark are
    // judged by them.
    return !utf16 && bytes.contains('\0');
}

QString DecodeText(const QByteArray& bytes)
{
    // Each mark is sliced off before decoding, so it does not become the first character.
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return Decode(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
    if (StartsWith(bytes, {0xFF, 0xFE}))
        return Decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (StartsWith(bytes, {0xFE, 0xFF}))
        return Decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    bool invalid = false;
    // One invalid sequence discards the whole UTF-8 result, so a text is never a mixture of both
    // encodings.
    QString text = Decode(QStringConverter::Utf8, bytes, &invalid);
    return invalid ? DecodeWindows1252(bytes) : text;
}

QString NormalizeLineEnds(const QString& text, const QString& lineEnd)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            result += lineEnd;
            // A CR directly followed by LF is one line end: skipping the LF keeps "a\r\nb" as two
            // lines, not three.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            result += lineEnd;
        } else {
            result += c;
        }
    }
    return result;
}

QByteArray EncodeText(const QString& text)
{
    return NormalizeLineEnds(text, QStringLiteral("\r\n")).toUtf8();
}

QString ReadTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(ErrorText(QStringLiteral("Cannot open file \"%1\". %2"), path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll reports no failure itself, so error() is checked afterwards.
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(ErrorText(QStringLiteral("Cannot read file \"%1\". %2"), path, file.errorString()));
    return NormalizeLineEnds(DecodeText(bytes));
}

QStringList ReadTextLines(const QString& path)
{
    const QString text = ReadTextFile(path);
    // An empty file gives no lines rather than the single empty line split would return.
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    // Dropping the empty piece after a final LF makes both "a\nb\n" and "a\nb" two lines.
    if (text.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

void WriteTextFile(QSaveFile& file, const QString& text)
{
    const QString path = file.fileName();
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(ErrorText(QStringLiteral("Cannot create file \"%1\". %2"), path, file.errorString()));
    const QByteArray bytes = EncodeText(text);
    if (file.write(bytes) != bytes.size()) {
        // The reason is taken before cancelWriting and commit, which may change the error string.
        const QString reason = file.errorString();
        file.cancelWriting();
        file.commit(); // discards the temporary file; the old file stays as it was
        throw EInOutError(ErrorText(QStringLiteral("Cannot write file \"%1\". %2"), path, reason));
    }
    if (!file.commit())
        throw EInOutError(ErrorText(QStringLiteral("Cannot write file \"%1\". %2"), path, file.errorString()));
}

void WriteTextFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    WriteTextFile(file, text);
}

void WriteTextLines(const QString& path, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        // Lines are joined with LF, and EncodeText turns each LF into CR LF, the last line's
        // included.
        text += u'\n';
    }
    WriteTextFile(path, text);
}

} // namespace velmora
