/*
 * Implements the column collection of a TDBGrid. Column and title setters store their value and
 * call Changed(false); the collection's Update override forwards item updates to the grid's
 * ColumnsChanged. A newly added column is marked in m_constructing by Notify. While it is marked,
 * Update ignores it and IsReady reports false. The column's own constructor ends by calling
 * ColumnReady, which clears the mark and tells the grid once.
 */
#include "host/data/controls/DBGridColumns.h"

#include "host/data/controls/DBGrid.h"
#include "host/rtl/RttiProperty.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TColumnTitle)
VELMORA_IMPLEMENT_CLASS(TColumn)
VELMORA_IMPLEMENT_CLASS(TDBGridColumns)

void TColumnTitle::Publish()
{
    RegisterProperty<TColumnTitle>("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption);
}

void TColumnTitle::SetCaption(const QString& caption)
{
    m_caption = caption;
    if (OnChanged)
        OnChanged();
}

TColumn::TColumn(TCollection* collection) : TCollectionItem(collection), m_title(std::make_unique<TColumnTitle>())
{
    // The callback captures this and routes a caption change through the column's own Changed, so
    // title edits reach the grid as column edits.
    m_title->OnChanged = [this] { Changed(false); };
    // Runs last in the constructor, so the grid rebuilds only once the title and its callback
    // exist; a column in any other collection skips this.
    if (auto* columns = dynamic_cast<TDBGridColumns*>(collection))
        columns->ColumnReady(this);
}

TColumn::~TColumn()
{
    // Drops the callback that captures this before the column's members are torn down.
    m_title->OnChanged = nullptr;
}

void TColumn::Publish()
{
    RegisterProperty<TColumn>("FieldName", &TColumn::FieldName, &TColumn::SetFieldName);
    RegisterProperty<TColumn>("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly).Default(false);
    RegisterProperty<TColumn>("Title", &TColumn::Title, &TColumn::SetTitle);
    RegisterProperty<TColumn>("Visible", &TColumn::Visible, &TColumn::SetVisible).Default(true);
    RegisterProperty<TColumn>("Width", &TColumn::Width, &TColumn::SetWidth).Default(0);
}

void TColumn::SetFieldName(const QString& name)
{
    m_fieldName = name;
    Changed(false);
}

void TColumn::SetTitle(TColumnTitle* title)
{
    // Copies only the caption; the column keeps its own title object, and a nullptr title is
    // ignored.
    if (title)
        m_title->SetCaption(title->Caption());
}

void TColumn::SetWidth(int width)
{
    // Negative widths clamp to 0, which the model treats as the default width: -5 is stored as 0.
    m_width = std::max(0, width);
    Changed(false);
}

void TColumn::SetVisible(bool visible)
{
    m_visible = visible;
    Changed(false);
}

void TColumn::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    Changed(false);
}

QString TColumn::DisplayName() const
{
    // A column with no field name falls back to the collection item's own display name.
    return m_fieldName.isEmpty() ? TCollectionItem::DisplayName() : m_fieldName;
}

TDBGridColumns::TDBGridColumns(TDBGrid* grid) : TOwnedCollection(grid, TColumn::StaticClass()), m_grid(grid) {}

void TDBGridColumns::Notify(TCollectionItem* item, TCollectionNotification action)
{
    // Only additions are tracked; the mark stays until ColumnReady clears it.
    if (action == cnAdded)
        m_constructing = item;
}

void TDBGridColumns::ColumnReady(TColumn* column)
{
    if (m_constructing == column)
        m_constructing = nullptr;
    m_grid->ColumnsChanged();
}

void TDBGridColumns::Update(TCollectionItem* item)
{
    // Updates from the column still being built are dropped, since ColumnReady notifies for it; a
    // nullptr item still reaches the grid.
    if (item && item == m_constructing)
        return;
    m_grid->ColumnsChanged();
}

} // namespace velmora
