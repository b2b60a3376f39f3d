#pragma once
// The code-completion list of a script: the names that may complete the word
// around the caret, each with a category code.
//
// Categories: 0 property, 3 event property, 1 method, 2 method with a result;
// 16 is added for members of a scripter default instance's class; 17 script
// routine, 18 script function, 16 global variable.

#include <QString>
#include <QStringList>
#include <vector>

namespace velmora {

class TluScript;

struct TluCompletionItem {
    QString Text;
    int Category = 0;
};

struct TluCompletionList {
    std::vector<TluCompletionItem> Items; // sorted without regard to case
    int WordStart = 0;                    // 0-based offset of the completed word in the text
    int WordLength = 0;

    QStringList Texts() const;
    // The category of an entry; -1 when absent.
    int CategoryOf(const QString& text) const;
};

// Builds the list for the word around the caret (a 0-based offset into text).
// A script that was not parsed is first compiled for information, unless a
// script of the scripter is running.
TluCompletionList CompletionList(TluScript& script, const QString& text, int caret);

} // namespace velmora
