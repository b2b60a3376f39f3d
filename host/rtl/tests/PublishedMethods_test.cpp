// Published methods: lookup by name up the class chain, lookup of the name by
// code, and the values they make equal to MakeMethod's.
#include "host/rtl/Component.h"
#include "host/rtl/PublishedMethods.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Ancestor in the lookup chain: its Publish registers BaseClick and Shared under those exact
// spellings, which are what MethodName later returns.
class TPublishingBase : public TComponent {
    VELMORA_CLASS(TPublishingBase, TComponent)
    explicit TPublishingBase(TComponent* owner) : TComponent(owner) {}
    static void Publish();
    void BaseClick(TObject*) {}
    void Shared(TObject*) {}
};
VELMORA_IMPLEMENT_CLASS(TPublishingBase)

void TPublishingBase::Publish()
{
    RegisterMethod<&TPublishingBase::BaseClick>(QStringLiteral("BaseClick"));
    RegisterMethod<&TPublishingBase::Shared>(QStringLiteral("Shared"));
}

// Descendant that adds Button1Click and registers SharedAgain under the ancestor's name "Shared".
// Lookups from this class therefore resolve "Shared" to different code than lookups from
// TPublishingBase.
class TPublishingForm : public TPublishingBase {
    VELMORA_CLASS(TPublishingForm, TPublishingBase)
    explicit TPublishingForm(TComponent* owner) : TPublishingBase(owner) {}
    static void Publish();
    void Button1Click(TObject*) { ++clicks; }
    void SharedAgain(TObject*) {}
    // Counts calls to Button1Click, so the last test can prove that a handler built from looked-up
    // code reached this instance.
    int clicks = 0;
};
VELMORA_IMPLEMENT_CLASS(TPublishingForm)

void TPublishingForm::Publish()
{
    RegisterMethod<&TPublishingForm::Button1Click>(QStringLiteral("Button1Click"));
    // A descendant publishing a name again hides the ancestor's method.
    RegisterMethod<&TPublishingForm::SharedAgain>(QStringLiteral("Shared"));
}

} // namespace

TEST(PublishedMethods, FoundByNameUpTheClassChainWithoutRegardToCase)
{
    TClass form = TPublishingForm::StaticClass();
    // Lookup ignores case, so "button1click" finds the code registered as "Button1Click".
    const TMethodCode* own = MethodAddress(form, u"button1click");
    ASSERT_NE(own, nullptr);
    // An inherited name looked up through the descendant gives the same pointer as the ancestor's
    // own lookup, whatever the case of the text.
    EXPECT_EQ(MethodAddress(form, u"BaseClick"), MethodAddress(TPublishingBase::StaticClass(), u"BASECLICK"));
    // The descendant's "Shared" hides the ancestor's, so the two lookups give different code.
    EXPECT_NE(MethodAddress(form, u"Shared"), MethodAddress(TPublishingBase::StaticClass(), u"Shared"));
    EXPECT_EQ(MethodAddress(form, u"Unknown"), nullptr);
    // An empty name matches nothing.
    EXPECT_EQ(MethodAddress(form, u""), nullptr);
    // An ancestor does not see its descendants' methods.
    EXPECT_EQ(MethodAddress(TPublishingBase::StaticClass(), u"Button1Click"), nullptr);
}

TEST(PublishedMethods, NameFoundByCode)
{
    TClass form = TPublishingForm::StaticClass();
    // MethodName returns the registered spelling, not the one used for the lookup.
    EXPECT_EQ(MethodName(form, MethodAddress(form, u"BUTTON1CLICK")), QStringLiteral("Button1Click"));
    EXPECT_EQ(MethodName(form, MethodAddress(form, u"baseclick")), QStringLiteral("BaseClick"));
    // The ancestor's Shared code is still named from the descendant even though lookup by name
    // hides it.
    EXPECT_EQ(MethodName(form, MethodAddress(TPublishingBase::StaticClass(), u"Shared")), QStringLiteral("Shared"));
    // Looking up from an ancestor, a descendant's code has no name and yields an empty QString.
    EXPECT_EQ(MethodName(TPublishingBase::StaticClass(), MethodAddress(form, u"Button1Click")), QString());
    EXPECT_EQ(MethodName(form, nullptr), QString());
}

TEST(PublishedMethods, ValuesEqualMakeMethodsAndCallTheMember)
{
    TPublishingForm owner(nullptr);
    // Pairs the looked-up code with the instance it will be called on.
    TMethod byName(MethodAddress(owner.ClassType(), u"Button1Click"), &owner);
    // A value built by name must equal one built directly from the member pointer.
    EXPECT_TRUE(byName == MakeMethod<&TPublishingForm::Button1Click>(&owner));
    TNotifyEvent handler(byName);
    // Calling through TNotifyEvent runs Button1Click on owner once, taking clicks from 0 to 1.
    handler(&owner);
    EXPECT_EQ(owner.clicks, 1);
}
