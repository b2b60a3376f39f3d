// Entry point of the test binaries that need no widgets: one QCoreApplication
// for the whole run, so file, locale and event-loop code behaves as in the program.
#include "host/rtl/FormatSettings.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Number and date texts must not depend on the machine's locale.
    velmora::PinDefaultFormatSettings();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
