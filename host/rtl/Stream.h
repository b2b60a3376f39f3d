#pragma once
// Byte streams: the abstract TStream with its buffer and copy helpers, and
// the memory, file and string streams built on it. Positions and sizes are
// 64-bit; a read or write past what is there moves fewer bytes and says so
// through its result, while ReadBuffer/WriteBuffer insist on every byte.

#include "host/rtl/Object.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class QFile;

namespace velmora {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
    VELMORA_CLASS(TStream, TObject)

    TStream() = default;
    ~TStream() override;

    // Moves up to count bytes and returns how many were moved.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position();
    void SetPosition(int64_t position);
    virtual int64_t Size();
    virtual void SetSize(int64_t size);
    // Bytes between the position and the end.
    int64_t Remaining();

    // Reads or writes exactly count bytes: EReadError "Stream read error" or
    // EWriteError "Stream write error" when the stream has fewer or refuses them.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteBytes(const QByteArray& bytes) { WriteBuffer(bytes.constData(), bytes.size()); }
    // Everything from the position to the end.
    QByteArray ReadAll();

    // Copies count bytes from source's position; count 0 copies the whole
    // source from its beginning. Returns the number of bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
    VELMORA_CLASS(TMemoryStream, TStream)

    TMemoryStream();
    ~TMemoryStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return m_data.size(); }
    void SetSize(int64_t size) override;

    const char* Memory() const { return m_data.constData(); }
    const QByteArray& Bytes() const { return m_data; }
    void Clear();

    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& target);
    // Raises EFOpenError when the file cannot be read.
    void LoadFromFile(const QString& fileName);
    // Replaces the file atomically; EFCreateError when it cannot be written.
    void SaveToFile(const QString& fileName);

protected:
    QByteArray m_data;
    int64_t m_position = 0;
};

// Holds its text as UTF-8 bytes; DataString decodes them.
class TStringStream : public TMemoryStream {
    VELMORA_CLASS(TStringStream, TMemoryStream)

    explicit TStringStream(const QString& text = QString());
    explicit TStringStream(const QByteArray& bytes);

    QString DataString() const;
    QString ReadString(int64_t count);
    void WriteString(const QString& text);
};

// Open modes. The share flags are accepted for compatibility; Linux has no
// mandatory sharing, so they change nothing.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

class TFileStream : public TStream {
    VELMORA_CLASS(TFileStream, TStream)

    // fmCreate creates or truncates the file (EFCreateError on failure);
    // the open modes need an existing file (EFOpenError on failure).
    TFileStream(const QString& fileName, uint16_t mode);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t size) override;

    const QString& FileName() const { return m_fileName; }

private:
    QString m_fileName;
    std::unique_ptr<QFile> m_file;
    bool m_writeOnly = false;
};

} // namespace velmora
