#pragma once
// Comment definitions of the syntax parser. The matcher skips a comment after
// every consumed character, so a comment may stand anywhere, even inside a word.

#include <QString>

#include <deque>

namespace velmora {

class TSyntaxComment {
public:
    TSyntaxComment(QString open, QString close) : Open(std::move(open)), Close(std::move(close)) {}

    // The text that starts the comment; an empty text never starts one.
    QString Open;
    // The text that ends it; the first occurrence ends the comment (no nesting).
    QString Close;
    // Characters one of which must precede the opening text; empty means
    // that the comment may start anywhere. A comment at the start of the
    // input always qualifies.
    QString PrecededBy;
};

class TSyntaxComments {
public:
    int Count() const { return int(m_items.size()); }
    // The index must be in range; raises EListError otherwise.
    TSyntaxComment& Items(int index);
    const TSyntaxComment& Items(int index) const;
    TSyntaxComment& operator[](int index) { return Items(index); }
    const TSyntaxComment& operator[](int index) const { return Items(index); }

    // Appends a definition; the reference stays valid until a definition is
    // deleted or the list is cleared.
    TSyntaxComment& Add(const QString& open, const QString& close);
    void Delete(int index);
    void Clear() { m_items.clear(); }

private:
    std::deque<TSyntaxComment> m_items;
};

} // namespace velmora
