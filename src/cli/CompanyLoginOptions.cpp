/*
 * Turns the options shared by company commands into a logged-in CompanySession, following the
 * login dialog's steps. All options are checked first. Then the password is read, the installation
 * located, and the company looked up in the catalog and connected. LoginFlow is then driven
 * through begin, show, leaving the ID box, attempt and close. A period or cycle left off the
 * command line takes the dialog's default. The result holds the session, company, login and
 * service-row outcome, and for a dispatch run also the run lock.
 */
#include "cli/CompanyLoginOptions.h"

#include "app/CompanyCatalog.h"
#include "app/Installation.h"
#include "app/LoginFlow.h"
#include "app/PayrollPeriod.h"
#include "cli/LoginRefused.h"
#include "cli/PasswordSource.h"
#include "dispatch/run/ServiceRowRefresh.h"

#include <QRegularExpression>

namespace quorvel::cli {

namespace {
const QCommandLineOption companyOption(QStringLiteral("company"), QStringLiteral("Company code."),
                                       QStringLiteral("CODE"));
const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("User ID (up to 8 characters)."),
                                    QStringLiteral("ID"));
const QCommandLineOption
    periodOption(QStringLiteral("period"),
                 QStringLiteral("Payroll period YYYYMM (default: the user's last period, "
                                "else the current month)."),
                 QStringLiteral("YYYYMM"));
const QCommandLineOption cycleOption(QStringLiteral("cycle"),
                                     QStringLiteral("Pay cycle (default: the user's last cycle, else E)."),
                                     QStringLiteral("C"));
const QCommandLineOption
    passwordFileOption(QStringLiteral("password-file"),
                       QStringLiteral("File whose first line is the password (used when %1 is not set).")
                           .arg(QLatin1String(PasswordSource::environmentVariable)),
                       QStringLiteral("FILE"));

constexpr int maxUserIdLength = 8;

// Example: without --company this throws "--company is required". An option given with an empty
// value counts as missing too.
QString required(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    const QString value = parser.value(option);
    if (value.isEmpty())
        throw UsageError(QStringLiteral("--%1 is required").arg(option.names().constFirst()));
    return value;
}
} // namespace

CompanyLoginOptions::CompanyLoginOptions(std::function<QDate()> today) : m_today(std::move(today)) {}

void CompanyLoginOptions::addTo(QCommandLineParser& parser) const
{
    parser.addOptions({companyOption, userOption, periodOption, cycleOption, passwordFileOption});
}

CompanyLoginOptions::LoggedIn CompanyLoginOptions::logIn(const QCommandLineParser& parser,
                                                         CliContext& context, RunLock runLock) const
{
    const QString code = required(parser, companyOption);
    // The ID box forces upper case.
    const QString userId = required(parser, userOption).toUpper();
    // A nine-character ID is refused here, before any password or database work.
    if (userId.size() > maxUserIdLength)
        throw UsageError(QStringLiteral("--user takes at most %1 characters").arg(maxUserIdLength));
    QString period = parser.value(periodOption);
    // Only an explicit --period is checked here; when it is left out, the defaults below fill it.
    // Example: "20245" fails the six-digit pattern, and a six-digit value must also pass
    // PayrollPeriod::checkMonth.
    if (parser.isSet(periodOption)) {
        static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
        if (!sixDigits.match(period).hasMatch() ||
            PayrollPeriod::checkMonth(period) != PayrollPeriod::MonthCheck::Valid)
            throw UsageError(
                QStringLiteral("--period must be YYYYMM with a month from 01 to 12, not '%1'").arg(period));
    }
    QString cycle = parser.value(cycleOption);
    // An empty value given as "--cycle=" is refused, while an absent --cycle takes the default
    // below.
    if (parser.isSet(cycleOption) && cycle.isEmpty())
        throw UsageError(QStringLiteral("--cycle needs a value"));

    // The password is read before the installation or any database is opened.
    const QString password = PasswordSource::read(parser.value(passwordFileOption), context.err);

    const Installation installation = Installation::locate(context.programFolder, context.iniPath);
    CompanyCatalog catalog;
    catalog.open(installation.basePath());
    if (!catalog.select(code))
        throw UsageError(
            QStringLiteral("there is no company '%1' (quorvel-cli companies lists them)").arg(code));

    LoggedIn result;
    // select succeeded, so current() points to the chosen company. Its name goes to flow.close
    // below.
    result.company = *catalog.current();
    result.session = std::make_unique<CompanySession>(installation);
    CompanySession& session = *result.session;
    session.connectCompany(code);
    session.openPayrollYears();

    const StartupSettings& settings = installation.settings();
    LoginFlow flow(session, settings.serviceId, settings.servicePassword, m_today);
    flow.beginGetLogin();
    const LoginFlow::Shown shown = flow.show();
    // The dialog's defaults: leaving the ID box loads the user's stored period and cycle.
    QString defaultPeriod = shown.period;
    QString defaultCycle = shown.cycle;
    if (const auto stored = flow.leaveUserId(userId)) {
        if (!stored->period.trimmed().isEmpty())
            defaultPeriod = stored->period;
        if (!stored->cycle.trimmed().isEmpty())
            defaultCycle = stored->cycle;
    }
    if (period.isEmpty())
        period = defaultPeriod;
    if (cycle.isEmpty())
        cycle = defaultCycle;

    // The period is settled before the attempt, which checks it. The cycle is needed only by
    // close.
    const LoginCheck::Verdict verdict = flow.attempt(userId, password, period);
    // The verdict's message is passed on unchanged. CommandLineTool turns LoginRefused into exit
    // status 4.
    if (!verdict.accepted)
        throw LoginRefused(verdict.message);
    const std::optional<LoginResult> login = flow.close(userId, period, cycle, result.company.name);
    if (!login)
        throw LoginRefused(QStringLiteral("The login was not completed"));
    result.login = *login;
    if (runLock == RunLock::TakeForRun) {
        // Before the first write of the run: a second run of the user is refused here, having changed
        // nothing, and the one in progress goes on untouched.
        result.runLock = std::make_unique<dispatch::DispatchRunLock>(
            session.connection(), session.companyCode(), result.login.userid);
        result.prepared = session.prepareServiceRows(result.login.userid, result.login.period);
    } else {
        // Without the run lock, the refresh decision is left to ServiceRowRefresh.
        result.prepared =
            dispatch::ServiceRowRefresh::unlessRunning(session, result.login.userid, result.login.period);
    }
    return result;
}

} // namespace quorvel::cli
