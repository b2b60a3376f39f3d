// The editor's string list; see KelMemoStrings.h.
#include "editor/model/KelMemoStrings.h"

#include "editor/model/MemoModel.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TKelMemoStrings)

int TKelMemoStrings::Count() const
{
    // Each string is one line of the model, so the count follows the model and no copy is kept
    // here.
    return m_memo->LineCount();
}

QString TKelMemoStrings::Get(int index) const
{
    CheckIndex(index, Count());
    return m_memo->LineText(index);
}

// Each tab becomes TabSize spaces whatever its column: with TabSize 4, "a\tb" becomes "a", four
// spaces, then "b". Text without a tab is returned unchanged.
QString TKelMemoStrings::ExpandTabs(const QString& text) const
{
    if (!text.contains(u'\t'))
        return text;
    QString copy = text;
    return copy.replace(u'\t', QString(m_memo->TabSize(), u' '));
}

void TKelMemoStrings::Put(int index, const QString& text)
{
    CheckIndex(index, Count());
    // The raw setter records no undo step, so NotifyChanged is called by hand.
    m_memo->SetLineRaw(index, ExpandTabs(text));
    m_memo->NotifyChanged();
}

TObject* TKelMemoStrings::GetObject(int index) const
{
    CheckIndex(index, Count());
    const TLineProp* prop = m_memo->LineProp(index);
    // A line with no TLineProp record has no object.
    return prop ? prop->UserObject : nullptr;
}

void TKelMemoStrings::PutObject(int index, TObject* object)
{
    CheckIndex(index, Count());
    // Clearing the object of a line that has no record creates no record.
    if (!object && !m_memo->LineProp(index))
        return;
    m_memo->EnsureLineProp(index)->UserObject = object;
}

void TKelMemoStrings::Insert(int index, const QString& text)
{
    // The bound Count() + 1 lets index equal Count, which appends a line.
    CheckIndex(index, Count() + 1);
    m_memo->InsertLinesRaw(index, {ExpandTabs(text)});
    m_memo->NotifyChanged();
}

// Line feeds are dropped and each carriage return starts a new line, so "a\r\nb" adds "a" and "b",
// and empty text adds one empty line. The result is the index of the first added line.
int TKelMemoStrings::Add(const QString& text)
{
    QString clean = text;
    clean.remove(u'\n');
    const QStringList parts = clean.split(u'\r');
    const int first = Count();
    QStringList expanded;
    expanded.reserve(parts.size());
    for (const QString& part : parts)
        expanded.append(ExpandTabs(part));
    m_memo->InsertLinesRaw(first, expanded);
    m_memo->NotifyChanged();
    return first;
}

void TKelMemoStrings::Delete(int index)
{
    CheckIndex(index, Count());
    // Through the undoable DeleteLine: the caret goes to the line and back.
    const TMemoPos caret = m_memo->Caret();
    const int last = Count() - 1;
    m_memo->PlaceCaretRaw({0, index});
    m_memo->DeleteLine();
    // The caret returns to where it was. It moves one row up if a line above it went, goes to
    // column 0 if the last line went, and is kept within the remaining rows.
    TMemoPos after = caret;
    if (index < caret.row)
        --after.row;
    if (index == last)
        after.col = 0;
    after.row = std::clamp(after.row, 0, std::max(0, Count() - 1));
    m_memo->PlaceCaretRaw(after);
}

void TKelMemoStrings::Clear()
{
    m_memo->LoadLines({});
    m_memo->NotifyChanged();
}

void TKelMemoStrings::SetText(const QString& text)
{
    m_memo->SetText(text);
}

} // namespace velmora
