/*
 * Gives scripts a Pascal-style text file that is either closed, open for reading, or open for
 * writing, with m_mode deciding which calls are allowed. Reset reads the whole file at once and
 * splits it into lines, each holding the byte offset just past its line break. ReadLn, Eof and
 * FilePos then work from that list without touching the disk again. Rewrite and Append open the
 * member QFile, and Write encodes and flushes every call. Each reopen closes first, and every
 * error is thrown as EInOutError through Fail.
 */
#include "libraries/FileClass.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/TextFile.h"

#include <QFileInfo>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TFileClass)

namespace {

// Looks for the UTF-16 byte order mark in either byte order.
bool HasUtf16Mark(const QByteArray& bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    return (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF);
}

bool HasUtf8Mark(const QByteArray& bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
           static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF;
}

} // namespace

TFileClass::TFileClass(const QString& fileName) : m_fileName(fileName) {}

TFileClass::~TFileClass()
{
    // Whatever was written reaches the file even when the script never closed it.
    if (m_file.isOpen())
        m_file.close();
}

void TFileClass::Fail(const QString& message) const
{
    throw EInOutError(message);
}

void TFileClass::RequireOpen() const
{
    if (m_mode == fmClosed)
        Fail(QStringLiteral("File \"%1\" is not open").arg(m_fileName));
}

// Close runs first, so a file open for writing is closed and the old lines are dropped. The read
// uses a local QFile, which leaves the member closed while in input mode. On failure the mode
// stays closed.
void TFileClass::Reset()
{
    Close();
    QFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot open file \"%1\". %2").arg(m_fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Cannot read file \"%1\". %2").arg(m_fileName, file.errorString()));
    LoadLines(bytes);
    m_mode = fmInput;
}

// A CR, an LF or a CRLF each end one line, and a final break adds no empty line. For "ab\r\ncd"
// the lines are "ab" ending at 4 and "cd" ending at 6. An empty file gives no lines, so Eof is
// true at once. In the UTF-16 branch, offsets count two bytes per unit after the mark.
void TFileClass::LoadLines(const QByteArray& bytes)
{
    m_lines.clear();
    m_nextLine = 0;
    m_size = bytes.size();
    if (HasUtf16Mark(bytes)) {
        // Two bytes per UTF-16 unit after the two-byte mark.
        m_dataStart = 2;
        const QString text = DecodeText(bytes);
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = start;
            while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            qsizetype next = end;
            if (next < text.size())
                next += (text[next] == u'\r' && next + 1 < text.size() && text[next + 1] == u'\n') ? 2 : 1;
            m_lines.push_back(Line{text.mid(start, end - start), m_dataStart + 2 * int64_t(next)});
            start = next;
        }
        return;
    }
    m_dataStart = HasUtf8Mark(bytes) ? 3 : 0;
    qsizetype start = m_dataStart;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < bytes.size())
            next += (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
        m_lines.push_back(Line{DecodeText(bytes.mid(start, end - start)), int64_t(next)});
        start = next;
    }
}

void TFileClass::OpenForWriting(QIODevice::OpenMode mode, const char* what)
{
    Close();
    m_file.setFileName(m_fileName);
    // An empty name fails before any open is tried. The mode turns to output only after the open
    // succeeds.
    if (m_fileName.isEmpty() || !m_file.open(mode))
        Fail(QStringLiteral("Cannot %1 file \"%2\". %3").arg(QLatin1String(what), m_fileName, m_file.errorString()));
    m_mode = fmOutput;
}

void TFileClass::Rewrite()
{
    OpenForWriting(QIODevice::WriteOnly | QIODevice::Truncate, "create");
}

void TFileClass::Append()
{
    OpenForWriting(QIODevice::WriteOnly | QIODevice::Append, "open");
}

void TFileClass::Close()
{
    if (m_file.isOpen()) {
        m_file.close();
        // If closing reports an error, the mode is set to closed before throwing, so the object is
        // never left half open.
        if (m_file.error() != QFileDevice::NoError) {
            const QString reason = m_file.errorString();
            m_mode = fmClosed;
            Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, reason));
        }
    }
    m_lines.clear();
    m_nextLine = 0;
    m_mode = fmClosed;
}

void TFileClass::Write(const QString& text)
{
    RequireOpen();
    if (m_mode != fmOutput)
        Fail(QStringLiteral("File \"%1\" is not open for writing").arg(m_fileName));
    const QByteArray bytes = EncodeText(text);
    // A short write or a failed flush fails this same call. Flushing puts the bytes on disk before
    // the next Write.
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        Fail(QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, m_file.errorString()));
}

void TFileClass::WriteLn(const QString& text)
{
    // The line break is always CRLF, on every platform.
    Write(text + QStringLiteral("\r\n"));
}

QString TFileClass::ReadLn()
{
    RequireOpen();
    if (m_mode != fmInput)
        Fail(QStringLiteral("File \"%1\" is not open for reading").arg(m_fileName));
    // Reading past the end gives an empty string instead of an error, which looks the same as an
    // empty line. Only Eof tells the two apart.
    if (m_nextLine >= m_lines.size())
        return QString();
    return m_lines[m_nextLine++].text;
}

bool TFileClass::Eof() const
{
    RequireOpen();
    if (m_mode != fmInput)
        Fail(QStringLiteral("File \"%1\" is not open for reading").arg(m_fileName));
    return m_nextLine >= m_lines.size();
}

int64_t TFileClass::FilePos() const
{
    RequireOpen();
    if (m_mode == fmOutput)
        return m_file.pos();
    // While reading, the position is the end offset of the last line returned. Before any read it
    // is the data start just past the mark, and for "ab\r\ncd" it is 4 after one ReadLn.
    return m_nextLine == 0 ? m_dataStart : m_lines[m_nextLine - 1].end;
}

int64_t TFileClass::FileSize() const
{
    RequireOpen();
    // In input mode this is the byte count loaded at Reset, mark included.
    return m_mode == fmOutput ? m_file.size() : m_size;
}

} // namespace velmora
