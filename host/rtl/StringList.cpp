/*
 * Implements TStrings, whose editing, text, delimited-text, name=value and search routines are
 * written over Count, Get, Insert, Delete and the object accessors. TStringList supplies these
 * from a vector of text/object pairs and adds sorting, duplicate handling and change events.
 * Batched edits run between BeginUpdate and EndUpdate: the outermost pair calls SetUpdateState,
 * while Changing and Changed fire per-edit events only outside a batch. A sorted list keeps its
 * items ordered by CompareStrings and refuses InsertObject, Put and Move.
 */
#include "host/rtl/StringList.h"

#include "host/rtl/ComponentFiler.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Stream.h"
#include "host/rtl/StrUtils.h"
#include "host/rtl/TextFile.h"

#include <QFile>
#include <algorithm>

namespace velmora {

namespace {

const QString kSortedListError = QStringLiteral("Operation not allowed on sorted list");

// Anything up to U+0020 is blank, control characters included.
bool IsBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// Splits text at CR LF, LF or CR; a final line end does not start another line.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    const qsizetype length = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < length && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < length)
        lines.append(text.mid(start));
    return lines;
}

} // namespace

VELMORA_IMPLEMENT_CLASS(TStrings)
VELMORA_IMPLEMENT_CLASS(TStringList)

// ---- TStrings ----

TStrings::TStrings() = default;
TStrings::~TStrings() = default;

void TStrings::IndexError(int index) const
{
    // Always throws, which CheckIndex relies on to stop the caller.
    throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStrings::CheckIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        IndexError(index);
}

void TStrings::Put(int index, const QString& text)
{
    // The base Put replaces a line by deleting it and reinserting the new text with the object
    // read beforehand, all in one update batch.
    CheckIndex(index, Count());
    TObject* object = GetObject(index);
    BeginUpdate();
    Delete(index);
    InsertObject(index, text, object);
    EndUpdate();
}

TObject* TStrings::GetObject(int index) const
{
    // The base class stores no objects: the index is checked and nil returned, and the base
    // PutObject checks the index and drops the object.
    CheckIndex(index, Count());
    return nullptr;
}

void TStrings::PutObject(int index, TObject*)
{
    CheckIndex(index, Count());
}

void TStrings::InsertObject(int index, const QString& text, TObject* object)
{
    // The text goes in first so that PutObject addresses the new line.
    Insert(index, text);
    PutObject(index, object);
}

void TStrings::Exchange(int index1, int index2)
{
    CheckIndex(index1, Count());
    CheckIndex(index2, Count());
    BeginUpdate();
    // The first line's text and object are read before Put overwrites them, then each side gets
    // the other's pair.
    const QString text1 = Get(index1);
    TObject* object1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, text1);
    PutObject(index2, object1);
    EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    CheckIndex(curIndex, Count());
    CheckIndex(newIndex, Count());
    BeginUpdate();
    const QString text = Get(curIndex);
    TObject* object = GetObject(curIndex);
    // Both indices are checked before the removal; the line is then reinserted at newIndex, so
    // moving 0 to 2 in a, b, c gives b, c, a.
    Delete(curIndex);
    InsertObject(newIndex, text, object);
    EndUpdate();
}

int TStrings::Add(const QString& text)
{
    return AddObject(text, nullptr);
}

int TStrings::AddObject(const QString& text, TObject* object)
{
    // The base appends at Count(); TStringList overrides this to place lines in sorted order.
    const int index = Count();
    InsertObject(index, text, object);
    return index;
}

void TStrings::AddStrings(const TStrings& source)
{
    const int count = source.Count(); // fixed first, so adding a list to itself ends
    BeginUpdate();
    for (int i = 0; i < count; ++i)
        AddObject(source.Get(i), source.GetObject(i));
    EndUpdate();
}

void TStrings::AddStrings(const QStringList& lines)
{
    BeginUpdate();
    for (const QString& line : lines)
        Add(line);
    EndUpdate();
}

void TStrings::Assign(const TStrings& source)
{
    // Assigning a list to itself does nothing, which also stops Clear from emptying the source
    // before it is read.
    if (&source == this)
        return;
    BeginUpdate();
    Clear();
    // The delimiter, quote, separator and strict settings are copied along with the lines.
    m_delimiter = source.m_delimiter;
    m_quoteChar = source.m_quoteChar;
    m_nameValueSeparator = source.m_nameValueSeparator;
    m_strictDelimiter = source.m_strictDelimiter;
    AddStrings(source);
    EndUpdate();
}

