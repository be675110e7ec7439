#include "dispatch/session/CloseSequence.h"

#include "app/CompanySession.h"
#include "app/StartupSettings.h"
#include "common/Operator.h"
#include "common/QuorvelError.h"
#include "dispatch/session/DispatchSession.h"
#include "settings/SettingsStore.h"
#include "settings/TemplateFile.h"

#include <QFile>

namespace quorvel::dispatch {

void CloseSequence::run()
{
    saveTemplates();
    saveSettings();
    closeTables();
}

void CloseSequence::saveTemplates()
{
    DispatchSession& s = m_session;
    try {
        // A showing that stopped before the templates were read holds none of this company's.
        if (s.templatesRead()) {
            settings::TemplateFile(s.mailTemplatePath()).save(s.vMsg());
            s.vMsg().clear();
            settings::TemplateFile(s.passwordTemplatePath()).save(s.vMsg_Password());
            s.vMsg_Password().clear();
        }
        for (const QString& file : std::as_const(s.vFileName()))
            QFile::remove(file);
        s.vFileName().clear();
    } catch (const std::exception&) {
        // The office has always lost an unsaved template quietly here (a missing settings folder, say);
        // the settings block below reports the folder problem once.
    }
}

void CloseSequence::saveSettings()
{
    // Settings that were not read to the end are partly defaults: written, they would replace the
    // company's sender, password and document protection. The file keeps its line to correct.
    if (!m_session.settingsRead())
        return;
    try {
        settings::SettingsStore(m_session.startupSettings().scrambleKey)
            .write(m_session.settingsFilePath(), m_session.settings());
    } catch (const QuorvelError& e) {
        m_session.op().inform(e.text());
    }
}

void CloseSequence::closeTables()
{
    DispatchSession& s = m_session;
    CompanySession& company = s.company();
    company.leaveSettings().close();
    company.payrollProcesses().close();
    company.payGroups().close();
    s.codes().close();
    s.recipients().query().close();
    s.employees().close();
    s.queryHeaders().close();
    s.queryDefinitions().close();
    s.passwordListingQuery().close();
    s.personalQueries().close();
}

} // namespace quorvel::dispatch
