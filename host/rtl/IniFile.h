#pragma once
// INI files: sections of Name=Value lines. Section and key names compare
// without regard to case; comments (';' or '#') and blank lines are kept
// where they stand when the file is written back. TMemIniFile works in memory
// until UpdateFile; TIniFile writes every change through to the file at once.
// Files are read by the text-file rules and written as UTF-8 with CR LF line
// ends, replacing the old file atomically.

#include "host/rtl/Object.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace velmora {

class TStrings;

class TCustomIniFile : public TObject {
    VELMORA_CLASS(TCustomIniFile, TObject)

    explicit TCustomIniFile(const QString& fileName);
    ~TCustomIniFile() override;

    const QString& FileName() const { return m_fileName; }

    virtual QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const = 0;
    // Raises EIniFileException when a name or value would not survive the file:
    // a line break anywhere, '=' in a key, ']' in a section name, or an empty key.
    virtual void WriteString(const QString& section, const QString& ident, const QString& value) = 0;
    // Key names of a section, in file order.
    virtual QStringList ReadSection(const QString& section) const = 0;
    virtual QStringList ReadSections() const = 0;
    // Name=Value lines of a section.
    virtual QStringList ReadSectionValues(const QString& section) const = 0;
    virtual void EraseSection(const QString& section) = 0;
    virtual void DeleteKey(const QString& section, const QString& ident) = 0;
    // Writes the contents to FileName; EIniFileException "Unable to write to …"
    // on failure, which leaves the old file as it was.
    virtual void UpdateFile() = 0;

    // Decimal, or hexadecimal with "$" or "0x"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    void WriteInteger(const QString& section, const QString& ident, int value);
    // An integer (non-zero is true) or the words True and False.
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& ident, bool value);
    // '.' is the decimal separator whatever the locale.
    double ReadFloat(const QString& section, const QString& ident, double defaultValue) const;
    void WriteFloat(const QString& section, const QString& ident, double value);

    void ReadSection(const QString& section, TStrings& names) const;
    void ReadSections(TStrings& sections) const;
    void ReadSectionValues(const QString& section, TStrings& lines) const;

    bool SectionExists(const QString& section) const;
    virtual bool ValueExists(const QString& section, const QString& ident) const;

private:
    QString m_fileName;
};

class IniDocument;

class TMemIniFile : public TCustomIniFile {
    VELMORA_CLASS(TMemIniFile, TCustomIniFile)

    // Loads fileName when it exists; an absent file starts empty.
    explicit TMemIniFile(const QString& fileName);
    ~TMemIniFile() override;

    using TCustomIniFile::ReadSection;
    using TCustomIniFile::ReadSections;
    using TCustomIniFile::ReadSectionValues;

    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const override;
    void WriteString(const QString& section, const QString& ident, const QString& value) override;
    QStringList ReadSection(const QString& section) const override;
    QStringList ReadSections() const override;
    QStringList ReadSectionValues(const QString& section) const override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& ident) override;
    bool ValueExists(const QString& section, const QString& ident) const override;
    void UpdateFile() override;

    // The whole file as it would be written, and its replacement.
    QString Text() const;
    void SetText(const QString& text);
    void Clear();
    // Re-reads the file, dropping changes not yet written.
    void Reload();

private:
    std::unique_ptr<IniDocument> m_document;
};

class TIniFile : public TMemIniFile {
    VELMORA_CLASS(TIniFile, TMemIniFile)

    explicit TIniFile(const QString& fileName);
    ~TIniFile() override;

    void WriteString(const QString& section, const QString& ident, const QString& value) override;
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& ident) override;

private:
    template <typename Change>
    void WriteThrough(Change&& change);
};

} // namespace velmora
