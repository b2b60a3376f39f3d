/*
 * Checks that exceptions keep their concrete class through Clone and Raise, and that Raise<T>
 * substitutes %1 placeholders into both Message and what().
 */
#include "host/rtl/Exceptions.h"
#include <gtest/gtest.h>

using namespace velmora;

TEST(Exceptions, KeepTheirClassNameThroughCloneAndRaise)
{
    const EDivByZero original("Division by zero");
    std::unique_ptr<Exception> copy(original.Clone());
    EXPECT_STREQ(copy->ClassName(), "EDivByZero");
    EXPECT_EQ(copy->Message(), "Division by zero");
    try {
        copy->Raise();
        FAIL() << "Raise returned";
    } catch (const EIntError& e) {
        EXPECT_STREQ(e.ClassName(), "EDivByZero");
    }
}

TEST(Exceptions, RaiseFillsPlaceholders)
{
    try {
        Raise<EConvertError>("'%1' is not a valid integer value", QString("x1"));
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
        EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
        return;
    }
    FAIL() << "nothing raised";
}
