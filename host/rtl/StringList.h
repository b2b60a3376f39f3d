#pragma once
// String lists: TStrings, the abstract list of strings with an object per
// line and the text conversions (Text, CommaText, DelimitedText, Name=Value
// lines), and TStringList, the concrete list with sorting, duplicates
// handling and change notifications.

#include "host/rtl/Method.h"
#include "host/rtl/Persistent.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace velmora {

class TStream;

class TStrings : public TPersistent {
    VELMORA_CLASS(TStrings, TPersistent)

    TStrings();
    ~TStrings() override;

    // The primitives a concrete list provides.
    virtual int Count() const = 0;
    virtual QString Get(int index) const = 0;
    virtual void Put(int index, const QString& text);
    virtual TObject* GetObject(int index) const;
    virtual void PutObject(int index, TObject* object);
    virtual void Insert(int index, const QString& text) = 0;
    virtual void InsertObject(int index, const QString& text, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);

    QString Strings(int index) const { return Get(index); }
    void SetStrings(int index, const QString& text) { Put(index, text); }
    QString operator[](int index) const { return Get(index); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* object) { PutObject(index, object); }

    virtual int Add(const QString& text);
    virtual int AddObject(const QString& text, TObject* object);
    void Append(const QString& text) { Add(text); }
    void AddStrings(const TStrings& source);
    void AddStrings(const QStringList& lines);
    // Replaces the lines and objects with those of source.
    virtual void Assign(const TStrings& source);
    // Accepts any TStrings; other sources go through TPersistent's rules.
    void Assign(TPersistent* source) override;
    // Streams the lines as the list property "Strings".
    void DefineProperties(TFiler* filer) override;
    bool Equals(const TStrings& other) const;

    // Lines joined by CR LF, each line ending in one; setting splits on CR LF, LF or CR.
    QString Text() const;
    virtual void SetText(const QString& text);
    QStringList ToStringList() const;

    // Items separated by Delimiter; an item holding a blank, a control
    // character, the delimiter or the quote character is quoted with
    // QuoteChar, doubling inner quotes.
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    // DelimitedText with ',' and '"' whatever Delimiter and QuoteChar are.
    QString CommaText() const;
    void SetCommaText(const QString& text);
    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar delimiter) { m_delimiter = delimiter; }
    QChar QuoteChar() const { return m_quoteChar; }
    void SetQuoteChar(QChar quoteChar) { m_quoteChar = quoteChar; }
    // When true only the delimiter separates items; otherwise blanks do too.
    bool StrictDelimiter() const { return m_strictDelimiter; }
    void SetStrictDelimiter(bool strict) { m_strictDelimiter = strict; }

    // Name=Value lines.
    QChar NameValueSeparator() const { return m_nameValueSeparator; }
    void SetNameValueSeparator(QChar separator) { m_nameValueSeparator = separator; }
    QString Names(int index) const;
    QString Values(const QString& name) const;
    // An empty value deletes the line; a missing name adds one.
    void SetValues(const QString& name, const QString& value);
    QString ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const QString& value);

    virtual int IndexOf(const QString& text) const;
    int IndexOfName(const QString& name) const;
    int IndexOfObject(const TObject* object) const;

    // Batches of changes: notifications wait for the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    // Files and streams follow the text-file rules: a byte-order mark decides,
    // otherwise UTF-8 when valid, otherwise Windows-1252; saving writes UTF-8
    // with CR LF line ends and replaces a file atomically.
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

protected:
    // Called when the update count leaves or returns to zero.
    virtual void SetUpdateState(bool updating);
    // Line comparison used by IndexOf and Values; without regard to case here.
    virtual int CompareStrings(const QString& a, const QString& b) const;
    [[noreturn]] void IndexError(int index) const;
    void CheckIndex(int index, int count) const;

private:
    QChar m_delimiter = u',';
    QChar m_quoteChar = u'"';
    QChar m_nameValueSeparator = u'=';
    bool m_strictDelimiter = false;
    int m_updateCount = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
    VELMORA_CLASS(TStringList, TStrings)

    using TCompare = std::function<int(TStringList& list, int index1, int index2)>;

    TStringList();
    ~TStringList() override;

    int Count() const override { return int(m_items.size()); }
    QString Get(int index) const override;
    void Put(int index, const QString& text) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void Insert(int index, const QString& text) override;
    void InsertObject(int index, const QString& text, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;

    // On a sorted list Add finds the place and applies Duplicates.
    int AddObject(const QString& text, TObject* object) override;
    int IndexOf(const QString& text) const override;
    using TStrings::Assign;
    void Assign(const TStrings& source) override;

    // Binary search of a sorted list: true when found, index is the first
    // match or the place where text belongs.
    bool Find(const QString& text, int& index) const;
    void Sort();
    void CustomSort(const TCompare& compare);

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive);

    // Fired before and after each change, or once around a batch of changes.
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
    // Accessors for property descriptions (script libraries bind the events through them).
    TNotifyEvent GetOnChange() const { return OnChange; }
    void SetOnChange(TNotifyEvent event) { OnChange = std::move(event); }
    TNotifyEvent GetOnChanging() const { return OnChanging; }
    void SetOnChanging(TNotifyEvent event) { OnChanging = std::move(event); }

protected:
    void SetUpdateState(bool updating) override;
    int CompareStrings(const QString& a, const QString& b) const override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Item {
        QString text;
        TObject* object = nullptr;
    };
    void InsertItem(int index, const QString& text, TObject* object);
    void SortItems();

    std::vector<Item> m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    TDuplicates m_duplicates = dupIgnore;
};

} // namespace velmora
