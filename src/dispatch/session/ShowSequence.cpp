#include "dispatch/session/ShowSequence.h"

#include "app/CompanySession.h"
#include "app/StartupSettings.h"
#include "common/QuorvelError.h"
#include "dispatch/run/DispatchRun.h"
#include "dispatch/session/DispatchSession.h"
#include "dispatch/session/DispatchView.h"
#include "dispatch/templates/DefaultTexts.h"
#include "settings/SettingsFolder.h"
#include "settings/SettingsStore.h"
#include "settings/TemplateFile.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel::dispatch {

void ShowSequence::run()
{
    DispatchSession& s = m_session;
    startFromNothing();
    s.setPayslipEncrypted(false);
    s.settings().isRelayEnabled = false;

    applyPayslipEncryptionSwitch();
    s.internetPasswords().close();
    s.company().openEncrypted(s.internetPasswords());

    prepareSettingsFolder();
    loadTemplates();
    s.settings().vUseProt = 0;
    if (!s.connection().isDictionary()) {
        const QString& password = s.startupSettings().tablePassword;
        s.recipients().setTablePassword(password);
        s.statusQuery().setTablePassword(QStringLiteral("empserv"), password);
        s.statusQuery().setTablePassword(QStringLiteral("employee"), password);
    } else {
        s.recipients().setTablePassword(QString());
    }
    readSettings();

    if (m_view) {
        m_view->showStatus(1, dispatch::DispatchRun::readyText());
        m_view->showStatus(3, QStringLiteral("Server:") + s.settings().smtpServer);
    }
    checkPayslipDocumentColumn();
    openTables();

    s.recipients().setProgressCount(s.settings().fieldKeyCount);
    s.recipients().arrfield(s.queryid() == QLatin1String("T") ? s.userid() : QString());
    if (m_view)
        m_view->allowRangeSelection();
    findLogo();
}

void ShowSequence::startFromNothing()
{
    DispatchSession& s = m_session;
    // The window is reused for every company: a showing that stops half-way must not leave the last
    // company's list to tick and mail, nor its settings to send with and to save into this company's file.
    s.setTemplatesRead(false);
    s.setSettingsRead(false);
    s.recipients().close();
    s.vMsg().clear();
    s.vMsg_Password().clear();
    settings::DispatchSettings defaults;
    // A company without a settings file: every key reads as "N" and becomes its default.
    settings::SettingsStore(s.startupSettings().scrambleKey).read(QString(), s.userid(), defaults);
    s.settings() = defaults;
    // "Ready to send" and the last company's server come back only once this company's are read.
    if (m_view) {
        m_view->showStatus(1, QString());
        m_view->showStatus(3, QString());
    }
}

void ShowSequence::applyPayslipEncryptionSwitch()
{
    data::Table& custom = m_session.custom();
    custom.close();
    m_session.company().openPlain(custom);
    // Every "CUSTOMID2" row overrides the one before it, so the last one decides.
    for (custom.first(); !custom.eof(); custom.next()) {
        if (custom.asString(QStringLiteral("PROGRAM")) == QLatin1String("CUSTOMID2"))
            m_session.setPayslipEncrypted(custom.asString(QStringLiteral("PARAMETER")) ==
                                          QLatin1String("ENABLED_PWD"));
    }
}

void ShowSequence::prepareSettingsFolder()
{
    const settings::SettingsFolder folder(m_session.startupSettings().configDir);
    m_session.settings().tempDir = folder.path();
    try {
        folder.ensureExists();
    } catch (const QuorvelError&) {
        // A folder that cannot be made reads like an empty one: every key is "N", no template loads,
        // and the close sequence says once that the settings file cannot be written.
    }
    if (m_view)
        m_view->showTempFolder(QStringLiteral("Temp Folder : ") + folder.path());
}

void ShowSequence::loadTemplates()
{
    DispatchSession& s = m_session;
    s.settings().subjectTemplate.clear();
    s.vMsg().clear();
    s.vMsg_Password().clear();
    s.vFileName().clear();
    if (const auto lines = settings::TemplateFile(s.mailTemplatePath()).load())
        s.vMsg() = *lines;
    if (const auto lines = settings::TemplateFile(s.passwordTemplatePath()).load())
        s.vMsg_Password() = *lines;
    else
        s.vMsg_Password() = DefaultTexts::passwordNotice(false); // the e-leave run loads its own
    s.setTemplatesRead(true);
}

void ShowSequence::readSettings()
{
    // A RELAY_INTERVAL switches the relay timer on (isRelayTimerActive), which the dispatch run's pacer
    // takes over; a bad "PROTOCOL" after it leaves it on all the same.
    const settings::SettingsStore store(m_session.startupSettings().scrambleKey);
    store.read(m_session.settingsFilePath(), m_session.userid(), m_session.settings());
    m_session.setSettingsRead(true);
}

void ShowSequence::checkPayslipDocumentColumn()
{
    data::Table payslips(m_session.connection(), QStringLiteral("TPAYSLIP.adt"));
    payslips.open();
    m_session.setHasStoredPayslips(payslips.hasField(QStringLiteral("TPAYSLIP")));
    payslips.close();
    m_session.recipients().setPdfPayslipField(m_session.hasStoredPayslips());
}

void ShowSequence::openTables()
{
    DispatchSession& s = m_session;
    CompanySession& company = s.company();
    company.openPlain(s.codes());
    company.openEncrypted(s.employees());
    if (!s.queryHeaders().isOpen()) {
        company.openPlain(s.queryHeaders());
        s.seekAllQuery();
    }
    company.openPlain(s.queryDefinitions());
    company.openPlain(s.personalQueries());
}

void ShowSequence::findLogo()
{
    m_session.setLogoFile(QString());
    const QString code = m_session.companyCode();
    // The code comes from the payroll database; one that could reach outside the program's folder
    // names no logo.
    if (code.isEmpty() || code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\')) ||
        code.contains(QChar(0)) || code == QLatin1String("..") || code == QLatin1String("."))
        return;
    const QDir folder(m_session.company().installation().programFolder());
    for (const char* extension : {".bmp", ".jpg"}) {
        const QString path = folder.filePath(code + QLatin1String(extension));
        if (QFileInfo(path).isFile()) {
            m_session.setLogoFile(path);
            return;
        }
    }
}

} // namespace quorvel::dispatch
