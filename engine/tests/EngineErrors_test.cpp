// The engine's seven error classes: names, fixed prefixes, and copies that
// keep both (a kept exception is re-raised with its own class).
#include "engine/EngineErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora {
namespace {

// Each case throws from a lambda and is caught through the Exception base, so ClassName is read
// from the thrown object's own class. The expected messages show which classes add text and which
// pass it through unchanged: EluCompileError with 3 and 14 appends ".\r\nSource position: 3,14",
// and EluRuntimeError keeps "Something failed" as given.
TEST(EngineErrors, EachClassHasItsNameAndPrefix)
{
    struct Case {
        std::function<void()> raise;
        const char* className;
        QString message;
    };
    const QString text = QStringLiteral("Something failed");
    const std::vector<Case> cases = {
        {[&] { throw EluCompileError(text, 3, 14); }, "EluCompileError", text + QStringLiteral(".\r\nSource position: 3,14")},
        {[&] { throw EluScripterRuntime(text); }, "EluScripterRuntime", QStringLiteral("RUNTIME ERROR\r\n") + text},
        {[&] { throw EluRuntimeError(text); }, "EluRuntimeError", text},
        {[&] { throw EluScripterFatal(text); }, "EluScripterFatal", text},
        {[&] { throw EluScriptInfoError(text); }, "EluScriptInfoError", QStringLiteral("ScriptInfo ERROR\r\n") + text},
        {[&] { throw EluDefinitionError(text); }, "EluDefinitionError", QStringLiteral("Definition ERROR\r\n") + text},
        {[&] { throw EluInternalError(text); }, "EluInternalError", QStringLiteral("INTERNAL ERROR\r\n") + text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        try {
            c.raise();
            // Reached only when raise returned without throwing.
            FAIL();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.ClassName(), c.className);
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.HelpContext(), 0);
            // Clone gives a heap object that the unique_ptr owns and frees at the end of each loop
            // pass.
            const std::unique_ptr<Exception> kept(e.Clone());
            EXPECT_STREQ(kept->ClassName(), c.className);
            EXPECT_EQ(kept->Message(), c.message) << "a copy does not add the prefix again";
            try {
                // The kept copy is raised again and caught as the base, so the class-name check
                // shows it is thrown as its own class rather than as plain Exception.
                kept->Raise();
            } catch (const Exception& again) {
                EXPECT_STREQ(again.ClassName(), c.className);
                EXPECT_EQ(again.Message(), c.message);
            }
        }
    }
}

} // namespace
} // namespace velmora
