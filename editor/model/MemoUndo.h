#pragma once
// The editor's undo records and their list. Every record holds the exact
// edits it made, each a replacement of a text range (removed text, inserted
// text, line breaks as "\n"), so undo and redo replay them with the raw text
// primitives and restore exactly what was there; the record classes keep
// their names and merge rules.

#include "host/rtl/Object.h"

#include <QString>
#include <deque>
#include <memory>
#include <vector>

namespace velmora {

class TKelMemoModel;

struct TMemoPos {
    int col = 0;
    int row = 0;
    friend bool operator==(const TMemoPos&, const TMemoPos&) = default;
    friend bool operator<(const TMemoPos& a, const TMemoPos& b)
    {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    }
};

// One replacement: at `at`, `removed` was replaced by `inserted`.
struct TMemoEdit {
    TMemoPos at;
    QString removed;
    QString inserted;
};

// Where a text starting at `at` ends.
TMemoPos TextEnd(TMemoPos at, const QString& text);

class TUndo : public TObject {
    VELMORA_CLASS(TUndo, TObject)

    TKelMemoModel* Memo = nullptr;
    int BeforeCol = 0, BeforeRow = 0;
    int AfterCol = 0, AfterRow = 0;
    QString Text;
    std::vector<TMemoEdit> Edits;

    TMemoPos Before() const { return {BeforeCol, BeforeRow}; }
    TMemoPos After() const { return {AfterCol, AfterRow}; }
    void SetBefore(TMemoPos p) { BeforeCol = p.col, BeforeRow = p.row; }
    void SetAfter(TMemoPos p) { AfterCol = p.col, AfterRow = p.row; }
    // Adds an edit, joined to the last one when it continues it.
    void AddEdit(TMemoEdit edit);

    // True when the newer record was absorbed.
    virtual bool Merge(TUndo* newer);
    virtual void UndoAction();
    virtual void RedoAction();
};

class TInsertCharUndo : public TUndo {
    VELMORA_CLASS(TInsertCharUndo, TUndo)
    bool Merge(TUndo* newer) override;
};

class TDeleteCharUndo : public TUndo {
    VELMORA_CLASS(TDeleteCharUndo, TUndo)
    bool Backward = false;
    bool Merge(TUndo* newer) override;
};

class TDeleteLineUndo : public TUndo {
    VELMORA_CLASS(TDeleteLineUndo, TUndo)
};

class TSelUndo : public TUndo {
    VELMORA_CLASS(TSelUndo, TUndo)
    int SelStartCol = 0, SelStartRow = 0, SelEndCol = 0, SelEndRow = 0;
};

class TDeleteBufUndo : public TSelUndo {
    VELMORA_CLASS(TDeleteBufUndo, TSelUndo)
    void UndoAction() override;
    void RedoAction() override;
};

class TPasteUndo : public TUndo {
    VELMORA_CLASS(TPasteUndo, TUndo)
};

class TCorrectUndo : public TUndo {
    VELMORA_CLASS(TCorrectUndo, TUndo)
};

// Records newest first (index 0); Position counts the records undone.
class TKelUndoList {
public:
    explicit TKelUndoList(TKelMemoModel* memo) : m_memo(memo) {}

    int Count() const { return int(m_records.size()); }
    TUndo* Items(int index) const { return m_records[size_t(index)].get(); }
    int Position() const { return m_position; }
    bool Performing() const { return m_performing; }
    int Limit() const { return m_limit; }
    void SetLimit(int limit) { m_limit = limit; }

    // Takes the record (merged, dropped while performing, or inserted).
    // Returns the record that now holds the change, nullptr when dropped.
    TUndo* Add(std::unique_ptr<TUndo> record);
    bool CanUndo() const { return m_position < Count(); }
    bool CanRedo() const { return m_position > 0; }
    void Undo();
    void Redo();
    void Clear();
    // The newest record when nothing is undone (for edits that belong to it).
    TUndo* Newest() const { return m_position == 0 && !m_records.empty() ? m_records.front().get() : nullptr; }

private:
    TKelMemoModel* m_memo;
    std::deque<std::unique_ptr<TUndo>> m_records;
    int m_position = 0;
    bool m_performing = false;
    int m_limit = 100;
};

} // namespace velmora
