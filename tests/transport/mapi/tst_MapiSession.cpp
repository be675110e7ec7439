// QUORVEL_NEEDS_DOVECOT
#include "DovecotTestServer.h"
#include "MailStoreFixture.h"
#include "ScriptedOperator.h"
#include "transport/mapi/MapiStatusTexts.h"
#include "transport/mapi/session/MapiSession.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::transport::mapi;

namespace {

// An IMAP profile on the test Dovecot that holds no password, so logging on has to ask for one.
MailProfile imapProfile(const DovecotTestServer& dovecot)
{
    MailProfile profile;
    profile.name = MailProfiles::kDefaultProfile;
    // Mailbox user "clerk" on the test server. The CA file lets the server's certificate be
    // verified. `profile.password` stays empty.
    profile.store = dovecot.imapUri(QStringLiteral("clerk"));
    profile.caFile = dovecot.caFile();
    return profile;
}

HResult logonFailure(const MailProfiles& profiles, ScriptedOperator& op)
{
    try {
        // The session that `logon` returns on success is discarded here; only whether and how it
        // fails matters.
        MapiSession::logon(profiles, MailProfiles::kDefaultProfile, op, MapiSession::realStores());
    } catch (const MapiError& error) {
        return error.code();
    }
    // S_OK marks a logon that succeeded, so a comparison with an error code fails visibly.
    return S_OK;
}

} // namespace

class TestMapiSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void passwordIsAskedWhenTheProfileHoldsNone()
    {
        DovecotTestServer dovecot;
        dovecot.resetMailbox(QStringLiteral("clerk"));
        MailStoreFixture fixture;
        fixture.saveProfile(imapProfile(dovecot));

        ScriptedOperator cancelled; // no answer scripted: the question is cancelled
        QCOMPARE(logonFailure(fixture.profiles(), cancelled), MAPI_E_USER_CANCEL);
        // Exactly one question is shown, the password prompt, recorded with a "password: " prefix
        // by the scripted operator.
        QCOMPARE(cancelled.shown().size(), 1);
        QVERIFY(
            cancelled.shown().at(0).startsWith(QStringLiteral("password: Password for the mail profile")));
        // A cancelled logon is reported in a plain message box, unlike other logon failures.
        QVERIFY(MapiStatusTexts::logonFailure(MAPI_E_USER_CANCEL).plainMessageBox);

        ScriptedOperator wrong;
        wrong.answerPasswordNext(QStringLiteral("not-the-password"));
        // A wrong password yields MAPI_E_LOGON_FAILED rather than a cancel, so the answer was sent
        // to the server.
        QCOMPARE(logonFailure(fixture.profiles(), wrong), MAPI_E_LOGON_FAILED);

        ScriptedOperator right;
        right.answerPasswordNext(dovecot.password());
        auto session = MapiSession::logon(fixture.profiles(), MailProfiles::kDefaultProfile, right,
                                          MapiSession::realStores());
        QStringList top;
        for (const MapiSession::FolderNode& node :
             session->folderTree([](const MapiError& error) { QFAIL(qPrintable(error.text())); }))
            top << node.displayName;
        // The standard folders exist from the first logon on.
        for (const QString& folder :
             {MapiSession::kInbox, MapiSession::kOutbox, MapiSession::kSentItems, MapiSession::kDeletedItems})
            QVERIFY2(top.contains(folder), qPrintable(top.join(u',')));
        // The session keeps the password the operator supplied.
        QCOMPARE(session->password(), dovecot.password());
    }

    void profileWithoutStoreOrUnreachableStore()
    {
        MailStoreFixture fixture;
        MailProfile profile = fixture.profiles().get(MailProfiles::kDefaultProfile);
        profile.store.clear();
        fixture.saveProfile(profile);
        ScriptedOperator op;
        // A profile without a store fails with MAPI_E_UNCONFIGURED.
        QCOMPARE(logonFailure(fixture.profiles(), op), MAPI_E_UNCONFIGURED);

        // Port 1 on loopback is expected to have no IMAP server, so the connection attempt must
        // end in MAPI_E_NETWORK_ERROR.
        profile.store = QStringLiteral("imaps://clerk@127.0.0.1:1");
        profile.password = QStringLiteral("secret");
        fixture.saveProfile(profile);
        QCOMPARE(logonFailure(fixture.profiles(), op), MAPI_E_NETWORK_ERROR);
        // The same operator served both logons above, so an empty list shows that neither of them
        // asked anything.
        QCOMPARE(op.shown(), QStringList()); // the profile holds the password: nothing asked
    }
};

QTEST_GUILESS_MAIN(TestMapiSession)
#include "tst_MapiSession.moc"
