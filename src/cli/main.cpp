#include "cli/CommandLineTool.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

namespace {

// Qt's own notes (a missing runtime folder when run as root or from cron, font warnings of the offscreen
// platform) are not the user's doing and must not mix with the tool's output; QUORVEL_QT_MESSAGES=1 shows
// them when they are wanted.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("QUORVEL_QT_MESSAGES"))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietQtMessages);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // Payslips and reports are drawn with the desktop's fonts, which need a GUI application object; the
    // command line never shows a window, so it needs no display either. Commands that draw nothing run on
    // a plain core application.
    std::unique_ptr<QCoreApplication> app;
    if (quorvel::cli::CommandLineTool::drawsDocuments(arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    quorvel::cli::CommandLineTool tool(out, err, QCoreApplication::applicationDirPath());
    return tool.run(app->arguments().mid(1));
}
