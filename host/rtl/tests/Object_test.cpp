// Metaclasses, virtual constructors, class registration and weak references.
#include "host/rtl/Collection.h"
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/List.h"
#include "host/rtl/Rtti.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace velmora;

namespace {

// Area is pure virtual, so the metaclass cannot create this class; the VirtualConstructors test
// relies on that.
class TObjShape : public TObject {
    VELMORA_CLASS(TObjShape, TObject)
    TObjShape() = default;
    virtual double Area() const = 0;
};
VELMORA_IMPLEMENT_CLASS(TObjShape)

class TObjSquare : public TObjShape {
    VELMORA_CLASS(TObjSquare, TObjShape)
    TObjSquare() = default;
    double Area() const override { return 4; }
};
VELMORA_IMPLEMENT_CLASS(TObjSquare)

class TObjWidget : public TComponent {
    VELMORA_CLASS(TObjWidget, TComponent)
    explicit TObjWidget(TComponent* owner) : TComponent(owner) {}
};
VELMORA_IMPLEMENT_CLASS(TObjWidget)

// Only constructible with an argument the metaclass cannot supply.
class TObjNeedsArg : public TObject {
    VELMORA_CLASS(TObjNeedsArg, TObject)
    explicit TObjNeedsArg(int) {}
};
VELMORA_IMPLEMENT_CLASS(TObjNeedsArg)

TEST(Metaclass, NamesParentsAndInheritance)
{
    TObjSquare square;
    EXPECT_EQ(square.ClassName(), u"TObjSquare");
    EXPECT_EQ(square.ClassType(), TObjSquare::StaticClass());
    EXPECT_EQ(square.ClassParent(), TObjShape::StaticClass());
    EXPECT_EQ(TObjShape::StaticClass()->ClassParent(), TObject::StaticClass());
    // The parent chain ends at TObject, whose parent is null.
    EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);
    EXPECT_TRUE(square.InheritsFrom(TObject::StaticClass()));
    EXPECT_TRUE(square.InheritsFrom(TObjShape::StaticClass()));
    EXPECT_TRUE(square.Is<TObjSquare>());
    EXPECT_FALSE(square.InheritsFrom(TComponent::StaticClass()));
    EXPECT_FALSE(TObjShape::StaticClass()->InheritsFrom(TObjSquare::StaticClass()));
    // A null class is never an ancestor.
    EXPECT_FALSE(square.InheritsFrom(nullptr));
    EXPECT_EQ(TComponent::StaticClass()->ClassParent(), TPersistent::StaticClass());
    EXPECT_EQ(TObjSquare::StaticClass()->TypeInfo()->Kind(), tkClass);
    // The type info of a class points back to the same metaclass.
    EXPECT_EQ(TObjSquare::StaticClass()->TypeInfo()->AsClass()->ClassType(), TObjSquare::StaticClass());
}

