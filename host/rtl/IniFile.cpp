/*
 * Reads and writes INI text through IniDocument, an ordered model of sections and lines that keeps
 * each line as read, so comments and untouched entries come back unchanged. TCustomIniFile builds
 * typed reads and writes and the TStrings overloads on ReadString, WriteString and the QStringList
 * section reads. TMemIniFile serves these from an in-memory document that is loaded from the file
 * on construction and written only when UpdateFile is called. TIniFile writes the file after every
 * change and restores the earlier text when that write fails. Section and key names match without
 * regard to case.
 */
#include "host/rtl/IniFile.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/StreamText.h"
#include "host/rtl/TextFile.h"
#include "host/rtl/StringList.h"

#include <QFile>
#include <charconv>
#include <vector>

namespace velmora {

// The lines of an INI file, kept in order so that comments, blank lines and
// untouched entries are written back as they were read.
class IniDocument {
public:
    struct Line {
        QString raw;   // the text as read; empty for entries written here
        QString key;   // empty for comments, blank and unparsable lines
        QString value;
        bool IsEntry() const { return !key.isEmpty(); }
    };
    struct Section {
        QString name;
        QString header; // the header line as read
        bool hasHeader = true;
        std::vector<Line> lines;
    };

    void Parse(const QString& text)
    {
        // Parse replaces the whole model, starting again from the single header-less section.
        m_sections.clear();
        m_sections.push_back(Section{QString(), QString(), false, {}}); // lines before any header
        Section* current = &m_sections.back();
        qsizetype start = 0;
        const qsizetype length = text.size();
        while (start < length) {
            qsizetype end = start;
            // Lines end at CR, LF or a CRLF pair. A final line without a break is kept, and a
            // break at the very end adds no empty line, so "a\r\nb\r\n" gives lines a and b.
            while (end < length && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            const QString raw = text.mid(start, end - start);
            if (end < length && text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n')
                ++end;
            start = end + 1;

            const QString trimmed = raw.trimmed();
            // A header is any trimmed line that starts with '[' and holds a ']'. The name is the
            // trimmed text up to the first ']', and anything after that is dropped.
            if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
                const QString name = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
                // A repeated header, in any case, adds its lines to the earlier section, and the
                // repeated header line itself is not kept.
                current = FindSection(name);
                if (!current) {
                    m_sections.push_back(Section{name, raw, true, {}});
                    current = &m_sections.back();
                }
                continue;
            }
            Line line{raw, QString(), QString()};
            const bool comment = trimmed.startsWith(u';') || trimmed.startsWith(u'#');
            const qsizetype equals = trimmed.indexOf(u'=');
            // Requiring equals > 0 leaves a line that starts with '=' unparsable. For example, "
            // Width = 40 " gives key "Width" and value "40".
            if (!comment && equals > 0) {
                line.key = trimmed.left(equals).trimmed();
                line.value = trimmed.mid(equals + 1).trimmed();
            }
            current->lines.push_back(std::move(line));
        }
    }

    QString Write() const
    {
        QString text;
        for (const Section& section : m_sections) {
            if (section.hasHeader)
                text += (section.header.isEmpty() ? u'[' + section.name + u']' : section.header) + QLatin1String("\r\n");
            for (const Line& line : section.lines)
                text += (line.raw.isEmpty() && line.IsEntry() ? line.key + u'=' + line.value : line.raw) + QLatin1String("\r\n");
        }
        return text;
    }

    // The first match wins, and the header-less section never matches, even for an empty name.
    Section* FindSection(const QString& name)
    {
        for (Section& section : m_sections)
            if (section.hasHeader && section.name.compare(name, Qt::CaseInsensitive) == 0)
                return &section;
        return nullptr;
    }
    const Section* FindSection(const QString& name) const { return const_cast<IniDocument*>(this)->FindSection(name); }

    // With duplicate keys the first one wins; later ones are kept and written back but never found
    // here.
    static const Line* FindEntry(const Section& section, const QString& key)
    {
        for (const Line& line : section.lines)
            if (line.IsEntry() && line.key.compare(key, Qt::CaseInsensitive) == 0)
                return &line;
        return nullptr;
    }

    const Line* Find(const QString& sectionName, const QString& key) const
    {
        const Section* section = FindSection(sectionName);
        return section ? FindEntry(*section, key) : nullptr;
    }

    void Set(const QString& sectionName, const QString& key, const QString& value)
    {
        Section* section = FindSection(sectionName);
        if (!section) {
            // A new section goes last, set off from what precedes it by a blank line.
            if (!LastLineIsBlank())
                m_sections.back().lines.push_back(Line{});
            m_sections.push_back(Section{sectionName, QString(), true, {}});
            section = &m_sections.back();
        }
        // An unchanged value leaves raw alone, so the line keeps its original spelling. A changed
        // value clears raw so that Write rebuilds the line.
        if (auto* line = const_cast<Line*>(FindEntry(*section, key))) {
            if (line->value != value) {
                line->value = value;
                line->raw.clear();
            }
            return;
        }
        // A new key follows the section's last entry, before trailing blank lines and comments.
        size_t at = section->lines.size();
        // Example: for lines a=1, ;note and a blank line, at ends at 1, so the new key goes right
        // after a=1.
        while (at > 0 && !section->lines[at - 1].IsEntry())
            --at;
        // This is only reached for a section without entries. Entries added here have an empty raw
        // and would otherwise count as blank.
        if (at == 0)
            at = TrailingBlanksStart(*section);
        section->lines.insert(section->lines.begin() + ptrdiff_t(at), Line{QString(), key, value});
    }

    bool EraseSection(const QString& name)
    {
        for (size_t i = 0; i < m_sections.size(); ++i) {
            if (m_sections[i].hasHeader && m_sections[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                // The section goes with all its lines, comments included; only the first match is
                // removed.
                m_sections.erase(m_sections.begin() + ptrdiff_t(i));
                return true;
            }
        }
        return false;
    }

    bool DeleteKey(const QString& sectionName, const QString& key)
    {
        Section* section = FindSection(sectionName);
        if (!section)
            return false;
        for (size_t i = 0; i < section->lines.size(); ++i) {
            const Line& line = section->lines[i];
            if (line.IsEntry() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
                // Only the first entry with this key is removed; a duplicate becomes the one that
                // is found next.
                section->lines.erase(section->lines.begin() + ptrdiff_t(i));
                return true;
            }
        }
        return false;
    }

    QStringList SectionNames() const
    {
        QStringList names;
        for (const Section& section : m_sections)
            if (section.hasHeader)
                names.append(section.name);
        return names;
    }

private:
    // True also for an empty document, which needs no separating line.
    bool LastLineIsBlank() const
    {
        const Section& last = m_sections.back();
        if (!last.lines.empty())
            return !last.lines.back().IsEntry() && last.lines.back().raw.trimmed().isEmpty();
        // With no lines, only a document holding nothing but the empty header-less section counts.
        // A last section that has a header and no lines gets a separating blank line.
        return !last.hasHeader && m_sections.size() == 1;
    }

    static size_t TrailingBlanksStart(const Section& section)
    {
        size_t at = section.lines.size();
        while (at > 0 && section.lines[at - 1].raw.trimmed().isEmpty())
            --at;
        return at;
    }

    // Parse and EraseSection both keep this header-less section at the front, so m_sections is
    // never empty and back() is always valid. FindSection and SectionNames skip it, so entries
    // before the first header cannot be read by name.
    std::vector<Section> m_sections{Section{QString(), QString(), false, {}}};
};

namespace {

// Refuses text that Parse would read back differently. A line break would split the line, and ']'
// would end a header early. A key that is blank, holds '=' or starts with ';' or '#' would not
// come back as that key; a leading '[' is refused as well.
void CheckWritable(const QString& section, const QString& ident, const QString& value)
{
    auto hasLineBreak = [](const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); };
    if (hasLineBreak(section) || hasLineBreak(ident) || hasLineBreak(value))
        throw EIniFileException(QStringLiteral("INI names and values cannot contain line breaks"));
    if (section.contains(u']'))
        throw EIniFileException(QStringLiteral("Invalid INI section name \"%1\"").arg(section));
    if (ident.trimmed().isEmpty() || ident.contains(u'=') || ident.trimmed().startsWith(u';') ||
        ident.trimmed().startsWith(u'#') || ident.trimmed().startsWith(u'['))
        throw EIniFileException(QStringLiteral("Invalid INI key name \"%1\"").arg(ident));
}

bool ParseInteger(const QString& text, int& result)
{
    // The text is trimmed and converted to Latin-1. Any character outside it turns into one that
    // from_chars rejects, so the parse fails.
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    bool negative = false;
    if (begin < end && (*begin == '-' || *begin == '+'))
        negative = *begin++ == '-';
    int base = 10;
    // A '$' or "0x" prefix selects hexadecimal. "0x" needs at least one digit after it, so "0x"
    // alone is read as decimal and fails.
    if (begin < end && *begin == '$')
        base = 16, ++begin;
    else if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X'))
        base = 16, begin += 2;
    // The sign has already been taken, and a second one, which from_chars would accept, is
    // refused: "--5" and "$-1" fail.
    if (begin == end || *begin == '-' || *begin == '+')
        return false;
    int64_t value = 0;
    // from_chars reports values beyond int64 as an error, so such texts fail instead of wrapping
    // around.
    const auto [ptr, ec] = std::from_chars(begin, end, value, base);
    if (ec != std::errc() || ptr != end)
        return false;
    if (negative)
        value = -value;
    // Hexadecimal texts name bit patterns: $FFFFFFFF is -1.
    if (base == 16 && value > INT32_MAX && value <= int64_t(UINT32_MAX))
        value = int32_t(uint32_t(value));
    // Decimal texts get no such mapping, and negated hex does not either: "4294967295" and
    // "-$FFFFFFFF" fail here, while "$80000000" gives INT32_MIN.
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    result = int(value);
    return true;
}

} // namespace

// ---- TCustomIniFile ----

VELMORA_IMPLEMENT_CLASS(TCustomIniFile)
VELMORA_IMPLEMENT_CLASS(TMemIniFile)
VELMORA_IMPLEMENT_CLASS(TIniFile)

TCustomIniFile::TCustomIniFile(const QString& fileName) : m_fileName(fileName) {}
TCustomIniFile::~TCustomIniFile() = default;

int TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    int value = 0;
    // A missing key yields empty text, which ParseInteger rejects, so defaultValue is returned.
    // The same happens for any text that is not an int32.
    return ParseInteger(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    const QString text = ReadString(section, ident, QString()).trimmed();
    int value = 0;
    // Any integer text counts, with nonzero meaning true. Otherwise only "true" or "false" in any
    // case is understood, so "yes" gives defaultValue.
    if (ParseInteger(text, value))
        return value != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) const
{
    const QByteArray bytes = ReadString(section, ident, QString()).trimmed().toLatin1();
    double value = 0;
    const char* begin = bytes.constData();
    // from_chars accepts no leading '+', so it is skipped here. The decimal point is always '.',
    // whatever FormatSettings holds.
    if (begin[0] == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, bytes.constData() + bytes.size(), value);
    // Empty text, a parse error or trailing characters give defaultValue.
    return bytes.isEmpty() || ec != std::errc() || ptr != bytes.constData() + bytes.size() ? defaultValue : value;
}

void TCustomIniFile::WriteFloat(const QString& section, const QString& ident, double value)
{
    char buffer[64];
    // to_chars without a precision writes the shortest text that reads back as the same double, so
    // 0.1 gives "0.1". On failure an empty value is written.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    WriteString(section, ident, QString::fromLatin1(buffer, ec == std::errc() ? ptr - buffer : 0));
}

namespace {
void Fill(TStrings& target, const QStringList& lines)
{
    // The catch keeps BeginUpdate and EndUpdate paired when Clear or AddStrings throws.
    target.BeginUpdate();
    try {
        target.Clear();
        target.AddStrings(lines);
    } catch (...) {
        target.EndUpdate();
        throw;
    }
    target.EndUpdate();
}
} // namespace

void TCustomIniFile::ReadSection(const QString& section, TStrings& names) const
{
    Fill(names, ReadSection(section));
}

void TCustomIniFile::ReadSections(TStrings& sections) const
{
    Fill(sections, ReadSections());
}

void TCustomIniFile::ReadSectionValues(const QString& section, TStrings& lines) const
{
    Fill(lines, ReadSectionValues(section));
}

bool TCustomIniFile::SectionExists(const QString& section) const
{
    // The whole section list is built and searched without regard to case.
    return ReadSections().contains(section, Qt::CaseInsensitive);
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& ident) const
{
    return ReadSection(section).contains(ident, Qt::CaseInsensitive);
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(const QString& fileName)
    : TCustomIniFile(fileName), m_document(std::make_unique<IniDocument>())
{
    Reload();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Reload()
{
    QFile file(FileName());
    // An empty name or a missing file gives an empty document; only an existing file that cannot
    // be opened raises.
    if (!FileName().isEmpty() && file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw EIniFileException(QStringLiteral("Unable to read %1. %2").arg(FileName(), file.errorString()));
        // Each reload replaces the whole document and drops changes that UpdateFile has not yet
        // written.
        m_document->Parse(DecodeText(file.readAll()));
    } else {
        m_document->Parse(QString());
    }
}

QString TMemIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    const IniDocument::Line* line = m_document->Find(section, ident);
    // Values were trimmed when parsed, so a key with nothing after '=' gives empty text, not
    // defaultValue.
    return line ? line->value : defaultValue;
}

void TMemIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    CheckWritable(section, ident, value);
    // Key and value are trimmed because Parse would trim them when reading back. The section name
    // is passed as given.
    m_document->Set(section, ident.trimmed(), value.trimmed());
}

QStringList TMemIniFile::ReadSection(const QString& sectionName) const
{
    QStringList names;
    if (const IniDocument::Section* section = m_document->FindSection(sectionName))
        for (const IniDocument::Line& line : section->lines)
            if (line.IsEntry())
                names.append(line.key);
    return names;
}

QStringList TMemIniFile::ReadSections() const
{
    return m_document->SectionNames();
}

QStringList TMemIniFile::ReadSectionValues(const QString& sectionName) const
{
    QStringList values;
    if (const IniDocument::Section* section = m_document->FindSection(sectionName))
        for (const IniDocument::Line& line : section->lines)
            if (line.IsEntry())
                values.append(line.key + u'=' + line.value);
    return values;
}

void TMemIniFile::EraseSection(const QString& section)
{
    m_document->EraseSection(section);
}

void TMemIniFile::DeleteKey(const QString& section, const QString& ident)
{
    m_document->DeleteKey(section, ident);
}

bool TMemIniFile::ValueExists(const QString& section, const QString& ident) const
{
    // Looks the key up directly instead of listing the section, using the same case-insensitive
    // match.
    return m_document->Find(section, ident) != nullptr;
}

void TMemIniFile::UpdateFile()
{
    QString reason;
    // The whole document is serialised and written as UTF-8. A failure raises with the reason
    // WriteFileAtomically reports.
    if (!WriteFileAtomically(FileName(), Text().toUtf8(), &reason))
        throw EIniFileException(QStringLiteral("Unable to write to %1. %2").arg(FileName(), reason));
}

QString TMemIniFile::Text() const
{
    return m_document->Write();
}

void TMemIniFile::SetText(const QString& text)
{
    // Replaces the document as a reload would; nothing reaches the file until UpdateFile is
    // called.
    m_document->Parse(text);
}

void TMemIniFile::Clear()
{
    m_document->Parse(QString());
}

// ---- TIniFile ----

TIniFile::TIniFile(const QString& fileName) : TMemIniFile(fileName) {}
TIniFile::~TIniFile() = default;

// Each change is written at once; when writing fails the change is undone,
// so memory and file keep agreeing.
template <typename Change>
void TIniFile::WriteThrough(Change&& change)
{
    // If change throws, as WriteString does for names that CheckWritable refuses, the exception
    // leaves before UpdateFile and no file is written.
    const QString before = Text();
    change();
    try {
        UpdateFile();
    } catch (...) {
        // Reparsing the snapshot restores the earlier lines before the exception continues to the
        // caller.
        SetText(before);
        throw;
    }
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    // The file is rewritten even when the value is unchanged.
    WriteThrough([&] { TMemIniFile::WriteString(section, ident, value); });
}

void TIniFile::EraseSection(const QString& section)
{
    // Erasing a section that is absent writes nothing to the file.
    if (SectionExists(section))
        WriteThrough([&] { TMemIniFile::EraseSection(section); });
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    // Deleting a key that is absent also leaves the file untouched.
    if (ValueExists(section, ident))
        WriteThrough([&] { TMemIniFile::DeleteKey(section, ident); });
}

} // namespace velmora
