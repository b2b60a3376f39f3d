// Components: ownership, names, lookup, free notification, state and the
// name path; a freed component leaves no live reference behind.
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Handles.h"
#include "host/rtl/Method.h"
#include "host/rtl/RttiProperty.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

// Keeps a reference to another component, cleared through free notification,
// and logs the notifications it hears.
class TCompLink : public TComponent {
    VELMORA_CLASS(TCompLink, TComponent)
    explicit TCompLink(TComponent* owner) : TComponent(owner) {}

    TComponent* Target() const { return m_target; }
    void SetTarget(TComponent* target)
    {
        if (m_target)
            m_target->RemoveFreeNotification(this);
        m_target = target;
        if (m_target)
            m_target->FreeNotification(this);
    }
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        log.push_back((operation == opInsert ? QStringLiteral("+") : QStringLiteral("-")) + component->Name());
        if (operation == opRemove && component == m_target) {
            m_target = nullptr;
            if (onTargetCleared)
                onTargetCleared();
        }
    }
    void Loaded() override
    {
        TComponent::Loaded();
        ++loadedCalls;
    }
    void OnSomething(TObject*) { ++calls; }

    QStringList log;
    std::function<void()> onTargetCleared;
    int loadedCalls = 0;
    int calls = 0;

private:
    TComponent* m_target = nullptr;
};
VELMORA_IMPLEMENT_CLASS(TCompLink)

TEST(Component, OwnershipAndDestructionOfOwnedComponents)
{
    auto* owner = new TComponent(nullptr);
    auto* a = new TComponent(owner);
    auto* b = new TComponent(owner);
    TWeakRef<TComponent> weakA(a), weakB(b);
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), a);
    EXPECT_EQ(owner->Components(1), b);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_THROW(owner->Components(2), EListError);
    EXPECT_THROW(owner->Components(-1), EListError);

    b->SetComponentIndex(0);
    EXPECT_EQ(owner->Components(0), b);

    // Freeing an owned component removes it from its owner.
    a->Free();
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_TRUE(weakA.IsExpired());

    // Moving a component to another owner.
    TComponent other(nullptr);
    owner->RemoveComponent(b);
    EXPECT_EQ(b->Owner(), nullptr);
    other.InsertComponent(b);
    EXPECT_EQ(b->Owner(), &other);
    // Inserting an owned component moves it.
    owner->InsertComponent(b);
    EXPECT_EQ(b->Owner(), owner);
    EXPECT_EQ(other.ComponentCount(), 0);
    other.InsertComponent(b);
    EXPECT_THROW(b->InsertComponent(&other), EComponentError); // would own its owner
    EXPECT_EQ(other.Owner(), nullptr);

    owner->Free();
    EXPECT_FALSE(weakB.IsExpired());
    other.DestroyComponents();
    EXPECT_TRUE(weakB.IsExpired());
    EXPECT_EQ(other.ComponentCount(), 0);
}

struct NameCase {
    const char* name;
    bool valid;
};

TEST(Component, NamesMustBeIdentifiers)
{
    const std::vector<NameCase> cases = {
        {"Button1", true}, {"_x", true},    {"Größe", true},  {"", true},  {"1Button", false},
        {"Button 1", false}, {"Form.Btn", false}, {"a-b", false}, {"Ö2_ß", true}, {"x'", false},
    };
    TComponent owner(nullptr);
    auto* c = new TComponent(&owner);
    for (const auto& nc : cases) {
        QString name = QString::fromUtf8(nc.name);
        SCOPED_TRACE(nc.name);
        if (nc.valid) {
            EXPECT_NO_THROW(c->SetName(name));
            EXPECT_EQ(c->Name(), name);
        } else {
            try {
                c->SetName(name);
                ADD_FAILURE() << "accepted";
            } catch (const EComponentError& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid component name").arg(name));
            }
        }
    }
}

TEST(Component, NamesAreUniqueAmongSiblingsWithoutRegardToCase)
{
    TComponent form(nullptr);
    auto* button = new TComponent(&form);
    auto* other = new TComponent(&form);
    button->SetName(QStringLiteral("Button1"));
    try {
        other->SetName(QStringLiteral("BUTTON1"));
        ADD_FAILURE() << "accepted";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), u"A component named BUTTON1 already exists");
    }
    EXPECT_EQ(other->Name(), QString());
    // Changing only the case of one's own name is fine.
    button->SetName(QStringLiteral("BUTTON1"));
    EXPECT_EQ(button->Name(), u"BUTTON1");
    // Components of different owners may share a name.
    TComponent elsewhere(nullptr);
    auto* twin = new TComponent(&elsewhere);
    EXPECT_NO_THROW(twin->SetName(QStringLiteral("Button1")));
    // Inserting a component whose name is taken is refused and leaves it where it was.
    EXPECT_THROW(form.InsertComponent(twin), EComponentError);
    EXPECT_EQ(twin->Owner(), &elsewhere);
    EXPECT_EQ(form.ComponentCount(), 2);
}

TEST(Component, FindComponentWithoutRegardToCase)
{
    TComponent form(nullptr);
    auto* edit = new TComponent(&form);
    edit->SetName(QStringLiteral("Edit1"));
    new TComponent(&form); // unnamed
    EXPECT_EQ(form.FindComponent(u"edit1"), edit);
    EXPECT_EQ(form.FindComponent(u"EDIT1"), edit);
    EXPECT_EQ(form.FindComponent(u"Edit2"), nullptr);
    EXPECT_EQ(form.FindComponent(u""), nullptr);
}

