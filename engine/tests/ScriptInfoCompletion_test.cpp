// The completion list: the word around the caret, chains of members through
// classes, default instances, routines and globals with their categories.
#include "RegistryTestSupport.h"

#include "engine/ScriptInfoCompletion.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

struct CompletionFixture : RegistryFixture {
    CompletionFixture()
    {
        // DefineClass returns the registered class entry, so the methods and property defined on
        // it below are what chains through Form1 and Buddy reach.
        TluClass& widget = classes().DefineClass(TRegWidget::StaticClass());
        widget.DefineMethod(QStringLiteral("Clear"), 0, 0, nullptr, TluHostLink([](TluVirtualMachine&) {}));
        widget.DefineMethod(QStringLiteral("CanFocus"), 0, 11, nullptr, TluHostLink([](TluVirtualMachine&) {}));
        widget.DefineProp(QStringLiteral("OnPaint"), tkMethod, TluHostLink([](TluVirtualMachine&) {}), TluHostLink());
        TluClass& other = classes().DefineClass(TRegOther::StaticClass());
        other.DefineMethod(QStringLiteral("Weigh"), 1, 0, nullptr, TluHostLink([](TluVirtualMachine&) {}));
        // Objects() holds default instances for every script, while ScriptObjects(script) holds
        // those of this script alone. The lists below tell them apart by category: a member of
        // library gets 16 added, one of own does not.
        registry().Objects().AddObject(&library, QStringLiteral("Lib"));
        registry().ScriptObjects(script).AddObject(&own, QStringLiteral("Own"));
        SetCode([](Emitter& e) {
            e.Globals({QStringLiteral("Form1"), QStringLiteral("Counter")});
            // The type is attached after Globals creates the variable. SetDeclaredClassName
            // resolves TypeDecl against the registered classes, which is what lets "Form1."
            // continue into TRegWidget's members.
            TluVariableInfo& form = *e.s.ScriptInfo().Globals.Find(QStringLiteral("Form1"));
            form.TypeDecl = QStringLiteral("TRegWidget");
            form.SetDeclaredClassName(form.TypeDecl);
            e.Begin(QStringLiteral("Proc"));
            e.End();
            e.Begin(QStringLiteral("Func"), {QStringLiteral("x")}).IsFunction = true;
            e.End();
            // Setting the result type after the routine is emitted is enough for "Func." to
            // complete through TRegOther.
            e.s.ScriptInfo().FindRoutine(QStringLiteral("Func"))->SetResultTypeDecl(QStringLiteral("TRegOther"));
            e.BeginMain();
            e.End();
        });
    }
    // A negative caret stands for the end of the text, so Complete("fo") completes the whole
    // string.
    TluCompletionList Complete(const QString& text, int caret = -1)
    {
        return CompletionList(script, text, caret < 0 ? int(text.size()) : caret);
    }

    TRegOther library; // a scripter default instance
    TRegWidget own;    // one of the script's own
};

TEST(ScriptInfoCompletion, AGlobalOfARegisteredClassCompletesItsMembers)
{
    CompletionFixture f;
    const QString text = QStringLiteral("x := Form1.Ca;");
    // The caret sits on ';' at index 13. The word "Form1.Ca" starts after "x := " at 5 and runs 8
    // characters, ending at the caret.
    const TluCompletionList list = f.Complete(text, int(text.indexOf(QLatin1Char(';'))));
    // The fixture never compiles the script, so this shows that building the list parsed it.
    EXPECT_TRUE(f.script.Parsed());
    EXPECT_EQ(list.WordStart, 5);
    EXPECT_EQ(list.WordLength, 8);
    // Entries come sorted without regard to case, so "CanFocus()" precedes "Caption". Methods
    // carry "()" and properties do not.
    EXPECT_EQ(list.Texts(), (QStringList{QStringLiteral("Form1.CanFocus()"), QStringLiteral("Form1.Caption")}));
    EXPECT_EQ(list.CategoryOf(QStringLiteral("Form1.Caption")), 0);
    EXPECT_EQ(list.CategoryOf(QStringLiteral("Form1.CanFocus()")), 2);
}

