// TPersistent: Assign dispatches to the source's AssignTo, the assign
// error names both classes, and the name path follows the owners.
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Persistent.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Copies size from another TPerFont. Any other source goes to the base Assign, which falls back to
// the source's AssignTo or raises EConvertError. GetOwner supplies the owner that GetNamePath
// walks.
class TPerFont : public TPersistent {
    VELMORA_CLASS(TPerFont, TPersistent)
    TPerFont() = default;
    explicit TPerFont(TPersistent* owner) : m_owner(owner) {}
    void Assign(TPersistent* source) override
    {
        if (auto* font = dynamic_cast<TPerFont*>(source)) {
            size = font->size;
            return;
        }
        TPersistent::Assign(source);
    }
    int size = 8;

protected:
    TPersistent* GetOwner() const override { return m_owner; }

private:
    TPersistent* m_owner = nullptr;
};
VELMORA_IMPLEMENT_CLASS(TPerFont)

// Knows how to copy itself into a font, though the font does not know it.
class TPerTheme : public TPersistent {
    VELMORA_CLASS(TPerTheme, TPersistent)
    TPerTheme() = default;
    int fontSize = 12;

protected:
    // Fills a TPerFont from fontSize. Any other target goes to the base, which raises the error
    // naming both classes.
    void AssignTo(TPersistent* dest) override
    {
        if (auto* font = dynamic_cast<TPerFont*>(dest)) {
            font->size = fontSize;
            return;
        }
        TPersistent::AssignTo(dest);
    }
};
VELMORA_IMPLEMENT_CLASS(TPerTheme)

TEST(Persistent, AssignFromTheSameClassAndThroughAssignTo)
{
    TPerFont a, b;
    b.size = 20;
    a.Assign(&b);
    EXPECT_EQ(a.size, 20);

    TPerTheme theme;
    a.Assign(&theme); // TPerFont does not know TPerTheme; the theme's AssignTo does it
    EXPECT_EQ(a.size, 12);
}

struct AssignCase {
    const char* what;
    TPersistent* dest;
    TPersistent* source;
    const char* message;
};

TEST(Persistent, AssignErrorsNameBothClasses)
{
    TPerFont font;
    TPerTheme theme;
    TComponent component(nullptr);
    // The theme neither overrides Assign nor has an AssignTo for fonts, so the first case fails. A
    // null source is named "nil", and TComponent cannot take a theme.
    const std::vector<AssignCase> cases = {
        {"unrelated source", &theme, &font, "Cannot assign a TPerFont to a TPerTheme"},
        {"nil source", &font, nullptr, "Cannot assign a nil to a TPerFont"},
        {"component", &component, &theme, "Cannot assign a TPerTheme to a TComponent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.dest->Assign(c.source);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QLatin1String(c.message));
        }
    }
    // A failed assign leaves the target unchanged.
    EXPECT_EQ(font.size, 8);
}

TEST(Persistent, NamePathFollowsOwners)
{
    TComponent form(nullptr);
    form.SetName(QStringLiteral("Form1"));
    TPerFont font(&form);
    // The owner's name, a dot, then the class name.
    EXPECT_EQ(font.GetNamePath(), u"Form1.TPerFont");
    TPerFont loose;
    EXPECT_EQ(loose.GetNamePath(), u"TPerFont");
    TComponent unnamed(nullptr);
    TPerFont underUnnamed(&unnamed);
    // An owner with no name adds nothing, so only the class name remains.
    EXPECT_EQ(underUnnamed.GetNamePath(), u"TPerFont");
}

} // namespace
