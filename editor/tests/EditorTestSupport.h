#pragma once
// Shared by the editor tests and benchmarks: a generated Pascal unit of a
// given number of lines, with comments, strings, numbers and keywords.

#include <QString>
#include <QStringList>

namespace velmora::test {

inline QStringList GeneratePascalUnit(int lineCount)
{
    QStringList lines{QStringLiteral("unit Generated;"), QStringLiteral("interface"),
                      QStringLiteral("implementation")};
    int routine = 0;
    while (lines.size() + 9 < lineCount) {
        lines.append(QStringLiteral("// routine %1 of the generated unit").arg(routine));
        lines.append(QStringLiteral("function Compute%1(Value: Integer): Integer;").arg(routine));
        lines.append(QStringLiteral("var Total: Integer;"));
        lines.append(QStringLiteral("begin"));
        lines.append(QStringLiteral("  Total := Value * %1 + $1F; { mixed }").arg(routine % 97));
        lines.append(QStringLiteral("  if Total > 100 then"));
        lines.append(QStringLiteral("    ShowMessage('large: ' + IntToStr(Total));"));
        lines.append(QStringLiteral("  Result := Total;"));
        lines.append(QStringLiteral("end;"));
        ++routine;
    }
    while (lines.size() < lineCount - 1)
        lines.append(QString());
    lines.append(QStringLiteral("end."));
    return lines;
}

} // namespace velmora::test
