/*
 * Starts the desktop program: it reads the command line, sets the style sheet, opens one of two
 * top-level windows and runs the event loop. With --mailbox it shows the mailbox browser for the
 * profile named by --profile. Otherwise it locates the installation from the program's folder or
 * the --ini file and shows the company window. A QuorvelError raised while either window is being
 * set up is shown in a message box, and the program ends with status 1.
 */
#include "Version.h"
#include "app/Installation.h"
#include "app/ui/AmethystStyle.h"
#include "app/ui/MessageBoxOperator.h"
#include "app/ui/TFormCompany.h"
#include "common/QuorvelError.h"
#include "transport/mapi/session/MailProfiles.h"
#include "transport/mapi/ui/TfrmMain.h"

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
    const QCommandLineOption mailboxOption(QStringLiteral("mailbox"),
                                           QStringLiteral("Open the mailbox browser of a mail profile."));
    parser.addOption(mailboxOption);
    const QCommandLineOption profileOption(
        QStringLiteral("profile"),
        QStringLiteral("With --mailbox: the mail profile to open (default: Default)."),
        QStringLiteral("NAME"));
    parser.addOption(profileOption);
    // process prints the help text and exits for --help, and it stops with an error message on an
    // unknown option.
    parser.process(app);

    app.setStyleSheet(quorvel::AmethystStyle::styleSheet());

    quorvel::MessageBoxOperator messageBoxes;
    if (parser.isSet(mailboxOption)) {
        try {
            // The browser is built inside the try so that it lives through app.exec(). An error
            // thrown while it is constructed reaches the catch below.
            quorvel::transport::mapi::ui::TfrmMain mailbox(
                messageBoxes, quorvel::transport::mapi::MailProfiles(), parser.value(profileOption));
            mailbox.show();
            return app.exec();
        } catch (const quorvel::QuorvelError& error) {
            messageBoxes.error(error.text());
            return 1;
        }
    }
    // Declared outside the try so that the installation outlives it. It stays empty only on the
    // path that returns.
    std::optional<quorvel::Installation> located;
    try {
        located =
            quorvel::Installation::locate(QCoreApplication::applicationDirPath(), parser.value(iniOption));
    } catch (const quorvel::QuorvelError& error) {
        // A start-up file that cannot be read: say which and why, rather than end without a word.
        messageBoxes.error(error.text());
        return 1;
    }
    // Always set here, since the catch above returns.
    const quorvel::Installation& installation = *located;
    quorvel::TFormCompany companyWindow(installation, messageBoxes);
    companyWindow.show();
    return app.exec();
}
