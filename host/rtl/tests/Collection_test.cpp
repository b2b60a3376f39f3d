// Collections: items made through the item class, IDs, moves, deletion,
// batched update reports, assignment and name paths.
#include "host/rtl/Collection.h"
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/RttiProperty.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Items of TColColumns are created as this class, which is why Captions can cast every item
// without checking.
class TColColumn : public TCollectionItem {
    VELMORA_CLASS(TColColumn, TCollectionItem)
    explicit TColColumn(TCollection* collection) : TCollectionItem(collection) {}
    // Only the caption is copied from another TColColumn. Any other source goes to the base class,
    // which raises EConvertError as AssignCopiesItems shows.
    void Assign(TPersistent* source) override
    {
        if (auto* other = dynamic_cast<TColColumn*>(source)) {
            caption = other->caption;
            return;
        }
        TCollectionItem::Assign(source);
    }
    // With an empty caption the base display name is used, which is the class name "TColColumn" as
    // NamePathsFollowTheOwningProperty expects.
    QString DisplayName() const override { return caption.isEmpty() ? TCollectionItem::DisplayName() : caption; }
    QString caption;
};
VELMORA_IMPLEMENT_CLASS(TColColumn)

// Records what the collection reports.
class TColColumns : public TOwnedCollection {
    VELMORA_CLASS(TColColumns, TOwnedCollection)
    explicit TColColumns(TPersistent* owner) : TOwnedCollection(owner, TColColumn::StaticClass()) {}
    QStringList log;

protected:
    // A null item stands for the whole collection and is logged as "update all".
    void Update(TCollectionItem* item) override
    {
        log << (item ? QStringLiteral("update %1").arg(item->ID()) : QStringLiteral("update all"));
    }
    void Notify(TCollectionItem* item, TCollectionNotification action) override
    {
        // The array is indexed by the notification value, so its order must match
        // TCollectionNotification.
        static const char* names[] = {"added", "extracting", "deleting"};
        log << QStringLiteral("%1 %2").arg(QLatin1String(names[action])).arg(item->ID());
    }
};
VELMORA_IMPLEMENT_CLASS(TColColumns)

class TColGrid : public TComponent {
    VELMORA_CLASS(TColGrid, TComponent)
    explicit TColGrid(TComponent* owner) : TComponent(owner), columns(this) {}
    static void Publish()
    {
        // Registering the property is what makes the collection's PropName "Columns" and its name
        // path "Grid1.Columns".
        RegisterProperty<TColGrid>("Columns", &TColGrid::GetColumns, &TColGrid::SetColumns);
    }
    TColColumns* GetColumns() const { return const_cast<TColColumns*>(&columns); }
    // Setting the property copies the contents into the existing collection rather than replacing
    // the object.
    void SetColumns(TColColumns* value) { columns.Assign(value); }
    TColColumns columns;
};
VELMORA_IMPLEMENT_CLASS(TColGrid)

QStringList Captions(const TCollection& c)
{
    QStringList result;
    for (int i = 0; i < c.Count(); ++i)
        result << static_cast<TColColumn*>(c.Items(i))->caption;
    return result;
}

TEST(Collection, AddInsertDeleteAndIndexMoves)
{
    TColGrid grid(nullptr);
    TColColumns& cols = grid.columns;
    for (const char* caption : {"a", "b", "c"})
        static_cast<TColColumn*>(cols.Add())->caption = QLatin1String(caption);
    EXPECT_EQ(cols.Items(0)->ClassType(), TColColumn::StaticClass());
    EXPECT_EQ(Captions(cols), (QStringList{"a", "b", "c"}));

    auto* inserted = static_cast<TColColumn*>(cols.Insert(1));
    inserted->caption = QStringLiteral("x");
    EXPECT_EQ(Captions(cols), (QStringList{"a", "x", "b", "c"}));
    EXPECT_EQ(inserted->Index(), 1);

    // Moving item 0 to index 3 puts "a" at the end and shifts the others down by one. The valid
    // range is 0 to Count - 1, and a refused move leaves the order unchanged.
    cols.Items(0)->SetIndex(3);
    EXPECT_EQ(Captions(cols), (QStringList{"x", "b", "c", "a"}));
    EXPECT_THROW(cols.Items(0)->SetIndex(4), EListError);
    EXPECT_THROW(cols.Items(0)->SetIndex(-1), EListError);
    EXPECT_EQ(Captions(cols), (QStringList{"x", "b", "c", "a"}));

    cols.Delete(1);
    EXPECT_EQ(Captions(cols), (QStringList{"x", "c", "a"}));
    EXPECT_THROW(cols.Delete(3), EListError);
    EXPECT_THROW(cols.Items(-1), EListError);
    EXPECT_THROW(cols.Insert(5), EListError);

    // Freeing an item removes it from its collection.
    cols.Items(0)->Free();
    EXPECT_EQ(Captions(cols), (QStringList{"c", "a"}));
    cols.Clear();
    EXPECT_EQ(cols.Count(), 0);
}

