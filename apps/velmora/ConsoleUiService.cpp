#include "ConsoleUiService.h"

#include <QByteArray>
#include <unistd.h>

namespace velmora {

namespace {

void WriteText(FILE* out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
}

// One line of input without its line end; false at the end of input.
bool ReadLine(FILE* in, QString& line)
{
    QByteArray bytes;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        bytes.append(char(c));
    }
    if (!any)
        return false;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromUtf8(bytes);
    return true;
}

} // namespace

void TConsoleUiService::ShowMessage(const QString& text)
{
    WriteText(m_out, text);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}

bool TConsoleUiService::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    // The question goes to the terminal only: piped output stays the script's own.
    if (isatty(fileno(m_in)) && isatty(fileno(m_out))) {
        WriteText(m_out, caption.isEmpty() ? prompt : caption + QStringLiteral(": ") + prompt);
        if (!value.isEmpty())
            WriteText(m_out, QStringLiteral(" [") + value + QLatin1Char(']'));
        WriteText(m_out, QStringLiteral(" "));
        std::fflush(m_out);
    }
    QString answer;
    if (!ReadLine(m_in, answer))
        return false;
    value = answer;
    return true;
}

void TConsoleUiService::Beep()
{
    if (isatty(fileno(stderr))) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

} // namespace velmora
