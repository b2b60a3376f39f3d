// Entry point of the editor tests: one QApplication on the offscreen
// platform with the Fusion style and fixed fonts, pinned number formats and
// the recording UI service, as for the GUI tests.
#include "host/gui/Application.h"
#include "host/gui/UiServiceRecording.h"
#include "host/rtl/FormatSettings.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    velmora::PinDefaultFormatSettings();
    velmora::SetUiService(std::make_unique<velmora::TRecordingUiService>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