TEST(Component, FreeNotificationClearsReferencesHandlesAndMethodValues)
{
    TComponent formA(nullptr), formB(nullptr);
    formA.SetName(QStringLiteral("FormA"));
    auto* link = new TCompLink(&formA);
    auto* target = new TCompLink(&formB);
    target->SetName(QStringLiteral("Target"));
    link->SetTarget(target);
    int32_t handle = ObjectToHandle(target);
    TNotifyEvent event = MakeMethod<&TCompLink::OnSomething>(target);
    event(link);
    EXPECT_EQ(target->calls, 1);

    target->Free();
    EXPECT_EQ(link->Target(), nullptr);
    EXPECT_TRUE(link->log.contains(u"-Target"));
    EXPECT_EQ(HandleToObject(handle), nullptr);
    EXPECT_FALSE(event.IsAssigned());
    event(link); // never reaches the freed object

    // The notification is mutual: freeing the listener unlinks it from the target.
    auto* target2 = new TCompLink(&formB);
    link->SetTarget(target2);
    link->Free();
    target2->Free(); // would notify a freed listener if the link were kept
    SUCCEED();
}

TEST(Component, RemoveFreeNotificationStopsTheNotice)
{
    TComponent formA(nullptr), formB(nullptr);
    auto* link = new TCompLink(&formA);
    auto* target = new TComponent(&formB);
    target->SetName(QStringLiteral("T"));
    target->FreeNotification(link);
    target->RemoveFreeNotification(link);
    target->Free();
    EXPECT_FALSE(link->log.contains(u"-T"));
}

TEST(Component, OwnerAndSiblingsHearInsertAndRemove)
{
    TCompLink form(nullptr);
    auto* sibling = new TCompLink(&form);
    auto* child = new TComponent(nullptr);
    child->SetName(QStringLiteral("Child"));
    form.InsertComponent(child);
    // The owner hears of each insertion, and so does every owned component
    // (a component being constructed is not yet its own class and does not
    // hear of itself).
    EXPECT_EQ(form.log, (QStringList{QStringLiteral("+"), QStringLiteral("+Child")}));
    EXPECT_EQ(sibling->log, QStringList{QStringLiteral("+Child")});
    child->Free();
    EXPECT_EQ(form.log.last(), u"-Child");
    EXPECT_EQ(sibling->log.last(), u"-Child");
}

TEST(Component, SiblingReferencesAreClearedWhenTheOwnerDestroysThem)
{
    // Siblings skip the mutual free-notification lists; their owner tells them.
    auto* form = new TComponent(nullptr);
    auto* link = new TCompLink(form);
    auto* target = new TComponent(form); // destroyed before the link (reverse order)
    link->SetTarget(target);
    int cleared = 0;
    link->onTargetCleared = [&] { ++cleared; };
    form->Free();
    EXPECT_EQ(cleared, 1);

    // The same when the sibling is freed on its own.
    TComponent form2(nullptr);
    auto* link2 = new TCompLink(&form2);
    auto* target2 = new TComponent(&form2);
    link2->SetTarget(target2);
    target2->Free();
    EXPECT_EQ(link2->Target(), nullptr);
}

TEST(Component, StateLoadedAndDesigning)
{
    TCompLink form(nullptr);
    auto* child = new TCompLink(&form);
    EXPECT_TRUE(form.ComponentState().IsEmpty());
    form.IncludeState(csLoading);
    EXPECT_TRUE(form.HasState(csLoading));
    form.Loaded();
    EXPECT_FALSE(form.HasState(csLoading));
    EXPECT_EQ(form.loadedCalls, 1);

    form.SetDesigning(true);
    EXPECT_TRUE(child->HasState(csDesigning));
    // Components inserted into a designing owner design too.
    auto* late = new TComponent(&form);
    EXPECT_TRUE(late->HasState(csDesigning));
    form.SetDesigning(false, false);
    EXPECT_FALSE(form.HasState(csDesigning));
    EXPECT_TRUE(child->HasState(csDesigning));

    // csDestroying is set, for the component and its children, before any notice.
    struct Observer : TComponent {
        using TComponent::TComponent;
        bool sawDestroying = false;
        void Notification(TComponent* c, TOperation op) override
        {
            TComponent::Notification(c, op);
            if (op == opRemove)
                sawDestroying = c->HasState(csDestroying);
        }
    } observer(nullptr);
    auto* doomed = new TComponent(nullptr);
    doomed->FreeNotification(&observer);
    doomed->Free();
    EXPECT_TRUE(observer.sawDestroying);
}

TEST(Component, TagNamePathAndPublishedProperties)
{
    TComponent form(nullptr);
    form.SetName(QStringLiteral("Form1"));
    auto* button = new TComponent(&form);
    button->SetName(QStringLiteral("Button1"));
    button->SetTag(-7);
    EXPECT_EQ(button->Tag(), -7);
    EXPECT_EQ(button->GetNamePath(), u"Button1");
    EXPECT_EQ(button->ClassType()->FindProp(u"Tag")->GetOrdinal(button), -7);
    button->ClassType()->FindProp(u"name")->SetString(button, QStringLiteral("Button2"));
    EXPECT_EQ(button->Name(), u"Button2");
    EXPECT_THROW(button->ClassType()->FindProp(u"Name")->SetString(button, QStringLiteral("9")), EComponentError);
}

TEST(Component, GetChildrenListsOwnedComponentsWithoutParent)
{
    struct Parented : TComponent {
        using TComponent::TComponent;
        bool HasParent() const override { return true; }
    };
    TComponent root(nullptr);
    auto* a = new TComponent(&root);
    new Parented(&root);
    auto* c = new TComponent(&root);
    std::vector<TComponent*> children;
    root.GetChildren([&](TComponent* child) { children.push_back(child); }, &root);
    EXPECT_EQ(children, (std::vector<TComponent*>{a, c}));
}

} // namespace
