// Undo records and the undo list; see MemoUndo.h.
#include "editor/model/MemoUndo.h"

#include "editor/model/MemoModel.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TUndo)
VELMORA_IMPLEMENT_CLASS(TInsertCharUndo)
VELMORA_IMPLEMENT_CLASS(TDeleteCharUndo)
VELMORA_IMPLEMENT_CLASS(TDeleteLineUndo)
VELMORA_IMPLEMENT_CLASS(TSelUndo)
VELMORA_IMPLEMENT_CLASS(TDeleteBufUndo)
VELMORA_IMPLEMENT_CLASS(TPasteUndo)
VELMORA_IMPLEMENT_CLASS(TCorrectUndo)

void TUndo::AddEdit(TMemoEdit edit)
{
    // An edit that neither removes nor inserts text changes nothing, so it is dropped instead of
    // being stored.
    if (edit.removed.isEmpty() && edit.inserted.isEmpty())
        return;
    if (!Edits.empty()) {
        TMemoEdit& last = Edits.back();
        // Typing on: the edit starts where the last one's insertion ends.
        if (edit.at == TextEnd(last.at, last.inserted) && !last.inserted.isEmpty()) {
            // This is continued typing. If the last edit inserted "ab" at {0,0}, its insertion
            // ends at {2,0}, so an edit at {2,0} that inserts "c" becomes one edit inserting
            // "abc". The removed texts are joined in the same order, so text replaced by overwrite
            // typing comes back whole.
            last.removed += edit.removed;
            last.inserted += edit.inserted;
            return;
        }
        // Only two pure deletions, where neither edit inserted anything, are joined by position.
        if (last.inserted.isEmpty() && edit.inserted.isEmpty()) {
            // Delete pressed again at the same place.
            if (edit.at == last.at) {
                last.removed += edit.removed;
                return;
            }
            // Backspace again: the removed text ends where the last began.
            if (TextEnd(edit.at, edit.removed) == last.at) {
                // This is repeated Backspace. If the last edit removed "c" at {2,0} and the new
                // one removes "b" at {1,0}, then "b" ends at {2,0}. The joined edit starts at
                // {1,0} and removes "bc".
                last.at = edit.at;
                last.removed = edit.removed + last.removed;
                return;
            }
        }
    }
    // An edit that does not continue the last one is kept as a separate step, after the earlier
    // ones, so undo can replay the steps backwards.
    Edits.push_back(std::move(edit));
}

bool TUndo::Merge(TUndo*)
{
    // A base record never absorbs a newer one, so Add keeps the newer record as a separate entry.
    return false;
}

void TUndo::UndoAction()
{
    // Undo walks the edits newest first, putting `removed` back where `inserted` now stands. Each
    // earlier edit's position then holds again by the time it is reached.
    for (auto it = Edits.rbegin(); it != Edits.rend(); ++it)
        Memo->ReplaceRaw(it->at, it->inserted, it->removed);
}

void TUndo::RedoAction()
{
    // Redo replays the edits in their recorded order, which is the order they were first made.
    for (const TMemoEdit& edit : Edits)
        Memo->ReplaceRaw(edit.at, edit.removed, edit.inserted);
}

namespace {
void TakeEdits(TUndo& into, TUndo& from)
{
    // Each edit goes through AddEdit, so the first one moved may join the receiving record's last
    // edit. The source record is left with no edits.
    for (TMemoEdit& edit : from.Edits)
        into.AddEdit(std::move(edit));
    from.Edits.clear();
}
} // namespace

bool TInsertCharUndo::Merge(TUndo* newer)
{
    // This merges only with a record of exactly this class (ClassType, not a cast) whose starting
    // caret is where this record left the caret, meaning typing went on without a jump.
    if (newer->ClassType() != TInsertCharUndo::StaticClass() || !(newer->Before() == After()))
        return false;
    TakeEdits(*this, *newer);
    Text += newer->Text;
    // After a merge, the end caret is the newer record's and the start caret stays this record's,
    // so one undo returns the caret to before the first keystroke.
    SetAfter(newer->After());
    return true;
}

bool TDeleteCharUndo::Merge(TUndo* newer)
{
    auto* other = dynamic_cast<TDeleteCharUndo*>(newer);
    // Delete and Backspace runs never join each other, and a run joins only if the newer record
    // starts at this record's end caret.
    if (!other || other->Backward != Backward || !(other->Before() == After()))
        return false;
    TakeEdits(*this, *other);
    // Text is the removed text as it stood: Backspace removed it right to left.
    Text = Backward ? other->Text + Text : Text + other->Text;
    SetAfter(other->After());
    return true;
}

void TDeleteBufUndo::UndoAction()
{
    TUndo::UndoAction();
    // The stored selection is set again after the text is restored. Undo in the list skips
    // ClearSelection for this class, so the selection survives.
    Memo->SetSelection({SelStartCol, SelStartRow}, {SelEndCol, SelEndRow});
}

void TDeleteBufUndo::RedoAction()
{
    TUndo::RedoAction();
    // Redo leaves an empty selection at the stored start position.
    Memo->SetSelection({SelStartCol, SelStartRow}, {SelStartCol, SelStartRow});
}

// ---- the list ----

TUndo* TKelUndoList::Add(std::unique_ptr<TUndo> record)
{
    // Records offered while Undo or Redo is replaying are refused with nullptr, so replaying never
    // adds to the list.
    if (m_performing)
        return nullptr;
    // Undone records go before anything new is kept or merged.
    while (m_position > 0) {
        // Undone records sit at the front. Dropping them ends the redo history. With position 2,
        // the two newest records are popped before the new one is merged or kept.
        m_records.pop_front();
        --m_position;
    }
    // On a merge, the incoming record is destroyed when `record` goes out of scope, and the front
    // record holds its change.
    if (!m_records.empty() && m_records.front()->Merge(record.get()))
        return m_records.front().get();
    record->Memo = m_memo;
    m_records.push_front(std::move(record));
    // Once the list is over the limit, the oldest records are dropped from the back.
    while (int(m_records.size()) > m_limit)
        m_records.pop_back();
    return m_records.front().get();
}

void TKelUndoList::Undo()
{
    if (!CanUndo())
        return;
    m_performing = true;
    // Records below m_position have been undone, so index m_position is the newest record still in
    // effect.
    TUndo* record = m_records[size_t(m_position)].get();
    // The caret is placed at the record's end before replay and at its start afterwards, leaving
    // the caret where the change began.
    m_memo->PlaceCaretRaw(record->After());
    record->UndoAction();
    m_memo->PlaceCaretRaw(record->Before());
    // TDeleteBufUndo has just set its own selection in UndoAction, so only other records clear it.
    if (!dynamic_cast<TDeleteBufUndo*>(record))
        m_memo->ClearSelection();
    ++m_position;
    // Performing is cleared before NotifyUndo, so listeners that add records during notification
    // are not refused.
    m_performing = false;
    m_memo->NotifyUndo();
}

void TKelUndoList::Redo()
{
    if (!CanRedo())
        return;
    m_performing = true;
    // Position is decremented first, because index m_position - 1 is the most recently undone
    // record.
    --m_position;
    TUndo* record = m_records[size_t(m_position)].get();
    m_memo->PlaceCaretRaw(record->Before());
    record->RedoAction();
    m_memo->PlaceCaretRaw(record->After());
    m_memo->ClearSelection();
    m_performing = false;
    m_memo->NotifyUndo();
}

void TKelUndoList::Clear()
{
    // Both undo and redo history are dropped. No notification is sent from here.
    m_records.clear();
    m_position = 0;
}

} // namespace velmora