void TStrings::Assign(TPersistent* source)
{
    // A source that is not a TStrings goes to TPersistent's Assign.
    if (auto* strings = dynamic_cast<TStrings*>(source)) {
        Assign(*strings);
        return;
    }
    TPersistent::Assign(source);
}

void TStrings::DefineProperties(TFiler* filer)
{
    DefineStringsProperty(*this, filer);
}

bool TStrings::Equals(const TStrings& other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i))
            return false;
    return true;
}

QString TStrings::Text() const
{
    QString text;
    for (int i = 0; i < Count(); ++i) {
        text += Get(i);
        // Every line, the last included, ends with CR LF, so an empty list gives "" and a single
        // empty line gives "\r\n".
        text += QLatin1String("\r\n");
    }
    return text;
}

void TStrings::SetText(const QString& text)
{
    BeginUpdate();
    Clear();
    // SplitLines starts no line after the final CR LF, so the output of Text reads back as the
    // same lines.
    AddStrings(SplitLines(text));
    EndUpdate();
}

QStringList TStrings::ToStringList() const
{
    QStringList lines;
    lines.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        lines.append(Get(i));
    return lines;
}

QString TStrings::DelimitedText() const
{
    // A single empty line is written as two quote characters so that it differs from an empty
    // list, which gives "".
    if (Count() == 1 && Get(0).isEmpty())
        return QString(2, m_quoteChar);
    QString text;
    for (int i = 0; i < Count(); ++i) {
        const QString item = Get(i);
        // An item is quoted when it holds the quote, the delimiter, a NUL or, unless
        // StrictDelimiter is set, any blank: with ',' and '"', a b becomes "a b".
        const bool needsQuotes = std::any_of(item.begin(), item.end(), [this](QChar c) {
            return c == m_quoteChar || c == m_delimiter || c.unicode() == 0 || (!m_strictDelimiter && IsBlank(c));
        });
        if (i > 0)
            text += m_delimiter;
        text += needsQuotes ? AnsiQuotedStr(item, m_quoteChar) : item;
    }
    return text;
}

