#pragma once
// The Pascal unit gen_compile.py writes, built in process for the benchmarks
// that compile it or pause in it.

#include <QString>

namespace velmora {

// The Pascal unit gen_compile.py writes: routines of about 12 lines each.
inline QString GeneratedUnit(int routines)
{
    QString text;
    for (int i = 0; i < routines; ++i) {
        text += QStringLiteral("function Work%1(a, b: Integer): Integer;\r\n"
                               "var x, y: Integer;\r\n"
                               "begin\r\n"
                               "  x := a * %2 + b;\r\n"
                               "  y := 0;\r\n"
                               "  while x > 0 do\r\n"
                               "  begin\r\n"
                               "    if x mod 2 = 0 then y := y + x div 2 else y := y - 1;\r\n"
                               "    x := x - %3;\r\n"
                               "  end;\r\n"
                               "  Result := y + Length('routine %1');\r\n"
                               "end;\r\n")
                    .arg(i)
                    .arg(i % 13 + 1)
                    .arg(i % 5 + 1);
    }
    text += QStringLiteral("begin\r\n  ShowMessage(IntToStr(Work1(3, 4)));\r\nend.\r\n");
    return text;
}

} // namespace velmora
