/*
 * Table-driven test of IdentityCardPassword::matches. matches_data lists password and card pairs
 * with the expected answer, and matches runs once per row, fetching the three columns and
 * comparing the result. The rows fix which differences do not count: dashes, blanks and letter
 * case. A changed digit, extra characters, a fragment of the number or an empty card never
 * matches.
 */
#include "common/IdentityCardPassword.h"

#include <QTest>

using quorvel::IdentityCardPassword;

class TestIdentityCardPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What someone guessing from the card would try counts; anything added to the number does not.
    void matches_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("identityCard");
        QTest::addColumn<bool>("matches");
        QTest::newRow("as stored") << "800101-10-1234"
                                   << "800101-10-1234" << true;
        QTest::newRow("without dashes") << "800101101234"
                                        << "800101-10-1234" << true;
        QTest::newRow("blanks around") << " 800101 10 1234 "
                                       << "800101-10-1234" << true;
        QTest::newRow("letter case") << "s1234567d"
                                     << "S1234567D" << true;
        QTest::newRow("one digit off") << "800101-10-1235"
                                       << "800101-10-1234" << false;
        QTest::newRow("number and more") << "800101-10-1234!"
                                         << "800101-10-1234" << false;
        QTest::newRow("part of it") << "1234"
                                    << "800101-10-1234" << false;
        QTest::newRow("no card") << ""
                                 << "" << false;
        // Even a password of dashes is refused when the card is nothing but a dash, just as the
        // empty card is.
        QTest::newRow("card of dashes only") << "--"
                                             << "-" << false;
    }
    void matches()
    {
        QFETCH(QString, password);
        QFETCH(QString, identityCard);
        QFETCH(bool, matches);
        QCOMPARE(IdentityCardPassword::matches(password, identityCard), matches);
    }
};

QTEST_MAIN(TestIdentityCardPassword)
#include "tst_IdentityCardPassword.moc"