void TStrings::SetDelimitedText(const QString& text)
{
    // Without StrictDelimiter, blanks split items as well as the delimiter and are skipped around
    // them, so a b,c gives a, b and c; with it, only the delimiter splits and blanks stay inside
    // items.
    BeginUpdate();
    Clear();
    const qsizetype length = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < length && IsBlank(text[i]) && !(m_strictDelimiter && text[i] == m_delimiter))
            ++i;
    };
    if (!m_strictDelimiter)
        skipBlanks();
    while (i < length) {
        QString item;
        if (text[i] == m_quoteChar) {
            // A quoted item; a doubled quote stands for one, a missing closing quote ends at the text's end.
            ++i;
            while (i < length) {
                if (text[i] == m_quoteChar) {
                    if (i + 1 < length && text[i + 1] == m_quoteChar) {
                        item += m_quoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Characters glued to the closing quote belong to the same item.
            while (i < length && text[i] != m_delimiter && (m_strictDelimiter || !IsBlank(text[i])))
                item += text[i++];
        } else {
            const qsizetype start = i;
            while (i < length && text[i] != m_delimiter && (m_strictDelimiter || !IsBlank(text[i])))
                ++i;
            item = text.mid(start, i - start);
        }
        Add(item);
        if (!m_strictDelimiter)
            skipBlanks();
        // One delimiter is consumed per item, so a,,b yields an empty item between a and b.
        if (i < length && text[i] == m_delimiter) {
            ++i;
            if (i == length)
                Add(QString()); // a trailing delimiter ends with an empty item
            if (!m_strictDelimiter)
                skipBlanks();
        }
    }
    EndUpdate();
}

QString TStrings::CommaText() const
{
    // Swaps ',', '"' and non-strict parsing into this object for the call to DelimitedText, then
    // restores the caller's settings.
    auto* self = const_cast<TStrings*>(this);
    const QChar delimiter = m_delimiter, quote = m_quoteChar;
    const bool strict = m_strictDelimiter;
    self->m_delimiter = u',';
    self->m_quoteChar = u'"';
    self->m_strictDelimiter = false;
    const QString text = DelimitedText();
    self->m_delimiter = delimiter;
    self->m_quoteChar = quote;
    self->m_strictDelimiter = strict;
    return text;
}

void TStrings::SetCommaText(const QString& text)
{
    const QChar delimiter = m_delimiter, quote = m_quoteChar;
    const bool strict = m_strictDelimiter;
    m_delimiter = u',';
    m_quoteChar = u'"';
    m_strictDelimiter = false;
    // The settings are restored on both the normal and the exceptional path, so a failing parse
    // still leaves the caller's delimiter settings.
    try {
        SetDelimitedText(text);
    } catch (...) {
        m_delimiter = delimiter, m_quoteChar = quote, m_strictDelimiter = strict;
        throw;
    }
    m_delimiter = delimiter, m_quoteChar = quote, m_strictDelimiter = strict;
}

QString TStrings::Names(int index) const
{
    const QString line = Get(index);
    // Splits at the first separator: with '=', a=b=c has the name a and the value b=c, and a line
    // without a separator has an empty name and value.
    const qsizetype at = line.indexOf(m_nameValueSeparator);
    return at < 0 ? QString() : line.left(at);
}

QString TStrings::ValueFromIndex(int index) const
{
    const QString line = Get(index);
    const qsizetype at = line.indexOf(m_nameValueSeparator);
    return at < 0 ? QString() : line.mid(at + 1);
}

void TStrings::SetValueFromIndex(int index, const QString& value)
{
    // An empty value deletes the whole line instead of leaving name= behind.
    if (value.isEmpty()) {
        Delete(index);
        return;
    }
    Put(index, Names(index) + m_nameValueSeparator + value);
}

QString TStrings::Values(const QString& name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? QString() : ValueFromIndex(index);
}

void TStrings::SetValues(const QString& name, const QString& value)
{
    // An empty value removes the named line if one exists; otherwise the line is replaced in place
    // or appended.
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const QString line = name + m_nameValueSeparator + value;
    if (index >= 0)
        Put(index, line);
    else
        Add(line);
}

int TStrings::IndexOf(const QString& text) const
{
    // Matches through CompareStrings, which ignores case in the base class and follows
    // CaseSensitive in TStringList.
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), text) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString line = Get(i);
        const qsizetype at = line.indexOf(m_nameValueSeparator);
        if (at >= 0 && CompareStrings(line.left(at), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

void TStrings::BeginUpdate()
{
    // Calls are counted, so only the outermost BeginUpdate and its matching EndUpdate reach
    // SetUpdateState; an unmatched EndUpdate is ignored.
    if (m_updateCount == 0)
        SetUpdateState(true);
    ++m_updateCount;
}

void TStrings::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const QString& a, const QString& b) const
{
    return a.compare(b, Qt::CaseInsensitive);
}

void TStrings::LoadFromFile(const QString& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TStrings::SaveToFile(const QString& fileName) const
{
    WriteTextFile(fileName, Text());
}

void TStrings::LoadFromStream(TStream& stream)
{
    // The whole remainder of the stream is decoded by DecodeText and split into lines, replacing
    // the current contents.
    SetText(DecodeText(stream.ReadAll()));
}

void TStrings::SaveToStream(TStream& stream) const
{
    // Writes Text as UTF-8 at the stream's position, with CR LF after every line.
    stream.WriteBytes(Text().toUtf8());
}

// ---- TStringList ----

TStringList::TStringList() = default;
TStringList::~TStringList() = default;

QString TStringList::Get(int index) const
{
    CheckIndex(index, Count());
    return m_items[size_t(index)].text;
}

void TStringList::Put(int index, const QString& text)
{
    // Positional replacement is refused on a sorted list because it could break the order Find
    // depends on.
    if (m_sorted)
        throw EStringListError(kSortedListError);
    CheckIndex(index, Count());
    Changing();
    m_items[size_t(index)].text = text;
    Changed();
}

TObject* TStringList::GetObject(int index) const
{
    CheckIndex(index, Count());
    return m_items[size_t(index)].object;
}

void TStringList::PutObject(int index, TObject* object)
{
    CheckIndex(index, Count());
    Changing();
    m_items[size_t(index)].object = object;
    Changed();
}

void TStringList::Insert(int index, const QString& text)
{
    InsertObject(index, text, nullptr);
}

void TStringList::InsertObject(int index, const QString& text, TObject* object)
{
    if (m_sorted)
        throw EStringListError(kSortedListError);
    // index may equal Count() to append; InsertItem itself does no checks, which lets AddObject
    // insert at a sorted position.
    if (index < 0 || index > Count())
        IndexError(index);
    InsertItem(index, text, object);
}

void TStringList::InsertItem(int index, const QString& text, TObject* object)
{
    Changing();
    m_items.insert(m_items.begin() + index, Item{text, object});
    Changed();
}

void TStringList::Delete(int index)
{
    CheckIndex(index, Count());
    Changing();
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    // Clearing an empty list fires no events.
    if (m_items.empty())
        return;
    Changing();
    m_items.clear();
    Changed();
}

void TStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1, Count());
    CheckIndex(index2, Count());
    // Swaps both pairs in one step with a single change notification, instead of the base class's
    // sequence of Puts.
    Changing();
    std::swap(m_items[size_t(index1)], m_items[size_t(index2)]);
    Changed();
}

void TStringList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    if (m_sorted)
        throw EStringListError(kSortedListError);
    CheckIndex(curIndex, Count());
    CheckIndex(newIndex, Count());
    Changing();
    // The item is taken out first, so newIndex counts positions in the list after the removal.
    Item item = std::move(m_items[size_t(curIndex)]);
    m_items.erase(m_items.begin() + curIndex);
    m_items.insert(m_items.begin() + newIndex, std::move(item));
    Changed();
}

