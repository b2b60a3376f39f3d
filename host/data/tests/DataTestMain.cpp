// Entry point of the data tests: one QCoreApplication (Qt SQL needs one) and
// pinned number and date texts.
#include "host/data/DataRegistration.h"
#include "host/rtl/FormatSettings.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velmora::PinDefaultFormatSettings();
    velmora::RegisterDataClasses();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
