#pragma once
// The recording double of the UI service, for tests: every question is
// recorded, and answers come from queues the test fills beforehand. A
// question without a queued answer takes its default (the default button,
// a cancelled input or file dialog), so a test never waits for a person.

#include "host/gui/UiService.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class TRecordingUiService : public TUiService {
public:
    struct Record {
        QString kind; // "message", "input", "open", "save", "color", "font"
        QString caption;
        QString text;
        TMessageRequest message;
        TFileDialogRequest file;
    };

    TModalResult ShowMessageBox(const TMessageRequest& request) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    bool ExecuteFileDialog(TFileDialogRequest& request) override;
    bool ChooseColor(TColor& color) override;
    bool ChooseFont(TFont& font) override;
    // Records kind "login" with the caption and the prefilled user as text.
    bool LoginQuery(const QString& caption, QString& user, QString& password) override;

    std::vector<Record> records;
    std::deque<TModalResult> messageAnswers;
    // nullopt cancels the query.
    std::deque<std::optional<QString>> inputAnswers;
    // An empty list cancels the dialog; filterIndex (0-based) is kept unless given.
    std::deque<QStringList> fileAnswers;
    std::deque<std::optional<TColor>> colorAnswers;
    std::deque<std::optional<QString>> fontAnswers; // a family name
    // User and password; nullopt cancels the login.
    std::deque<std::optional<std::pair<QString, QString>>> loginAnswers;
    // Runs when a message is shown (after recording it), for tests that act
    // while a question is open.
    std::function<void(const Record&)> onRecord;

    int Count(const QString& kind) const;
    const Record* Last(const QString& kind) const;
    void Clear();

private:
    void Add(Record record);
};

// Installs a recording service for the lifetime of the guard and puts the
// previous one back afterwards.
class TRecordingUiScope {
public:
    TRecordingUiScope();
    ~TRecordingUiScope();
    TRecordingUiScope(const TRecordingUiScope&) = delete;
    TRecordingUiScope& operator=(const TRecordingUiScope&) = delete;
    TRecordingUiService& operator*() const { return *m_service; }
    TRecordingUiService* operator->() const { return m_service; }

private:
    TRecordingUiService* m_service;
    std::unique_ptr<TUiService> m_previous;
};

} // namespace velmora
