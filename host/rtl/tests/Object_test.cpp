// Metaclasses, virtual constructors, class registration and weak references.
#include "host/rtl/Collection.h"
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/List.h"
#include "host/rtl/Rtti.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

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
    EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);
    EXPECT_TRUE(square.InheritsFrom(TObject::StaticClass()));
    EXPECT_TRUE(square.InheritsFrom(TObjShape::StaticClass()));
    EXPECT_TRUE(square.Is<TObjSquare>());
    EXPECT_FALSE(square.InheritsFrom(TComponent::StaticClass()));
    EXPECT_FALSE(TObjShape::StaticClass()->InheritsFrom(TObjSquare::StaticClass()));
    EXPECT_FALSE(square.InheritsFrom(nullptr));
    EXPECT_EQ(TComponent::StaticClass()->ClassParent(), TPersistent::StaticClass());
    EXPECT_EQ(TObjSquare::StaticClass()->TypeInfo()->Kind(), tkClass);
    EXPECT_EQ(TObjSquare::StaticClass()->TypeInfo()->AsClass()->ClassType(), TObjSquare::StaticClass());
}

TEST(Metaclass, VirtualConstructors)
{
    TObject* square = TObjSquare::StaticClass()->Create();
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->ClassType(), TObjSquare::StaticClass());
    EXPECT_EQ(static_cast<TObjShape*>(square)->Area(), 4);
    square->Free();

    // A component class is created from its metaclass with an owner.
    TComponent owner(nullptr);
    TClass cls = TObjWidget::StaticClass();
    TComponent* widget = CreateComponent(cls, &owner);
    EXPECT_EQ(widget->ClassType(), cls);
    EXPECT_EQ(widget->Owner(), &owner);
    EXPECT_EQ(owner.ComponentCount(), 1);

    // Abstract classes and classes without a suitable constructor refuse.
    EXPECT_FALSE(TObjShape::StaticClass()->CanCreate());
    EXPECT_THROW(TObjShape::StaticClass()->Create(), EInvalidOp);
    EXPECT_THROW(TObjNeedsArg::StaticClass()->Create(), EInvalidOp);
    EXPECT_THROW(TCollection::StaticClass()->Create(), EInvalidOp);
    // The wrong kind of owner, or a non-component class for CreateComponent.
    TObjSquare notAComponent;
    EXPECT_THROW(cls->Create(&notAComponent), EInvalidCast);
    EXPECT_THROW(CreateComponent(TObjSquare::StaticClass(), &owner), EInvalidCast);
    EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST(ClassRegistry, LookupWithoutRegardToCase)
{
    RegisterClasses({TObjSquare::StaticClass(), TObjWidget::StaticClass()});
    RegisterClass(TObjSquare::StaticClass()); // again: allowed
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
    EXPECT_EQ(GetClass(u"TObjSquare"), TObjSquare::StaticClass());
    UnRegisterClass(&impostor); // not the registered one: no effect
    EXPECT_EQ(GetClass(u"TObjSquare"), TObjSquare::StaticClass());
    UnRegisterClass(TObjSquare::StaticClass());
}

TEST(WeakRef, ClearsWhenTheObjectDies)
{
    auto* square = new TObjSquare;
    TWeakRef<TObjSquare> ref(square);
    TWeakRef<TObjSquare> copy = ref;
    TWeakRef<TObjSquare> empty;
    EXPECT_EQ(ref.Get(), square);
    EXPECT_FALSE(empty.WasSet());
    EXPECT_FALSE(empty.IsExpired());
    square->Free();
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_TRUE(ref.IsExpired());
    EXPECT_EQ(ref.Identity(), copy.Identity());
    // Moving and resetting keep the shared block consistent.
    TWeakRef<TObjSquare> moved = std::move(copy);
    EXPECT_TRUE(moved.IsExpired());
    moved.Reset();
    EXPECT_FALSE(moved.WasSet());
}

TEST(WeakRef, FreeAndNilAcceptsNil)
{
    TObjSquare* square = new TObjSquare;
    TWeakRef<TObjSquare> ref(square);
    FreeAndNil(square);
    EXPECT_EQ(square, nullptr);
    EXPECT_TRUE(ref.IsExpired());
    FreeAndNil(square);
    EXPECT_EQ(square, nullptr);
}

} // namespace
