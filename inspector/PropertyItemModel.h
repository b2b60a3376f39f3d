#pragma once
// A Qt item model over a property list, so Qt views (and the inspector
// control) can show the same tree: column 0 the name, column 1 the value;
// children are the nodes' child lists. Editing column 1 goes through
// SetValue; a refused text leaves the value and keeps its message in
// LastError().
//
// The model walks the nodes as they are: after anything rebuilds the list
// (Update, SetInstance, SetRoot), call Reset().

#include "inspector/PropertyList.h"

#include <QAbstractItemModel>

namespace velmora {

class TPropertyItemModel : public QAbstractItemModel {
public:
    explicit TPropertyItemModel(TPropertyList* list, QObject* parent = nullptr);

    TPropertyList* List() const noexcept { return m_list.Get(); }
    // Tells the views the whole tree changed.
    void Reset();
    // The node of an index; nullptr for the invisible root.
    TProperty* Node(const QModelIndex& index) const;
    QModelIndex IndexOf(const TProperty* node, int column = 0) const;
    const QString& LastError() const noexcept { return m_lastError; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TPropertyList* ListOf(const QModelIndex& parent) const;
    // A written value can change its parents' texts (a set element rewrites
    // its set) and its children's: all of them are reported.
    void ReportValueChanged(const TProperty* node);
    void ReportChildren(const TProperty* node);

    TWeakRef<TPropertyList> m_list;
    QString m_lastError;
};

} // namespace velmora
