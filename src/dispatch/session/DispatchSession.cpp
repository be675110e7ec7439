/*
 * Holds the dispatch window's state and opens the tables it needs, all on the company's one
 * connection. The constructor fixes each table's index and read-only mode and hooks the employee
 * filter to the recipient list. applyLogin then supplies the user, period and cycle that the path
 * helpers, Select and loadMailProfile work with. Select joins the chosen QUERYHD.ADT row to the
 * recipient list: it builds the preset's clause from QUERY.ADT and hands it to
 * RecipientList::Select.
 */
#include "dispatch/session/DispatchSession.h"

#include "app/CompanySession.h"
#include "app/Installation.h"
#include "app/StartupSettings.h"
#include "common/QuorvelError.h"
#include "data/PresetQuery.h"
#include "settings/FileName.h"
#include "settings/SettingsFolder.h"

namespace quorvel::dispatch {

namespace {

const QString kAllQuery = QStringLiteral("ALL");
const QString kCode = QStringLiteral("CODE");

} // namespace

DispatchSession::DispatchSession(CompanySession& company, Operator& op)
    : m_company(company), m_operator(op), m_custom(company.connection(), QStringLiteral("CUSTOM")),
      m_intPass(company.connection(), QStringLiteral("INTPASS.ADT")),
      m_codes(company.connection(), QStringLiteral("CODE.ADT")),
      m_employees(company.connection(), QStringLiteral("employee.ADT")),
      m_queryHeaders(company.connection(), QStringLiteral("QUERYHD.ADT")),
      m_queries(company.connection(), QStringLiteral("QUERY.ADT")),
      m_personalQueries(company.connection(), QStringLiteral("PQUERY.ADT")),
      m_statusQuery(company.connection()), m_passwordListing(company.connection()),
      m_recipients(company.connection(), op)
{
    m_intPass.setIndexFieldNames(QStringLiteral("ID"));
    m_codes.setIndexFieldNames(QStringLiteral("CODE;CATEGORY"));
    m_employees.setIndexFieldNames(QStringLiteral("EMP_NO"));
    m_queryHeaders.setIndexFieldNames(kCode);
    m_queries.setIndexFieldNames(QStringLiteral("CODE;ID"));
    m_queries.setReadOnly(true);
    m_personalQueries.setIndexFieldNames(kCode);
    m_personalQueries.setReadOnly(true);
    // The filter captures this, so it holds only while this session lives. setEmployeeFilter
    // decides when it applies.
    m_employees.setRowFilter([this](const data::Record& employee) { return acceptsEmployee(employee); });
}

DispatchLogin DispatchSession::dispatchLogin() const
{
    return {m_userid,
            m_period,
            m_cycle,
            companyCode(),
            m_companyName,
            m_company.installation().programFolder(),
            startupSettings().pdfOwnerPassword};
}

data::Connection& DispatchSession::connection()
{
    return m_company.connection();
}

const StartupSettings& DispatchSession::startupSettings() const
{
    return m_company.installation().settings();
}

const QString& DispatchSession::companyCode() const
{
    return m_company.companyCode();
}

void DispatchSession::applyLogin(const LoginResult& login)
{
    m_userid = login.userid;
    m_period = login.period;
    m_isHideWage = login.isHideWage;
    m_cycle = login.cycle;
    if (login.queryid)
        m_queryid = *login.queryid;
    // The recipient list gets the same user, period, cycle and wage flag, since its statements
    // bind them as parameters.
    m_recipients.setLogin({m_userid, m_period, m_cycle, m_isHideWage});
}

QString DispatchSession::settingsFilePath() const
{
    // All three paths join the settings folder of m_settings.tempDir with a file name built from
    // the company code.
    return settings::SettingsFolder(m_settings.tempDir)
        .filePath(settings::getFileName(settings::kSettingsFileName, settings::kSettingsFileExtension,
                                        companyCode()));
}

QString DispatchSession::mailTemplatePath() const
{
    return settings::SettingsFolder(m_settings.tempDir)
        .filePath(
            settings::getFileName(settings::kMailTemplateName, settings::kTemplateExtension, companyCode()));
}

QString DispatchSession::passwordTemplatePath() const
{
    return settings::SettingsFolder(m_settings.tempDir)
        .filePath(settings::getFileName(settings::kPasswordTemplateName, settings::kTemplateExtension,
                                        companyCode()));
}

QList<PresetQueryChoice> DispatchSession::queryChoices()
{
    QList<PresetQueryChoice> choices;
    if (!m_queryHeaders.isOpen())
        return choices;
    // Walking the table moves the current row, which is the chosen query. The bookmark puts it
    // back, so chosenQuery is unchanged after listing. An invalid bookmark skips the restore.
    const data::Table::Bookmark here = m_queryHeaders.bookmark();
    for (m_queryHeaders.first(); !m_queryHeaders.eof(); m_queryHeaders.next())
        choices.append({m_queryHeaders.asString(kCode),
                        m_queryHeaders.asString(QStringLiteral("DESCRIPTION")).trimmed()});
    if (here.isValid())
        m_queryHeaders.gotoBookmark(here);
    return choices;
}

QString DispatchSession::chosenQuery() const
{
    if (!m_queryHeaders.isOpen() || m_queryHeaders.eof())
        return {};
    return m_queryHeaders.asString(kCode);
}

void DispatchSession::chooseQuery(const QString& code)
{
    if (!m_queryHeaders.isOpen())
        m_company.openPlain(m_queryHeaders);
    // On success the found row becomes current, and chosenQuery and Select later read it.
    if (!m_queryHeaders.findKey({code}))
        throw QuorvelError(QStringLiteral("There is no preset query %1 in QUERYHD.ADT").arg(code));
}

void DispatchSession::seekAllQuery()
{
    // With no "ALL" row, this falls back to the first row in index order.
    if (!m_queryHeaders.findKey({kAllQuery}))
        m_queryHeaders.first();
}

bool DispatchSession::Select()
{
    // The preset is built fresh from the current login on each call. QUERY.ADT is opened only on
    // first use.
    const data::PresetQuery preset(connection(), {m_userid, m_period, m_isHideWage});
    if (!m_queries.isOpen())
        m_company.openPlain(m_queries);
    const QString clause = preset.PrepareQueryStr(m_queries, chosenQuery());
    return m_recipients.Select(clause);
}

bool DispatchSession::acceptsEmployee(const data::Record& employee)
{
    bool accept = false;
    const QDate lastPayment = employee.asDate(QStringLiteral("LAST_PAYMENT_DATE"));
    // A zero date means no payment is recorded, and the employee goes on to the list check.
    // Otherwise the payment date's yyyyMM text is compared with the period as text. A last payment
    // in an earlier month sorts lower, and the employee is refused.
    if (lastPayment != data::Record::zeroDate() &&
        lastPayment.toString(QStringLiteral("yyyyMM")).compare(m_period) < 0)
        return accept;
    // locate also makes the found row the recipient list's current row.
    accept = m_recipients.locate(employee.asString(QStringLiteral("EMP_NO"))) >= 0;
    return accept;
}

void DispatchSession::setEmployeeFilter(bool on)
{
    m_employees.setFiltered(on);
}

void DispatchSession::loadMailProfile()
{
    data::Table profiles(connection(), QStringLiteral("EMAILPROFILE.ADT"));
    profiles.setIndexFieldNames(QStringLiteral("USERID"));
    m_company.openPlain(profiles);
    if (!profiles.findKey({m_userid}))
        return;
    const auto field = [&profiles](const char* name) { return profiles.asString(QLatin1String(name)); };
    // The columns are copied by their stored names onto the settings fields, overwriting the
    // values those fields held before.
    m_settings.smtpServer = field("IP");
    m_settings.smtpUser = field("NAME");
    m_settings.senderAddress = field("EMAIL");
    m_settings.smtpPassword = field("PWD");
    m_settings.datapath = field("DATAPATH");
    m_settings.IPPORT = field("PROTOCAL");
    m_settings.fileType = field("FILETYPE");
    m_settings.PassRead = field("PASSREAD");
    m_settings.MAILFILE = field("LOTUS_FILE_NAME");
}

} // namespace quorvel::dispatch