TEST(Metaclass, VirtualConstructors)
{
    // Create returns an owning raw pointer, which is released with Free. The cast holds because
    // the metaclass built a TObjSquare.
    TObject* square = TObjSquare::StaticClass()->Create();
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->ClassType(), TObjSquare::StaticClass());
    EXPECT_EQ(static_cast<TObjShape*>(square)->Area(), 4);
    square->Free();

    // A component class is created from its metaclass with an owner.
    TComponent owner(nullptr);
    TClass cls = TObjWidget::StaticClass();
    // The new component joins the owner's component list, so the count becomes 1.
    TComponent* widget = CreateComponent(cls, &owner);
    EXPECT_EQ(widget->ClassType(), cls);
    EXPECT_EQ(widget->Owner(), &owner);
    EXPECT_EQ(owner.ComponentCount(), 1);

    // Abstract classes and classes without a suitable constructor refuse.
    EXPECT_FALSE(TObjShape::StaticClass()->CanCreate());
    EXPECT_THROW(TObjShape::StaticClass()->Create(), EInvalidOp);
    EXPECT_THROW(TObjNeedsArg::StaticClass()->Create(), EInvalidOp);
    // TCollection cannot be created this way either and throws the same EInvalidOp.
    EXPECT_THROW(TCollection::StaticClass()->Create(), EInvalidOp);
    // The wrong kind of owner, or a non-component class for CreateComponent.
    TObjSquare notAComponent;
    // An owner that is not a TComponent is refused with EInvalidCast.
    EXPECT_THROW(cls->Create(&notAComponent), EInvalidCast);
    EXPECT_THROW(CreateComponent(TObjSquare::StaticClass(), &owner), EInvalidCast);
    // The refused calls added nothing to the owner.
    EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(ClassRegistry, LookupWithoutRegardToCase)
{
    // The registry is shared by every test, so each class registered here is unregistered at the
    // end.
    RegisterClasses({TObjSquare::StaticClass(), TObjWidget::StaticClass()});
    RegisterClass(TObjSquare::StaticClass()); // again: allowed
    // Lookup ignores case. GetClass returns null on a miss, while FindClass throws EClassNotFound.
    EXPECT_EQ(GetClass(u"tobjsquare"), TObjSquare::StaticClass());
    EXPECT_EQ(FindClass(u"TOBJWIDGET"), TObjWidget::StaticClass());
    EXPECT_EQ(GetClass(u"TObjMissing"), nullptr);
    try {
        FindClass(u"TObjMissing");
        ADD_FAILURE() << "no exception";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), u"Class TObjMissing not found");
    }
    UnRegisterClass(TObjWidget::StaticClass());
    EXPECT_EQ(GetClass(u"TObjWidget"), nullptr);
    EXPECT_EQ(GetClass(u"TObjSquare"), TObjSquare::StaticClass());
    UnRegisterClass(TObjSquare::StaticClass());
}

TEST(ClassRegistry, AnotherClassUnderATakenNameIsRefused)
{
    // A local metaclass named like a registered one.
    static const TMetaClass impostor("TObjSquare", TObject::StaticClass(), nullptr, nullptr);
    RegisterClass(TObjSquare::StaticClass());
    try {
        RegisterClass(&impostor);
        ADD_FAILURE() << "no exception";
    } catch (const EFilerError& e) {
        EXPECT_EQ(e.Message(), u"A class named TObjSquare already exists");
    }
    // The refused registration leaves the real class in place.
    EXPECT_EQ(GetClass(u"TObjSquare"), TObjSquare::StaticClass());
    // Unregistering matches the metaclass object, not the name, so the real entry survives.
    UnRegisterClass(&impostor); // not the registered one: no effect
    EXPECT_EQ(GetClass(u"TObjSquare"), TObjSquare::StaticClass());
    UnRegisterClass(TObjSquare::StaticClass());
}

TEST(WeakRef, ClearsWhenTheObjectDies)
{
    auto* square = new TObjSquare;
    TWeakRef<TObjSquare> ref(square);
    TWeakRef<TObjSquare> copy = ref;
    // A default reference was never set, so it is not expired either. IsExpired is true only for a
    // reference whose object has died.
    TWeakRef<TObjSquare> empty;
    EXPECT_EQ(ref.Get(), square);
    EXPECT_FALSE(empty.WasSet());
    EXPECT_FALSE(empty.IsExpired());
    square->Free();
    // Freeing clears every reference that shares the block, copies included.
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_TRUE(ref.IsExpired());
    EXPECT_EQ(ref.Identity(), copy.Identity());
    // Moving and resetting keep the shared block consistent.
    TWeakRef<TObjSquare> moved = std::move(copy);
    EXPECT_TRUE(moved.IsExpired());
    // Reset returns the reference to the never-set state.
    moved.Reset();
    EXPECT_FALSE(moved.WasSet());
}

TEST(WeakRef, FreeAndNilAcceptsNil)
{
    TObjSquare* square = new TObjSquare;
    TWeakRef<TObjSquare> ref(square);
    // FreeAndNil frees the object, nulls the variable and expires weak references. A second call
    // on null does nothing.
    FreeAndNil(square);
    EXPECT_EQ(square, nullptr);
    EXPECT_TRUE(ref.IsExpired());
    FreeAndNil(square);
    EXPECT_EQ(square, nullptr);
}

} // namespace