int TStringList::AddObject(const QString& text, TObject* object)
{
    int index = Count();
    // On a sorted list, Find returns the lower-bound position, so a new line lands in order and
    // with dupAccept a duplicate goes before its equals; an unsorted list appends.
    if (m_sorted) {
        if (Find(text, index)) {
            switch (m_duplicates) {
            case dupIgnore: return index;
            case dupError: throw EStringListError(QStringLiteral("String list does not allow duplicates"));
            case dupAccept: break;
            }
        }
    }
    InsertItem(index, text, object);
    return index;
}

int TStringList::IndexOf(const QString& text) const
{
    // A sorted list uses Find's binary search; otherwise the scan is linear.
    if (!m_sorted)
        return TStrings::IndexOf(text);
    int index = -1;
    return Find(text, index) ? index : -1;
}

void TStringList::Assign(const TStrings& source)
{
    if (&source == this)
        return;
    // Wraps the base Assign in its own batch; the nested batch inside it adds no further events.
    BeginUpdate();
    TStrings::Assign(source);
    EndUpdate();
}

bool TStringList::Find(const QString& text, int& index) const
{
    // Lower bound: the first line not ordered before text.
    int low = 0, high = Count();
    // Over a, c, e, searching b ends with index 1 and false, while searching c gives 1 and true;
    // index is always where text would be inserted.
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (CompareStrings(m_items[size_t(mid)].text, text) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    index = low;
    return low < Count() && CompareStrings(m_items[size_t(low)].text, text) == 0;
}

void TStringList::SortItems()
{
    // The sort is stable, so lines that compare equal keep their relative order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
}

void TStringList::Sort()
{
    if (m_items.size() < 2)
        return;
    Changing();
    SortItems();
    Changed();
}

void TStringList::CustomSort(const TCompare& compare)
{
    // A null comparer or fewer than two items leaves the list untouched and fires no events.
    if (m_items.size() < 2 || !compare)
        return;
    Changing();
    // The comparer reads the list by index, so sort an index order and apply it.
    std::vector<int> order(m_items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // The comparer reads the list in its unsorted state throughout, because m_items is rebuilt
    // only after the indices are sorted.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    for (const int i : order)
        sorted.push_back(m_items[size_t(i)]);
    m_items = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    // The list is sorted before the flag is set; turning sorting off keeps the current order.
    if (sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    m_caseSensitive = caseSensitive;
    // A sorted list is re-sorted under the new comparison so that Find's binary search stays
    // valid.
    if (m_sorted)
        Sort();
}

int TStringList::CompareStrings(const QString& a, const QString& b) const
{
    return a.compare(b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::SetUpdateState(bool updating)
{
    // BeginUpdate calls this before raising its count and EndUpdate after lowering it to 0, so a
    // batch is bracketed by one Changing and one Changed.
    if (updating)
        Changing();
    else
        Changed();
}

void TStringList::Changing()
{
    // Inside a batch, per-edit events are held back; the events receive the list itself.
    if (UpdateCount() == 0)
        OnChanging(this);
}

void TStringList::Changed()
{
    if (UpdateCount() == 0)
        OnChange(this);
}

} // namespace velmora
