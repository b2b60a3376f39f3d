#pragma once
// The columns of a TDBGrid: which field each shows, its title, width and
// whether it may be edited. Without columns the grid shows every visible field.

#include "host/rtl/Collection.h"

#include <functional>
#include <memory>

namespace velmora {

class TField;
class TDBGrid;

class TColumnTitle : public TPersistent {
    VELMORA_CLASS(TColumnTitle, TPersistent)
    TColumnTitle() = default;
    static void Publish();
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    std::function<void()> OnChanged;

private:
    QString m_caption;
};

class TColumn : public TCollectionItem {
    VELMORA_CLASS(TColumn, TCollectionItem)

    explicit TColumn(TCollection* collection);
    ~TColumn() override;
    static void Publish();

    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    TColumnTitle* Title() const { return m_title.get(); }
    void SetTitle(TColumnTitle* title);
    // Pixels; 0 uses the grid's default width.
    int Width() const { return m_width; }
    void SetWidth(int width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    QString DisplayName() const override;

private:
    QString m_fieldName;
    std::unique_ptr<TColumnTitle> m_title;
    int m_width = 0;
    bool m_visible = true;
    bool m_readOnly = false;
};

class TDBGridColumns : public TOwnedCollection {
    VELMORA_CLASS(TDBGridColumns, TOwnedCollection)

    explicit TDBGridColumns(TDBGrid* grid);
    TColumn* Items(int index) const { return static_cast<TColumn*>(TCollection::Items(index)); }
    TColumn* AddColumn() { return static_cast<TColumn*>(Add()); }
    // False for a column whose constructor is still running.
    bool IsReady(int index) const { return Items(index) != m_constructing; }
    // Called by a column once it is fully built.
    void ColumnReady(TColumn* column);

protected:
    void Update(TCollectionItem* item) override;
    void Notify(TCollectionItem* item, TCollectionNotification action) override;

private:
    TDBGrid* m_grid;
    // A new column is announced while its constructor runs: it is left out until ready.
    const TCollectionItem* m_constructing = nullptr;
};

} // namespace velmora
