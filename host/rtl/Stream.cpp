/*
 * Implements the stream classes. TStream builds Position, Size, Remaining, the exact-count
 * ReadBuffer and WriteBuffer, ReadAll and CopyFrom on the virtual Read, Write and Seek alone.
 * TMemoryStream keeps its bytes in a QByteArray with a separate position that may lie past the
 * end; a write there grows the buffer and zero-fills the gap. TStringStream reuses that buffer
 * with UTF-8 conversions. TFileStream owns a QFile, maps the open modes to QIODevice modes and
 * turns Qt failures into the host's exceptions.
 */
#include "host/rtl/Stream.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/StreamText.h"

#include <QFile>
#include <algorithm>
#include <limits>
#include <cstring>
#include <new>

namespace velmora {

namespace {

// QByteArray sizes are qsizetype; a stream larger than that cannot be held in memory.
void CheckMemorySize(int64_t size)
{
    // The limit is half of qsizetype's maximum, and a negative size is also reported as out of
    // memory.
    if (size < 0 || size > int64_t(std::numeric_limits<qsizetype>::max() / 2))
        throw EOutOfMemory(QStringLiteral("Out of memory"));
}

} // namespace

VELMORA_IMPLEMENT_CLASS(TStream)
VELMORA_IMPLEMENT_CLASS(TMemoryStream)
VELMORA_IMPLEMENT_CLASS(TStringStream)
VELMORA_IMPLEMENT_CLASS(TFileStream)

TStream::~TStream() = default;

int64_t TStream::Position()
{
    return Seek(0, soCurrent);
}

void TStream::SetPosition(int64_t position)
{
    Seek(position, soBeginning);
}

int64_t TStream::Size()
{
    // Saves the position, seeks to the end to learn the size, then seeks back, so the caller's
    // position is unchanged.
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    // The base stream refuses resizing; memory and file streams override this.
    throw EStreamError(QStringLiteral("Stream size cannot be changed"));
}

int64_t TStream::Remaining()
{
    // Clamped at 0 because a memory stream's position may lie past its end after a seek.
    return std::max<int64_t>(0, Size() - Position());
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A short read counts as failure. A zero count never calls Read, and a negative count always
    // raises.
    if (count < 0 || (count > 0 && Read(buffer, count) != count))
        throw EReadError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count < 0 || (count > 0 && Write(buffer, count) != count))
        throw EWriteError(QStringLiteral("Stream write error"));
}

QByteArray TStream::ReadAll()
{
    // Reads from the current position, not from the start; LoadFromStream rewinds first to get
    // everything.
    const int64_t count = Remaining();
    CheckMemorySize(count);
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    ReadBuffer(bytes.data(), count);
    return bytes;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // A count of 0 rewinds source and copies all of it, so the result is then the source's size;
    // any other count copies from source's current position.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0)
        throw EReadError(QStringLiteral("Stream read error"));
    constexpr int64_t chunkSize = 64 * 1024;
    // A fixed 64 KiB buffer handles any count; ReadBuffer raises if source runs out before count
    // bytes.
    char chunk[chunkSize];
    int64_t left = count;
    while (left > 0) {
        const int64_t n = std::min(left, chunkSize);
        source.ReadBuffer(chunk, n);
        WriteBuffer(chunk, n);
        left -= n;
    }
    return count;
}

// ---- TMemoryStream ----

TMemoryStream::TMemoryStream() = default;
TMemoryStream::~TMemoryStream() = default;

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // available is 0 when the position is at or past the end, so such reads return 0 instead of
    // failing.
    const int64_t available = std::max<int64_t>(0, m_data.size() - m_position);
    const int64_t n = std::clamp<int64_t>(count, 0, available);
    if (n > 0) {
        std::memcpy(buffer, m_data.constData() + m_position, size_t(n));
        m_position += n;
    }
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // With 4 bytes and position 10, writing 2 bytes resizes to 12 (zero-filling bytes 4..9) and
    // copies into 10..11.
    const int64_t end = m_position + count;
    if (end > m_data.size())
        SetSize(end); // zero-fills any gap left by a seek past the end
    std::memcpy(m_data.data() + m_position, buffer, size_t(count));
    m_position = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = m_position; break;
    case soEnd: base = m_data.size(); break;
    }
    const int64_t target = base + offset;
    // Only a negative target raises. A position beyond the end is kept, and the stream grows only
    // on a later Write or SetSize.
    if (target < 0)
        throw EStreamError(QStringLiteral("Invalid stream position"));
    m_position = target;
    return m_position;
}

