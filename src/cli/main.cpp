#include "cli/CommandLineTool.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // Payslip documents are drawn with the desktop's fonts, which need a GUI application object;
    // the command line never shows a window, so it needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    quorvel::cli::CommandLineTool tool(out, err, QCoreApplication::applicationDirPath());
    return tool.run(app.arguments().mid(1));
}
