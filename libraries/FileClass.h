#pragma once
// TFileClass: what a script's file variable holds after AssignFile: a text
// file bound to a file name, opened for reading (Reset), for writing (Rewrite)
// or for appending (Append).
//
// Reading follows the host text-file rules (a byte-order mark decides, else
// UTF-8, else Windows-1252; LF, CR LF and CR all end lines). Writing produces
// UTF-8 with CR LF line ends. Failures raise EInOutError with the file name.

#include "host/rtl/Object.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

namespace velmora {

class TFileClass : public TObject {
    VELMORA_CLASS(TFileClass, TObject)

    enum TMode : uint8_t { fmClosed, fmInput, fmOutput };

    explicit TFileClass(const QString& fileName = QString());
    ~TFileClass() override;

    const QString& FileName() const noexcept { return m_fileName; }
    TMode Mode() const noexcept { return m_mode; }

    // Opens the existing file for reading from its start.
    void Reset();
    // Creates (or empties) the file and opens it for writing.
    void Rewrite();
    // Opens the file for writing at its end; creates it when missing.
    void Append();
    void Close();

    // Writes the text; Write flushes it to the file at once.
    void Write(const QString& text);
    void WriteLn(const QString& text);
    // The next line without its line end; the empty text at the end of the file.
    QString ReadLn();
    bool Eof() const;
    // Byte position of the next read or write, and the file's size in bytes.
    int64_t FilePos() const;
    int64_t FileSize() const;

private:
    struct Line {
        QString text;
        int64_t end; // byte offset just after the line and its line end
    };
    void OpenForWriting(QIODevice::OpenMode mode, const char* what);
    void LoadLines(const QByteArray& bytes);
    void RequireOpen() const;
    [[noreturn]] void Fail(const QString& message) const;

    QString m_fileName;
    TMode m_mode = fmClosed;
    QFile m_file;
    std::vector<Line> m_lines;
    size_t m_nextLine = 0;
    int64_t m_dataStart = 0; // size of the byte-order mark
    int64_t m_size = 0;
};

} // namespace velmora
