#pragma once
// The runner's UI service: ShowMessage writes to standard output, InputQuery
// reads one line from standard input (false at the end of input).

#include "libraries/ScriptUiService.h"

#include <cstdio>

namespace velmora {

class TConsoleUiService final : public TScriptUiService {
public:
    TConsoleUiService(FILE* in, FILE* out) : m_in(in), m_out(out) {}
    void ShowMessage(const QString& text) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    void Beep() override;

private:
    FILE* m_in;
    FILE* m_out;
};

} // namespace velmora
