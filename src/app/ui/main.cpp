#include "app/Installation.h"
#include "common/QuorvelError.h"
#include "app/ui/AmethystStyle.h"
#include "app/ui/MessageBoxOperator.h"
#include "app/ui/TFormCompany.h"

#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <optional>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Mails payslips and password notices of a payroll installation."));
    parser.addHelpOption();
    const QCommandLineOption iniOption(
        QStringLiteral("ini"),
        QStringLiteral("The start-up file to use instead of VORTAN.ini beside the program; its folder then "
                       "counts as the program's folder."),
        QStringLiteral("FILE"));
    parser.addOption(iniOption);
    parser.process(app);

    app.setStyleSheet(quorvel::AmethystStyle::styleSheet());

    quorvel::MessageBoxOperator messageBoxes;
    std::optional<quorvel::Installation> located;
    try {
        located =
            quorvel::Installation::locate(QCoreApplication::applicationDirPath(), parser.value(iniOption));
    } catch (const quorvel::QuorvelError& error) {
        // A start-up file that cannot be read: say which and why, rather than end without a word.
        messageBoxes.error(error.text());
        return 1;
    }
    const quorvel::Installation& installation = *located;
    quorvel::TFormCompany companyWindow(installation, messageBoxes);
    companyWindow.show();
    return app.exec();
}
