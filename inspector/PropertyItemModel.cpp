/*
 * Adapts a property list to Qt's item model: each index carries its TProperty as the internal
 * pointer, and rows come from the node's owner list. Only the name column has children. A parent
 * index is found by searching the parent's owner list for its row. A successful edit reports the
 * node, its ancestors and all its descendants as changed, while a refused one keeps the message
 * for LastError.
 */
#include "inspector/PropertyItemModel.h"

namespace velmora {

namespace {
constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;

// Linear search of the owner list; -1 when the node has no list or is not in it, which IndexOf
// turns into an invalid index.
int RowOf(const TProperty* node)
{
    const TPropertyList* owner = node->OwnerList();
    for (int row = 0; owner && row < owner->Count(); ++row) {
        if (owner->Items(row) == node)
            return row;
    }
    return -1;
}
} // namespace

TPropertyItemModel::TPropertyItemModel(TPropertyList* list, QObject* parent) : QAbstractItemModel(parent), m_list(list)
{
}

void TPropertyItemModel::Reset()
{
    beginResetModel();
    endResetModel();
}

TProperty* TPropertyItemModel::Node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TProperty*>(index.internalPointer()) : nullptr;
}

TPropertyList* TPropertyItemModel::ListOf(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return List();
    // Children hang only off column 0, so a value-column index reports no rows, as Qt tree views
    // expect.
    return parent.column() == kNameColumn ? Node(parent)->Children() : nullptr;
}

QModelIndex TPropertyItemModel::IndexOf(const TProperty* node, int column) const
{
    const int row = node ? RowOf(node) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, column, const_cast<TProperty*>(node));
}

QModelIndex TPropertyItemModel::index(int row, int column, const QModelIndex& parent) const
{
    const TPropertyList* list = ListOf(parent);
    TProperty* node = list ? list->Items(row) : nullptr;
    if (!node || column < 0 || column > kValueColumn)
        return {};
    return createIndex(row, column, node);
}

QModelIndex TPropertyItemModel::parent(const QModelIndex& index) const
{
    const TProperty* node = Node(index);
    // When Parent gives nullptr, IndexOf returns the invalid index of the invisible root.
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TPropertyItemModel::rowCount(const QModelIndex& parent) const
{
    const TPropertyList* list = ListOf(parent);
    return list ? list->Count() : 0;
}

int TPropertyItemModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant TPropertyItemModel::data(const QModelIndex& index, int role) const
{
    TProperty* node = Node(index);
    if (!node || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == kNameColumn)
        return node->Name();
    // Editing starts from GetValue's raw text, while the view shows GetDisplayValue, which differs
    // for object properties such as "(None)" for an empty picture.
    return role == Qt::EditRole ? node->GetValue() : node->GetDisplayValue();
}

bool TPropertyItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TProperty* node = Node(index);
    if (!node || index.column() != kValueColumn || role != Qt::EditRole)
        return false;
    // A refused text raises EPropertyException from SetValue; the node keeps its value and the
    // message is stored for the caller to show.
    try {
        node->SetValue(value.toString());
    } catch (const EPropertyException& error) {
        m_lastError = error.Message();
        return false;
    }
    // Cleared on success so a stale message does not outlive a later successful edit.
    m_lastError.clear();
    ReportValueChanged(node);
    return true;
}

void TPropertyItemModel::ReportValueChanged(const TProperty* node)
{
    // Each ancestor's value cell is reported, e.g. writing a set element repaints its set's text
    // in the parent row.
    for (const TProperty* changed = node; changed; changed = changed->Parent()) {
        const QModelIndex cell = IndexOf(changed, kValueColumn);
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    }
    ReportChildren(node);
}

void TPropertyItemModel::ReportChildren(const TProperty* node)
{
    const TPropertyList* children = node->Children();
    if (!children || children->Count() == 0)
        return;
    // One range per child list, from the first row to the last, then each child's own children
    // recursively.
    emit dataChanged(IndexOf(children->Items(0), kValueColumn),
                     IndexOf(children->Items(children->Count() - 1), kValueColumn), {Qt::DisplayRole, Qt::EditRole});
    for (int i = 0; i < children->Count(); ++i)
        ReportChildren(children->Items(i));
}

Qt::ItemFlags TPropertyItemModel::flags(const QModelIndex& index) const
{
    const TProperty* node = Node(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kValueColumn && node->IsWritable())
        result |= Qt::ItemIsEditable;
    // Lets views skip asking leaf rows for children.
    if (!node->Children() || node->Children()->Count() == 0)
        result |= Qt::ItemNeverHasChildren;
    return result;
}

QVariant TPropertyItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == kNameColumn)
        return QStringLiteral("Property");
    if (section == kValueColumn)
        return QStringLiteral("Value");
    return {};
}

} // namespace velmora
