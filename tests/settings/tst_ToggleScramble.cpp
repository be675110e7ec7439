#include "app/QuorvelError.h"
#include "settings/ToggleScramble.h"

#include <QTest>

using quorvel::QuorvelError;
using quorvel::settings::ToggleScramble;

// With the default constant "Qv#7" the key digits are "811183555".
class TestToggleScramble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toggles_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("unset key scrambles") << QStringLiteral("N") << QStringLiteral("76$");
        QTest::newRow("typed password") << QStringLiteral("Secret#1") << QStringLiteral("6B5452435D471604$");
        QTest::newRow("key cycles after nine characters")
            << QStringLiteral("aaaaaaaaaa") << QStringLiteral("59505050595254545459$");
        QTest::newRow("latin-1 character") << QStringLiteral("\u00e9") << QStringLiteral("D1$");
        QTest::newRow("above U+00FF gives three digits")
            << QStringLiteral("\u0100") << QStringLiteral("138$");
        QTest::newRow("unscramble") << QStringLiteral("595352$") << QStringLiteral("abc");
        QTest::newRow("lower-case hex") << QStringLiteral("7a$") << QStringLiteral("B");
        QTest::newRow("odd digit count drops the last") << QStringLiteral("595$") << QStringLiteral("a");
        QTest::newRow("dollar alone") << QStringLiteral("$") << QString();
        QTest::newRow("non-hex pair reads as 0") << QStringLiteral("ZZ53$") << QStringLiteral("8b");
        QTest::newRow("signed pair is not hex") << QStringLiteral("-1$") << QStringLiteral("8");
    }
    void toggles()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(ToggleScramble(input), output);
    }

    void scrambledTextComesBackAndKeyRestartsEachCall()
    {
        const QString password = QStringLiteral("p@ss w0rd with 20 ch");
        const QString scrambled = ToggleScramble(password);
        QCOMPARE(scrambled.size(), password.size() * 2 + 1);
        QCOMPARE(ToggleScramble(scrambled), password);
        QCOMPARE(ToggleScramble(password), scrambled);
    }

    void constantDecidesTheKey()
    {
        // "AAAA" gives the key "65656565": 'a' XOR '6' = 0x57.
        QCOMPARE(ToggleScramble(QStringLiteral("a"), QStringLiteral("AAAA")), QStringLiteral("57$"));
        QCOMPARE(ToggleScramble(QStringLiteral("57$"), QStringLiteral("AAAA")), QStringLiteral("a"));
        QVERIFY_THROWS_EXCEPTION(QuorvelError, ToggleScramble(QStringLiteral("a"), QString()));
    }
};

QTEST_GUILESS_MAIN(TestToggleScramble)
#include "tst_ToggleScramble.moc"
