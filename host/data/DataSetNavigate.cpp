// TDataSet: moving the cursor, bookmarks, Locate and Lookup.

#include "host/data/DataCompare.h"
#include "host/data/DataSet.h"
#include "host/data/Field.h"

#include <algorithm>

namespace velmora {

// Moves the dataset's cursor over m_view, the ordered list of visible rows, and finds rows by
// bookmark or by key values. A move that changes position follows one order: CheckBrowseMode,
// DoBeforeScroll, then the cursor and the m_bof/m_eof flags, a DataEvent, and DoAfterScroll. A
// bookmark is the decimal text of a row's id rather than its position, so finding it again is a
// linear scan of the view. Locate and Lookup share FindRow, which matches key values against each
// key field's slot in a row's values.
int TDataSet::RecNo() const
{
    // While inserting, the new row is not under the cursor, so the 1-based insert position is
    // reported instead.
    if (m_state == dsInsert)
        return m_insertIndex + 1;
    if (!Active() || m_view.empty())
        return 0;
    return m_cursor + 1;
}

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    m_cursor = 0;
    m_bof = true;
    // An empty view leaves the cursor at 0 with both BOF and EOF set.
    m_eof = m_view.empty();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    // max keeps the cursor at 0 instead of -1 when the view is empty.
    m_cursor = std::max(0, int(m_view.size()) - 1);
    m_eof = true;
    m_bof = m_view.empty();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    // A zero distance returns before any scroll event fires.
    if (distance == 0)
        return 0;
    DoBeforeScroll();
    int count = int(m_view.size());
    int target = m_cursor + distance;
    int moved = 0;
    if (count == 0) {
        m_bof = m_eof = true;
    } else if (target >= count) {
        // moved is the distance actually covered and is the return value: with 5 rows, cursor 3
        // and distance 4, target is 7, so moved is 1 and the cursor lands on row index 4.
        moved = count - 1 - m_cursor;
        m_cursor = count - 1;
        m_eof = true;
        // BOF keeps its old value only when nothing moved, that is when the cursor was already on
        // the last row.
        m_bof = m_bof && moved == 0;
    } else if (target < 0) {
        moved = -m_cursor;
        m_cursor = 0;
        m_bof = true;
        // Mirror of the end case: EOF keeps its old value only when the cursor was already on the
        // first row.
        m_eof = m_eof && moved == 0;
    } else {
        moved = distance;
        m_cursor = target;
        m_bof = m_eof = false;
    }
    // deDataSetScroll fires only when the row changed, but DoAfterScroll runs either way.
    if (moved != 0)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    if (m_view.empty())
        return;
    // Out-of-range numbers are clamped: with 3 rows, SetRecNo(10) goes to the third row and
    // SetRecNo(0) to the first.
    int target = std::clamp(recNo - 1, 0, int(m_view.size()) - 1);
    if (target == m_cursor)
        return;
    DoBeforeScroll();
    m_cursor = target;
    m_bof = m_eof = false;
    DataEvent(deDataSetScroll);
    DoAfterScroll();
}

// ---- bookmarks ----

TBookmark TDataSet::Bookmark() const
{
    if (!Active() || m_view.empty())
        return {};
    return QString::number(m_view[size_t(m_cursor)]->id);
}

int TDataSet::ViewIndexOfId(int64_t id) const
{
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m_view[i]->id == id)
            return int(i);
    return -1;
}

