// The UI service of the command-line runner: questions on standard output,
// answers from standard input, one line each.
#include "host/gui/GraphicsObjects.h"
#include "host/gui/UiService.h"

#include <cstdio>
#include <string>

namespace velmora {

namespace {

struct ButtonWord {
    TMsgDlgBtn button;
    const char* word;
};

// The table order sets both the order in which choices are listed and which word wins when an
// answer matches more than one.
const ButtonWord kWords[] = {
    {mbYes, "Yes"}, {mbNo, "No"}, {mbOK, "OK"}, {mbCancel, "Cancel"}, {mbAbort, "Abort"},
    {mbRetry, "Retry"}, {mbIgnore, "Ignore"}, {mbAll, "All"}, {mbNoToAll, "NoToAll"},
    {mbYesToAll, "YesToAll"}, {mbHelp, "Help"}, {mbClose, "Close"},
};

class TConsoleUiService final : public TUiService {
public:
    TConsoleUiService(FILE* in, FILE* out) : m_in(in), m_out(out) {}

    TModalResult ShowMessageBox(const TMessageRequest& request) override
    {
        // The caption is prefixed with ": " only when it is not empty.
        Write(request.caption.isEmpty() ? request.text : request.caption + QStringLiteral(": ") + request.text);
        QStringList choices;
        for (const ButtonWord& w : kWords)
            if (request.buttons.Contains(w.button))
                choices << QString::fromLatin1(w.word);
        // With zero or one button there is nothing to choose, so no input is read and the default
        // button's result is returned.
        if (choices.size() <= 1)
            return ButtonModalResult(request.defaultButton);
        // Up to three prompts; an answer that matches no offered button asks again, and after the
        // third miss or at the end of input the default button's result is returned.
        for (int attempt = 0; attempt < 3; ++attempt) {
            Write(QStringLiteral("[%1]? ").arg(choices.join(u'/')), false);
            QString answer;
            if (!ReadLine(answer))
                break;
            // A blank line, or one of spaces only since ReadLine trims, takes the default button.
            if (answer.isEmpty())
                return ButtonModalResult(request.defaultButton);
            for (const ButtonWord& w : kWords) {
                const QString word = QString::fromLatin1(w.word);
                // A whole word matches case-insensitively, and a single letter matches the first
                // offered word it starts, in table order: with Yes, No and NoToAll offered, "n"
                // gives mrNo and "notoall" gives mrNoToAll.
                if (request.buttons.Contains(w.button) &&
                    (word.compare(answer, Qt::CaseInsensitive) == 0 ||
                     (answer.size() == 1 && word.startsWith(answer, Qt::CaseInsensitive))))
                    return ButtonModalResult(w.button);
            }
        }
        return ButtonModalResult(request.defaultButton);
    }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        // The current value is shown in brackets; an empty answer keeps it and still counts as
        // accepted, so false comes only at the end of input.
        Write(QStringLiteral("%1 - %2 [%3]: ").arg(caption, prompt, value), false);
        QString answer;
        if (!ReadLine(answer))
            return false;
        if (!answer.isEmpty())
            value = answer;
        return true;
    }

    // The password is read as a line like any other: the runner has no terminal control.
    bool LoginQuery(const QString& caption, QString& user, QString& password) override
    {
        Write(QStringLiteral("%1 - User Name [%2]: ").arg(caption, user), false);
        QString answer;
        if (!ReadLine(answer))
            return false;
        if (!answer.isEmpty())
            user = answer;
        Write(QStringLiteral("%1 - Password: ").arg(caption), false);
        if (!ReadLine(answer))
            return false;
        // The password is taken as read, even when empty; there is no prefilled password to keep.
        password = answer;
        return true;
    }

    bool ExecuteFileDialog(TFileDialogRequest& request) override
    {
        // Without a title, the prompt says "Save as" or "Open" by the request's save flag.
        const QString title = request.title.isEmpty() ? (request.save ? QStringLiteral("Save as")
                                                                      : QStringLiteral("Open"))
                                                      : request.title;
        Write(QStringLiteral("%1 [%2]: ").arg(title, request.fileName), false);
        QString answer;
        if (!ReadLine(answer))
            return false;
        // An empty answer falls back to the prefilled file name; with neither, the dialog counts
        // as cancelled.
        if (answer.isEmpty())
            answer = request.fileName;
        if (answer.isEmpty())
            return false;
        // Only one file can be named this way, and filterIndex is left as it was.
        request.files = QStringList{answer};
        return true;
    }

    bool ChooseColor(TColor& color) override
    {
        Write(QStringLiteral("Colour [%1]: ").arg(ColorToString(color)), false);
        QString answer;
        if (!ReadLine(answer) || answer.isEmpty())
            return false;
        // Whether a colour was chosen depends on IdentToColor accepting the answer.
        return IdentToColor(answer, color);
    }

    bool ChooseFont(TFont& font) override
    {
        Write(QStringLiteral("Font [%1, %2]: ").arg(font.Name()).arg(font.Size()), false);
        QString answer;
        if (!ReadLine(answer) || answer.isEmpty())
            return false;
        // "Arial, 12" sets the name Arial and size 12; "Arial" alone sets the name and keeps the
        // size; a size that is not a positive number is ignored.
        const QStringList parts = answer.split(u',');
        font.SetName(parts.value(0).trimmed());
        bool ok = false;
        const int size = parts.value(1).trimmed().toInt(&ok);
        if (ok && size > 0)
            font.SetSize(size);
        return true;
    }

private:
    void Write(const QString& text, bool newline = true)
    {
        // Text goes out in the local 8-bit encoding; the flush makes a prompt appear before
        // ReadLine blocks.
        std::fputs(text.toLocal8Bit().constData(), m_out);
        if (newline)
            std::fputc('\n', m_out);
        std::fflush(m_out);
    }

    // Reads up to a newline, dropping carriage returns so CRLF input works; a last line without
    // newline still counts, and false means the end of input came before any character.
    bool ReadLine(QString& line)
    {
        std::string bytes;
        int c;
        bool any = false;
        while ((c = std::fgetc(m_in)) != EOF) {
            any = true;
            if (c == '\n')
                break;
            if (c != '\r')
                bytes.push_back(char(c));
        }
        line = QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size())).trimmed();
        return any;
    }

    FILE* m_in;
    FILE* m_out;
};

} // namespace

std::unique_ptr<TUiService> CreateConsoleUiService(FILE* in, FILE* out)
{
    return std::make_unique<TConsoleUiService>(in, out);
}

} // namespace velmora