TEST(ScriptInfoCompletion, ChainsFollowPropertyAndResultClasses)
{
    CompletionFixture f;
    struct Case {
        QString word;
        QString entry; // expected in the list
        int category;
        bool onlyThese; // the entry is the whole list
    };
    // Words are matched without regard to case, but entries are rebuilt with the declared spelling
    // of each part, as "form1.buddy" becomes "Form1.Buddy".
    const std::vector<Case> cases = {
        {QStringLiteral("form1.buddy.Cle"), QStringLiteral("Form1.Buddy.Clear()"), 1, true},
        {QStringLiteral("Form1.OnP"), QStringLiteral("Form1.OnPaint"), 3, true},
        // TRegOther is the class of a scripter default instance: 16 is added.
        {QStringLiteral("Func.We"), QStringLiteral("Func.Weigh()"), 17, false},
        {QStringLiteral("Func.We"), QStringLiteral("Func.Weight"), 16, false},
        // A first part found among the default instances' members.
        {QStringLiteral("Buddy.buddy.Modes"), QStringLiteral("Buddy.Buddy.Modes"), 0, true},
        {QStringLiteral("Form1.Rat"), QStringLiteral("Form1.Ratio"), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        const TluCompletionList list = f.Complete(c.word);
        // On failure, the whole list is printed to show what was offered instead.
        EXPECT_EQ(list.CategoryOf(c.entry), c.category) << list.Texts().join(QLatin1Char(' ')).toStdString();
        if (c.onlyThese) {
            EXPECT_EQ(list.Items.size(), 1u);
        }
    }
    // A part that yields no class ends the list empty.
    EXPECT_TRUE(f.Complete(QStringLiteral("Form1.Caption.X")).Items.empty());
    EXPECT_TRUE(f.Complete(QStringLiteral("Nobody.X")).Items.empty());
}

TEST(ScriptInfoCompletion, AnEmptyWordListsRoutinesGlobalsAndInstanceMembers)
{
    CompletionFixture f;
    // Caret 6 falls between the two spaces, so the word is empty and every routine, global and
    // default-instance member is offered.
    const TluCompletionList list = f.Complete(QStringLiteral("begin  end"), 6);
    EXPECT_EQ(list.WordLength, 0);
    struct Case {
        const char* text;
        int category;
    };
    const std::vector<Case> cases = {
        {"Proc", 17}, {"Func()", 18}, {"Form1", 16}, {"Counter", 16},
        // Members of the script's own instance; a scripter instance's get 16 added.
        {"Caption", 0}, {"Clear()", 1}, {"Weight", 16}, {"Weigh()", 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.CategoryOf(QString::fromLatin1(c.text)), c.category) << c.text;
    // -1 means absent: the main block is never offered as a routine.
    EXPECT_EQ(list.CategoryOf(QStringLiteral("___MAIN___")), -1);
    // Sorted without regard to case, each text and category once.
    for (size_t i = 1; i < list.Items.size(); ++i)
        EXPECT_LE(list.Items[i - 1].Text.compare(list.Items[i].Text, Qt::CaseInsensitive), 0);
    // Weight is reachable more than once, yet the list holds a text and category pair only once.
    EXPECT_EQ(list.Texts().filter(QStringLiteral("Weight")).size(), 1);
}

TEST(ScriptInfoCompletion, APrefixFiltersWithoutRegardToCase)
{
    CompletionFixture f;
    // Only Form1 begins with "fo" in any case, so a prefix also drops every member of the default
    // instances.
    const TluCompletionList list = f.Complete(QStringLiteral("fo"));
    EXPECT_EQ(list.Texts(), QStringList{QStringLiteral("Form1")});
    // Caret 5 sits just after "C", yet the word found is all of "Co_x" (start 4, length 4). The
    // word runs on past the caret, includes '_', and stops at the space before it.
    const TluCompletionList words = f.Complete(QStringLiteral("a.b Co_x"), 5);
    EXPECT_EQ(words.WordStart, 4);
    EXPECT_EQ(words.WordLength, 4);
}

} // namespace
} // namespace velmora::test