namespace {

// Records what it is told; can remove another observer while being told.
class RecordingObserver : public IDestructionObserver {
public:
    explicit RecordingObserver(std::vector<QString>& log, QString name) : m_log(log), m_name(std::move(name)) {}
    void ObjectDestroying(const TObject* object) override
    {
        // With no check set, alive stays false.
        alive = WeakAlive ? WeakAlive() : false;
        m_log.push_back(m_name);
        if (removeOther)
            object->RemoveDestructionObserver(removeOther);
    }
    std::function<bool()> WeakAlive;
    IDestructionObserver* removeOther = nullptr;
    bool alive = false;

private:
    std::vector<QString>& m_log;
    QString m_name;
};

// Logs each opRemove notice, then passes it on so the base class still does its own handling.
class TObjWatcher : public TComponent {
    VELMORA_CLASS(TObjWatcher, TComponent)
    TObjWatcher(std::vector<QString>& log) : TComponent(nullptr), m_log(&log) {}
    void Notification(TComponent* component, TOperation operation) override
    {
        if (operation == opRemove)
            m_log->push_back(QStringLiteral("free notification"));
        TComponent::Notification(component, operation);
    }

private:
    std::vector<QString>* m_log;
};
VELMORA_IMPLEMENT_CLASS(TObjWatcher)

} // namespace

TEST(DestructionHook, ObserversAreToldOnceBeforeWeakReferencesExpire)
{
    std::vector<QString> log;
    auto* object = new TObjSquare();
    TWeakRef<TObjSquare> weak(object);
    RecordingObserver first(log, QStringLiteral("first"));
    RecordingObserver second(log, QStringLiteral("second"));
    // The observer reads the weak reference while the object is being destroyed.
    first.WeakAlive = [&] { return weak.Get() != nullptr; };
    object->AddDestructionObserver(&first);
    object->AddDestructionObserver(&second);
    object->Free();
    // Observers are told in the order they were added, each once.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    // While observers are being told, weak references still resolve; they are null only
    // afterwards.
    EXPECT_TRUE(first.alive);
    EXPECT_EQ(weak.Get(), nullptr);
}

TEST(DestructionHook, RemovedObserversAreNotTold)
{
    std::vector<QString> log;
    RecordingObserver first(log, QStringLiteral("first"));
    RecordingObserver second(log, QStringLiteral("second"));
    RecordingObserver third(log, QStringLiteral("third"));
    auto* object = new TObjSquare();
    object->AddDestructionObserver(&first);
    object->AddDestructionObserver(&second);
    object->AddDestructionObserver(&third);
    object->RemoveDestructionObserver(&third);
    // Removing an observer that is not present is allowed and has no effect.
    object->RemoveDestructionObserver(&third); // not there any more: nothing happens
    // One observer removing a later one while being told.
    first.removeOther = &second;
    // A plain delete runs the same notices as Free.
    delete object;
    // second was removed by first during the notice, and third was removed earlier, so only first
    // is logged.
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("first")});
}

TEST(DestructionHook, ComponentsTellObserversBeforeFreeNotification)
{
    std::vector<QString> log;
    auto* watcher = new TObjWatcher(log);
    auto* watched = new TObjWidget(nullptr);
    watched->FreeNotification(watcher);
    RecordingObserver observer(log, QStringLiteral("observer"));
    watched->AddDestructionObserver(&observer);
    watched->Free();
    // Destruction observers run before the FreeNotification partner gets opRemove.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("observer"), QStringLiteral("free notification")}));
    // The watcher has no owner, so it must be freed by hand.
    watcher->Free();
}

TEST(DestructionHook, ObserverListIsFreedWhenEmpty)
{
    // Adding and removing many times leaves nothing behind (LeakSanitizer
    // checks the blocks); the object then dies without telling anyone.
    std::vector<QString> log;
    RecordingObserver observer(log, QStringLiteral("observer"));
    auto* object = new TObjSquare();
    for (int i = 0; i < 100; ++i) {
        object->AddDestructionObserver(&observer);
        object->RemoveDestructionObserver(&observer);
    }
    object->Free();
    // The observer was removed in every cycle, so nothing is told when the object dies.
    EXPECT_TRUE(log.empty());
}
