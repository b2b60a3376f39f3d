// velmora: the command-line runner.
#include "host/rtl/FormatSettings.h"

#include <QCoreApplication>
#include <cstdio>

static int PrintUsage()
{
    std::fputs("usage: velmora run FILE      compile and run a script unit\n"
               "       velmora check FILE    compile only and report errors\n",
               stderr);
    return 2;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Number and date texts follow the user's locale.
    velmora::InitFormatSettingsFromSystem();
    return PrintUsage();
}