void TMemoryStream::SetSize(int64_t size)
{
    CheckMemorySize(size);
    const qsizetype oldSize = m_data.size();
    // Allocation failure from the resize is reported as EOutOfMemory, the same as an oversized
    // request.
    try {
        m_data.resize(qsizetype(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    }
    if (size > oldSize)
        std::memset(m_data.data() + oldSize, 0, size_t(size - oldSize));
    // Shrinking pulls a position that lay past the new end back to it.
    m_position = std::min(m_position, size);
}

void TMemoryStream::Clear()
{
    m_data.clear();
    m_position = 0;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    source.SetPosition(0);
    QByteArray bytes = source.ReadAll();
    // m_data is replaced only after ReadAll succeeds, so a failing read leaves the old contents,
    // though source has already been rewound.
    m_data = std::move(bytes);
    m_position = 0;
}

void TMemoryStream::SaveToStream(TStream& target)
{
    // Writes the whole buffer whatever this stream's position is, and leaves that position
    // unchanged.
    target.WriteBuffer(m_data.constData(), m_data.size());
}

void TMemoryStream::LoadFromFile(const QString& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const QString& fileName)
{
    QString reason;
    if (!WriteFileAtomically(fileName, m_data, &reason))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
}

// ---- TStringStream ----

TStringStream::TStringStream(const QString& text)
{
    // The position starts at 0, so the text is read from its beginning.
    m_data = text.toUtf8();
}

TStringStream::TStringStream(const QByteArray& bytes)
{
    m_data = bytes;
}

QString TStringStream::DataString() const
{
    return QString::fromUtf8(m_data);
}

QString TStringStream::ReadString(int64_t count)
{
    // count is in bytes and is clamped to those after the position; the position moves by exactly
    // n bytes, however the characters fall.
    const int64_t n = std::clamp<int64_t>(count, 0, std::max<int64_t>(0, m_data.size() - m_position));
    const QString text = QString::fromUtf8(m_data.constData() + m_position, qsizetype(n));
    m_position += n;
    return text;
}

void TStringStream::WriteString(const QString& text)
{
    WriteBytes(text.toUtf8());
}

// ---- TFileStream ----

TFileStream::TFileStream(const QString& fileName, uint16_t mode)
    : m_fileName(fileName), m_file(std::make_unique<QFile>(fileName))
{
    // fmCreate fills the whole high byte, so it is tested before the access bits; it opens for
    // reading and writing with truncation.
    if ((mode & 0xFF00) == fmCreate) {
        if (!m_file->open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, m_file->errorString()));
        return;
    }
    // QFile truncates a file opened write-only, so writing opens for reading
    // and writing; a write-only stream then refuses reads itself.
    QIODevice::OpenMode openMode = QIODevice::ReadOnly;
    // Only the low two bits choose the access, and every one of these modes needs an existing
    // file.
    switch (mode & 0x3) {
    case fmOpenWrite: openMode = QIODevice::ReadWrite | QIODevice::ExistingOnly; m_writeOnly = true; break;
    case fmOpenReadWrite: openMode = QIODevice::ReadWrite | QIODevice::ExistingOnly; break;
    default: openMode = QIODevice::ReadOnly | QIODevice::ExistingOnly; break;
    }
    if (!m_file->open(openMode))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, m_file->errorString()));
}

TFileStream::~TFileStream() = default;

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    // A write-only stream reports 0 bytes, so ReadBuffer raises EReadError on it; a QFile error
    // also becomes 0.
    if (count <= 0 || m_writeOnly)
        return 0;
    const qint64 n = m_file->read(static_cast<char*>(buffer), count);
    return n < 0 ? 0 : n;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const qint64 n = m_file->write(static_cast<const char*>(buffer), count);
    // A QFile error becomes 0, which WriteBuffer then treats as a short write.
    return n < 0 ? 0 : n;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = m_file->pos(); break;
    case soEnd: base = m_file->size(); break;
    }
    const int64_t target = base + offset;
    // Whether a target past the end is allowed is left to QFile's seek; a refusal raises
    // EStreamError.
    if (target < 0 || !m_file->seek(target))
        throw EStreamError(QStringLiteral("Invalid stream position"));
    return target;
}

int64_t TFileStream::Size()
{
    // Asks QFile directly instead of using the base class's three seeks.
    return m_file->size();
}

void TFileStream::SetSize(int64_t size)
{
    if (size < 0 || !m_file->resize(size))
        throw EStreamError(QStringLiteral("Cannot set the size of file \"%1\". %2").arg(m_fileName, m_file->errorString()));
    // Keeps the position inside the file after it shrinks.
    if (m_file->pos() > size)
        m_file->seek(size);
}

} // namespace velmora
