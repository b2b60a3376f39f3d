// libFuzzer target for the INI reader: any bytes decode by the text-file
// rules and load as a document. Every section and key can be read in every
// typed way; the written text is stable (writing what was read and reading
// it again gives the same text and the same values); a value written to any
// key that was read reads back after the document is written and reloaded.
#include "fuzz/FuzzSupport.h"
#include "host/rtl/IniFile.h"
#include "host/rtl/TextFile.h"

#include <QByteArray>
#include <cstdint>

using namespace velmora;
using velmora::fuzz::Attempt;
using velmora::fuzz::Check;

namespace {

// A path that never exists, so the documents start empty and are never saved.
const QString NoFile = QStringLiteral("/nonexistent/velmora-fuzz.ini");

// Every value of every section, as name=value lines under each section name.
QStringList Snapshot(const TMemIniFile& ini)
{
    QStringList lines;
    for (const QString& section : ini.ReadSections()) {
        lines.append(u'[' + section + u']');
        for (const QString& key : ini.ReadSection(section))
            lines.append(key + u'=' + ini.ReadString(section, key, QStringLiteral("<missing>")));
    }
    return lines;
}

void ReadEverything(const TMemIniFile& ini)
{
    for (const QString& section : ini.ReadSections()) {
        Check(ini.SectionExists(section), "a listed section exists", section);
        ini.ReadSectionValues(section);
        for (const QString& key : ini.ReadSection(section)) {
            Check(ini.ValueExists(section, key), "a listed key exists", key);
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
            ini.ReadFloat(section, key, 0.0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = DecodeText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TMemIniFile ini(NoFile);
    ini.SetText(text);
    ReadEverything(ini);

    // Writing is stable after one round.
    const QString written = ini.Text();
    TMemIniFile reread(NoFile);
    reread.SetText(written);
    Check(reread.Text() == written, "written text reads back to the same text", written);
    Check(Snapshot(reread) == Snapshot(ini), "written text reads back to the same values", written);

    // A value set on any key that was read is found again after a reload.
    const QString value = QStringLiteral("fuzz value");
    for (const QString& section : ini.ReadSections()) {
        for (const QString& key : ini.ReadSection(section)) {
            if (!Attempt([&] { ini.WriteString(section, key, value); }))
                continue;
            Check(ini.ReadString(section, key, QString()) == value, "written value reads back", key);
        }
        Attempt([&] { ini.WriteInteger(section, QStringLiteral("FuzzNumber"), -12345); });
    }
    TMemIniFile changed(NoFile);
    changed.SetText(ini.Text());
    Check(Snapshot(changed) == Snapshot(ini), "changed document reads back to the same values", ini.Text());

    // Erasing every section leaves only what preceded the first header.
    for (const QString& section : ini.ReadSections())
        ini.EraseSection(section);
    Check(ini.ReadSections().isEmpty(), "every section erased");
    return 0;
}
