#pragma once

#include "app/CompanySession.h"
#include "app/LoginResult.h"
#include "dispatch/ui/TForm1.h"
#include "support/DemoSite.h"
#include "support/ScriptedOperator.h"
#include "widgets/TFormMsg.h"

namespace quorvel::test {

// The dispatch window of one logged-in user (ADMIN, 202612/E) of a demo company, without the company and
// login windows before it. A test's own fixture derives from it, adds what it watches, then calls open().
struct DispatchWindowFixture {
    explicit DispatchWindowFixture(const DemoSite& site, const QString& code = QStringLiteral("DEMO"))
        : session(site.installation()), progress(op), form(session, op, &progress)
    {
        session.connectCompany(code);
    }
    ~DispatchWindowFixture() { form.close(); }
    DispatchWindowFixture(const DispatchWindowFixture&) = delete;
    DispatchWindowFixture& operator=(const DispatchWindowFixture&) = delete;

    // Logs in and shows the window; a company name set here is the one its caption and reports show.
    void open(const QString& companyName = {})
    {
        form.applyLogin(LoginResult::make(QStringLiteral("ADMIN"), QStringLiteral("202612"),
                                          QStringLiteral("E"), QStringLiteral("Demo Trading Sdn Bhd"),
                                          QStringLiteral("F"), QStringLiteral("F")));
        if (!companyName.isEmpty())
            form.setCompanyName(companyName);
        form.show();
    }

    ScriptedOperator op;
    CompanySession session;
    TFormMsg progress;
    dispatch::TForm1 form;
};

} // namespace quorvel::test