namespace {
int64_t BookmarkId(const TBookmark& bookmark)
{
    bool ok = false;
    int64_t id = bookmark.toLongLong(&ok);
    // Text that is not a number maps to -1.
    return ok ? id : -1;
}
} // namespace

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    return Active() && ViewIndexOfId(BookmarkId(bookmark)) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    CheckActive();
    int index = ViewIndexOfId(BookmarkId(bookmark));
    // A bookmark whose row is no longer in the view is reported through DatabaseError with
    // RecordNotFound.
    if (index < 0)
        DatabaseError(dbtext::RecordNotFound, this);
    CheckBrowseMode();
    DoBeforeScroll();
    m_cursor = index;
    m_bof = m_eof = false;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    // Empty bookmarks equal each other and sort before any non-empty one.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? -1 : 1);
    int x = ViewIndexOfId(BookmarkId(a)), y = ViewIndexOfId(BookmarkId(b));
    // Bookmarks compare by their rows' current view positions; a bookmark whose row is gone gets
    // index -1 and so sorts before every row still present.
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- Locate and Lookup ----

namespace {

std::vector<Variant> KeyList(const Variant& keyValues, size_t fieldCount)
{
    // Accepts either one scalar key or a one-dimensional variant array; the count must equal the
    // number of key fields, so "Name;City" with a single scalar throws EVariantBadIndexError.
    const Variant& keys = keyValues.DerefAll();
    std::vector<Variant> list;
    if (keys.IsArray()) {
        for (int i = keys.ArrayLowBound(1); i <= keys.ArrayHighBound(1); ++i)
            list.push_back(keys.ArrayGet({i}));
    } else {
        list.push_back(keys);
    }
    if (list.size() != fieldCount)
        throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
    return list;
}

bool KeyMatches(const Variant& stored, const Variant& key, TLocateOptions options)
{
    bool caseless = options.Contains(loCaseInsensitive);
    // Partial matching applies only when the key is text; other keys fall through to an exact
    // comparison.
    if (options.Contains(loPartialKey) && key.DerefAll().IsText())
        return DataTextStartsWith(stored, key.DerefAll().RawText(), caseless);
    auto c = CompareDataValues(stored, key, caseless);
    // An empty result means the two values cannot be compared, which counts as no match.
    return c && *c == 0;
}

} // namespace

int TDataSet::FindRow(const std::vector<const TField*>& fields, const std::vector<Variant>& keys,
                      TLocateOptions options) const
{
    for (size_t i = 0; i < m_view.size(); ++i) {
        const auto& values = m_view[i]->values;
        bool all = true;
        for (size_t k = 0; k < fields.size() && all; ++k) {
            int slot = fields[k]->Slot();
            // A key field with a negative slot never matches, so every row is rejected for it.
            all = slot >= 0 && KeyMatches(values[size_t(slot)], keys[k], options);
        }
        // The first matching row in view order wins.
        if (all)
            return int(i);
    }
    return -1;
}

bool TDataSet::Locate(const QString& keyFields, const Variant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    std::vector<const TField*> fields = FieldList(keyFields);
    int index = FindRow(fields, KeyList(keyValues, fields.size()), options);
    // With no match the cursor stays where it was and no scroll events fire.
    if (index < 0)
        return false;
    DoBeforeScroll();
    m_cursor = index;
    m_bof = m_eof = false;
    DataEvent(deDataSetChange);
    DoAfterScroll();
    return true;
}

Variant TDataSet::Lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields)
{
    CheckActive();
    std::vector<const TField*> fields = FieldList(keyFields);
    // Empty options make Lookup match exactly, with no case folding or partial keys; the cursor
    // never moves.
    int index = FindRow(fields, KeyList(keyValues, fields.size()), {});
    if (index < 0)
        return Variant::Null();
    std::vector<const TField*> results = FieldList(resultFields);
    const auto& values = m_view[size_t(index)]->values;
    auto valueOf = [&](const TField* f) { return f->Slot() >= 0 ? values[size_t(f->Slot())] : Variant::Null(); };
    // One result field yields its value directly; several yield a variant array in the order
    // resultFields lists them.
    if (results.size() == 1)
        return valueOf(results.front());
    std::vector<Variant> list;
    for (const TField* f : results)
        list.push_back(valueOf(f));
    return Variant::ArrayOf(list);
}

} // namespace velmora
