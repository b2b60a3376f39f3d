/*
 * Implements the test double. Each call builds a Record of its kind, caption and text, plus a full
 * copy of the request for messages and file dialogs, stores it through Add, then takes the next
 * answer from that call's own queue. An empty queue gives the default: the default button's result
 * for messages, false for every other call. Clear empties the records and all answer queues but
 * keeps onRecord.
 */
#include "host/gui/UiServiceRecording.h"

#include "host/gui/GraphicsObjects.h"

namespace velmora {

// onRecord gets a reference into the vector, which is valid only until the next record is pushed,
// since push_back may reallocate.
void TRecordingUiService::Add(Record record)
{
    records.push_back(std::move(record));
    if (onRecord)
        onRecord(records.back());
}

TModalResult TRecordingUiService::ShowMessageBox(const TMessageRequest& request)
{
    Record record;
    record.kind = QStringLiteral("message");
    record.caption = request.caption;
    record.text = request.text;
    record.message = request;
    Add(std::move(record));
    // Without a queued answer the message takes its default button, as the console and Qt services
    // do for an unmatched answer.
    if (messageAnswers.empty())
        return ButtonModalResult(request.defaultButton);
    const TModalResult answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

bool TRecordingUiService::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    Record record;
    record.kind = QStringLiteral("input");
    record.caption = caption;
    record.text = prompt;
    Add(std::move(record));
    if (inputAnswers.empty())
        return false;
    const std::optional<QString> answer = inputAnswers.front();
    inputAnswers.pop_front();
    // A queued nullopt cancels, and value is left unchanged.
    if (!answer)
        return false;
    value = *answer;
    return true;
}

bool TRecordingUiService::LoginQuery(const QString& caption, QString& user, QString& password)
{
    Record record;
    record.kind = QStringLiteral("login");
    record.caption = caption;
    // The text holds the prefilled user name; the password is never recorded.
    record.text = user;
    Add(std::move(record));
    if (loginAnswers.empty())
        return false;
    const auto answer = loginAnswers.front();
    loginAnswers.pop_front();
    if (!answer)
        return false;
    user = answer->first;
    password = answer->second;
    return true;
}

bool TRecordingUiService::ExecuteFileDialog(TFileDialogRequest& request)
{
    Record record;
    record.kind = request.save ? QStringLiteral("save") : QStringLiteral("open");
    record.caption = request.title;
    record.text = request.fileName;
    record.file = request;
    Add(std::move(record));
    if (fileAnswers.empty())
        return false;
    const QStringList answer = fileAnswers.front();
    fileAnswers.pop_front();
    // The files are replaced even by an empty answer, which then returns false; filterIndex is
    // never changed here.
    request.files = answer;
    return !answer.isEmpty();
}

bool TRecordingUiService::ChooseColor(TColor& color)
{
    Record record;
    record.kind = QStringLiteral("color");
    record.text = ColorToString(color);
    Add(std::move(record));
    if (colorAnswers.empty())
        return false;
    const std::optional<TColor> answer = colorAnswers.front();
    colorAnswers.pop_front();
    if (!answer)
        return false;
    color = *answer;
    return true;
}

bool TRecordingUiService::ChooseFont(TFont& font)
{
    Record record;
    record.kind = QStringLiteral("font");
    record.text = font.Name();
    Add(std::move(record));
    if (fontAnswers.empty())
        return false;
    const std::optional<QString> answer = fontAnswers.front();
    fontAnswers.pop_front();
    if (!answer)
        return false;
    // Only the family name is answered; the size and other font settings stay as they were.
    font.SetName(*answer);
    return true;
}

int TRecordingUiService::Count(const QString& kind) const
{
    int count = 0;
    // The comparison adds 1 for each record of that kind.
    for (const Record& r : records)
        count += r.kind == kind;
    return count;
}

const TRecordingUiService::Record* TRecordingUiService::Last(const QString& kind) const
{
    // Searches from the newest record; the pointer stays valid only until records grows or is
    // cleared.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (it->kind == kind)
            return &*it;
    return nullptr;
}

void TRecordingUiService::Clear()
{
    records.clear();
    messageAnswers.clear();
    inputAnswers.clear();
    fileAnswers.clear();
    colorAnswers.clear();
    fontAnswers.clear();
    loginAnswers.clear();
}

// The raw pointer is taken before ownership passes to the global slot; it stays valid while this
// service remains installed.
TRecordingUiScope::TRecordingUiScope()
{
    auto service = std::make_unique<TRecordingUiService>();
    m_service = service.get();
    m_previous = SetUiService(std::move(service));
}

// The recording service comes back from SetUiService and is destroyed here; nested scopes have to
// end in reverse order for each to put back the right service.
TRecordingUiScope::~TRecordingUiScope()
{
    SetUiService(std::move(m_previous));
}

} // namespace velmora
