#pragma once
// The benchmark binary has no Qt application of its own: the first benchmark
// that needs one makes it, offscreen, with the widgets the GUI cases use, so
// every case finds the same kind of application whatever runs first.

#include "host/gui/UiService.h"
#include "host/gui/UiServiceRecording.h"

#include <QApplication>
#include <QStyleFactory>
#include <memory>

namespace velmora::bench {

inline void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "velmora_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    SetUiService(std::make_unique<TRecordingUiService>());
}

} // namespace velmora::bench
