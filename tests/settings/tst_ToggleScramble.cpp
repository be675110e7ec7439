/*
 * Checks the password scrambling. ToggleScramble turns plain text into hex pairs ended by "$",
 * turns such text back, and takes its key from a constant. scramblePassword and unscramblePassword
 * wrap it, so that any typed Latin-1 password round-trips and stored text is unscrambled only when
 * it has the scrambled form. The expected strings follow an XOR of each character code with the
 * key digit at its position, written as hex.
 */
#include "common/QuorvelError.h"
#include "settings/ToggleScramble.h"

#include <QTest>

using quorvel::QuorvelError;
using quorvel::settings::isScrambledPassword;
using quorvel::settings::scramblePassword;
using quorvel::settings::ToggleScramble;
using quorvel::settings::unscramblePassword;

// With the default constant "Qv#7" the key digits are "811183555".
class TestToggleScramble : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toggles_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("empty") << QString() << QString();
        // 'N' is 0x4E and the first key digit '8' is 0x38; their XOR 0x76 gives "76$".
        QTest::newRow("unset key scrambles") << QStringLiteral("N") << QStringLiteral("76$");
        QTest::newRow("typed password") << QStringLiteral("Secret#1") << QStringLiteral("6B5452435D471604$");
        // The tenth character meets the first key digit again: 0x61 XOR '8' gives 59 at both the
        // first and the tenth pair.
        QTest::newRow("key cycles after nine characters")
            << QStringLiteral("aaaaaaaaaa") << QStringLiteral("59505050595254545459$");
        QTest::newRow("latin-1 character") << QStringLiteral("\u00e9") << QStringLiteral("D1$");
        // 0x100 XOR 0x38 is 0x138, three hex digits that no longer fit the pairs the reverse
        // direction reads; scramblePassword refuses such characters, as tested further down.
        QTest::newRow("above U+00FF gives three digits")
            << QStringLiteral("\u0100") << QStringLiteral("138$");
        // Text ending in "$" is taken as scrambled: 0x59 XOR '8' gives 'a', and 0x53 and 0x52 XOR
        // '1' give 'b' and 'c'.
        QTest::newRow("unscramble") << QStringLiteral("595352$") << QStringLiteral("abc");
        QTest::newRow("lower-case hex") << QStringLiteral("7a$") << QStringLiteral("B");
        QTest::newRow("odd digit count drops the last") << QStringLiteral("595$") << QStringLiteral("a");
        QTest::newRow("dollar alone") << QStringLiteral("$") << QString();
        // "ZZ" counts as 0, and 0 XOR '8' (0x38) is '8' itself.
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
        // Two hex digits per character plus the dollar: 20 characters give 41.
        QCOMPARE(scrambled.size(), password.size() * 2 + 1);
        QCOMPARE(ToggleScramble(scrambled), password);
        // Scrambling again gives the same text, so no key position carries over between calls.
        QCOMPARE(ToggleScramble(password), scrambled);
    }

    // Whatever is typed is stored so that it reads back as typed, also text that ends in "$" or looks
    // scrambled itself.
    void storedPasswordReadsBackAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("ends in a dollar") << QStringLiteral("Pay2026$");
        QTest::newRow("dollar alone") << QStringLiteral("$");
        QTest::newRow("looks scrambled") << QStringLiteral("41$");
        QTest::newRow("scrambled text of another password") << QStringLiteral("6B5452435D471604$");
        QTest::newRow("the unset marker") << QStringLiteral("N");
        QTest::newRow("latin-1 and blanks") << QStringLiteral(" caf\u00e9 \u00ff ");
    }
    void storedPasswordReadsBackAsTyped()
    {
        QFETCH(QString, typed);
        const QString stored = scramblePassword(typed);
        // ToggleScramble would unscramble text like "41$", but scramblePassword always scrambles,
        // so the stored form is twice the length plus one even for text already in that form.
        QVERIFY(isScrambledPassword(stored));
        QCOMPARE(stored.size(), typed.size() * 2 + 1);
        QCOMPARE(unscramblePassword(stored), typed);
    }

    void storedTextIsScrambledOnlyWhenHexPairsAndDollar_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        QTest::newRow("written by earlier versions")
            << QStringLiteral("6B5452435D471604$") << QStringLiteral("Secret#1");
        QTest::newRow("lower-case hex") << QStringLiteral("7a$") << QStringLiteral("B");
        QTest::newRow("written by hand") << QStringLiteral("secret") << QStringLiteral("secret");
        QTest::newRow("odd digit count is no scrambled text")
            << QStringLiteral("595$") << QStringLiteral("595$");
        QTest::newRow("not hex") << QStringLiteral("Pay2026$") << QStringLiteral("Pay2026$");
        QTest::newRow("empty") << QString() << QString();
    }
    void storedTextIsScrambledOnlyWhenHexPairsAndDollar()
    {
        QFETCH(QString, stored);
        QFETCH(QString, password);
        // Only an even number of hex digits, of either case, followed by "$" is unscrambled;
        // anything else, the empty string included, comes back unchanged.
        QCOMPARE(unscramblePassword(stored), password);
    }

    void characterAboveLatin1IsRefusedWithoutShowingThePassword()
    {
        for (const QString& typed : {QStringLiteral("pa\u0100ss"), QStringLiteral("euro\u20ac"),
                                     QStringLiteral("smile\U0001F600")}) {
            try {
                scramblePassword(typed);
                QFAIL(qPrintable(QStringLiteral("no error for a password with a character above U+00FF")));
            } catch (const QuorvelError& e) {
                QVERIFY2(e.text().contains(QLatin1String("U+")) &&
                             e.text().contains(QLatin1String("not stored")),
                         qPrintable(e.text()));
                // The message must not quote the password.
                QVERIFY(!e.text().contains(typed));
            }
        }
    }

    void constantDecidesTheKey()
    {
        // "AAAA" gives the key "65656565": 'a' XOR '6' = 0x57.
        QCOMPARE(ToggleScramble(QStringLiteral("a"), QStringLiteral("AAAA")), QStringLiteral("57$"));
        QCOMPARE(ToggleScramble(QStringLiteral("57$"), QStringLiteral("AAAA")), QStringLiteral("a"));
        // An empty constant throws QuorvelError rather than giving a key.
        QVERIFY_THROWS_EXCEPTION(QuorvelError, ToggleScramble(QStringLiteral("a"), QString()));
    }
};

QTEST_GUILESS_MAIN(TestToggleScramble)
#include "tst_ToggleScramble.moc"