TEST(Collection, IdsAreUniqueAndNeverReused)
{
    TColColumns cols(nullptr);
    TCollectionItem* a = cols.Add();
    TCollectionItem* b = cols.Add();
    // IDs come from a counter that only increases. After deleting ID 1, the next Add gets 2, and
    // FindItemID(1) then finds nothing.
    EXPECT_EQ(a->ID(), 0);
    EXPECT_EQ(b->ID(), 1);
    cols.Delete(1);
    TCollectionItem* c = cols.Add();
    EXPECT_EQ(c->ID(), 2);
    EXPECT_EQ(cols.FindItemID(2), c);
    EXPECT_EQ(cols.FindItemID(1), nullptr);
}

TEST(Collection, UpdatesAreReportedOncePerBatch)
{
    TColColumns cols(nullptr);
    cols.Add();
    EXPECT_EQ(cols.log, (QStringList{"added 0", "update all"}));
    cols.log.clear();

    // Nested BeginUpdate calls hold back the whole-collection report until the outermost
    // EndUpdate.
    cols.BeginUpdate();
    cols.BeginUpdate();
    cols.Add();
    cols.Add();
    // The items are IDs 0, 1 and 2. Moving ID 0 to index 2 gives 1, 2, 0, so Delete(0) removes ID
    // 1 and logs "extracting 1" and then "deleting 1".
    cols.Items(0)->SetIndex(2);
    cols.Delete(0);
    cols.EndUpdate();
    EXPECT_FALSE(cols.log.contains("update all"));
    cols.EndUpdate();
    EXPECT_EQ(cols.log.count("update all"), 1);
    EXPECT_EQ(cols.log.last(), "update all");
    EXPECT_TRUE(cols.log.contains("deleting 1"));
    EXPECT_TRUE(cols.log.contains("extracting 1"));

    // Clear is one batch.
    cols.log.clear();
    cols.Clear();
    EXPECT_EQ(cols.log.count("update all"), 1);
    // Clear wraps its work in its own batch and leaves the update count back at zero.
    EXPECT_EQ(cols.UpdateCount(), 0);
}

TEST(Collection, MovingItemsBetweenCollections)
{
    TColColumns first(nullptr), second(nullptr);
    TCollectionItem* item = first.Add();
    // The item leaves first and joins second. Its ID and class are unchanged.
    item->SetCollection(&second);
    EXPECT_EQ(first.Count(), 0);
    EXPECT_EQ(second.Count(), 1);
    EXPECT_EQ(item->Collection(), &second);
    // An item of another class is refused by a collection.
    TCollection plain(TCollectionItem::StaticClass());
    TCollectionItem* foreign = plain.Add();
    EXPECT_THROW(foreign->SetCollection(&second), EInvalidCast);
    // The refused item stays where it was.
    EXPECT_EQ(foreign->Collection(), &plain);
    EXPECT_EQ(plain.Count(), 1);
    // A collection's item class must descend from TCollectionItem. A TComponent item class raises
    // on construction.
    EXPECT_THROW(TCollection{TComponent::StaticClass()}, EInvalidCast);
}

TEST(Collection, AssignCopiesItems)
{
    TColColumns source(nullptr), target(nullptr);
    for (const char* caption : {"p", "q"})
        static_cast<TColColumn*>(source.Add())->caption = QLatin1String(caption);
    target.Add();
    target.log.clear();
    // Assign replaces target's one item with copies of both source items and reports it as a
    // single batch.
    target.Assign(&source);
    EXPECT_EQ(Captions(target), (QStringList{"p", "q"}));
    EXPECT_EQ(target.log.count("update all"), 1);
    // Assigning something unrelated raises the host's assign error.
    TComponent unrelated(nullptr);
    try {
        target.Assign(&unrelated);
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
        // The message names the source's class and the target collection's class.
        EXPECT_EQ(e.Message(), u"Cannot assign a TComponent to a TColColumns");
    }
    EXPECT_EQ(Captions(target), (QStringList{"p", "q"}));
}

TEST(Collection, NamePathsFollowTheOwningProperty)
{
    TComponent form(nullptr);
    form.SetName(QStringLiteral("Form1"));
    auto* grid = new TColGrid(&form);
    grid->SetName(QStringLiteral("Grid1"));
    TCollectionItem* item = grid->columns.Add();
    grid->columns.Add();
    EXPECT_EQ(grid->columns.PropName(), u"Columns");
    // The name path is the owning component's name followed by the property name. An item adds its
    // index in brackets.
    EXPECT_EQ(grid->columns.GetNamePath(), u"Grid1.Columns");
    EXPECT_EQ(grid->columns.Items(1)->GetNamePath(), u"Grid1.Columns[1]");
    EXPECT_EQ(item->DisplayName(), u"TColColumn");
    TColColumns orphan(nullptr);
    // Without an owner the name path is only the class name.
    EXPECT_EQ(orphan.GetNamePath(), u"TColColumns");
}

} // namespace
