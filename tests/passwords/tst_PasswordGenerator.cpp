/*
 * Checks the password helpers from outside: the alphabet and special-character constants, the
 * shape of what GeneratePassword returns, how evenly RandomPassword and NumericPassword draw, and
 * which characters the four class tests accept. The statistical slots draw tens of thousands of
 * values and allow wide margins, so a fair source passes while a skewed, truncated or repeating
 * one fails. No slot shares state with another, so they can run in any order.
 */
#include "passwords/PasswordGenerator.h"

#include <QSet>
#include <QTest>

using namespace quorvel::passwords;

class TestPasswordGenerator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alphabetsHoldTheAgreedCharacters()
    {
        // The alphabet runs from '1' to 'z' over 81 characters; the generation slot below shows
        // that 0, I, O and the space are left out.
        QCOMPARE(PasswordAlphabet.size(), 81);
        QCOMPARE(PasswordAlphabet.front(), QLatin1Char('1'));
        QCOMPARE(PasswordAlphabet.back(), QLatin1Char('z'));
        QCOMPARE(SpecialCharacters.size(), 31);
        // The first 22 special characters belong to the alphabet and can be generated; the last
        // nine, compared just below, lie outside it but still count as special for
        // HasSpecialCharacter.
        QVERIFY(PasswordAlphabet.contains(SpecialCharacters.left(22)));
        QCOMPARE(SpecialCharacters.right(9), QLatin1StringView(";:\"{[}]|\\"));
    }

    void generatedPasswordsKeepTheirGuarantees()
    {
        const QString never = QStringLiteral("0IO ;:\"{[}]|\\");
        const QLatin1StringView generatedSpecials = SpecialCharacters.left(22);
        constexpr int samples = 20000;
        QSet<QString> seen;
        seen.reserve(samples);
        for (int i = 0; i < samples; ++i) {
            const QString password = GeneratePassword();
            // Every password is eight characters and holds at least one character of each of the
            // four classes.
            QCOMPARE(password.size(), 8);
            bool digit = false, upper = false, lower = false, special = false;
            for (const QChar c : password) {
                QVERIFY2(PasswordAlphabet.contains(c), qPrintable(password));
                QVERIFY2(!never.contains(c), qPrintable(password));
                // The classes are tallied here with plain ranges rather than the Has helpers, so
                // the generator is checked on its own terms; digits start at 1 because 0 is never
                // emitted.
                digit |= c >= u'1' && c <= u'9';
                upper |= c >= u'A' && c <= u'Z';
                lower |= c >= u'a' && c <= u'z';
                special |= generatedSpecials.contains(c);
            }
            QVERIFY2(digit && upper && lower && special, qPrintable(password));
            seen.insert(password);
        }
        // Back-to-back calls: a clock-reseeded generator repeats itself within one clock tick. Among
        // 81^8 possible passwords a repeat in this sample is otherwise practically impossible.
        QCOMPARE(seen.size(), samples);
    }

    // Every alphabet position must be reachable and none strongly favoured (a modulo or an off-by-one in
    // the range shows up as a missing "z" or a skewed count).
    void randomPasswordUsesTheWholeAlphabetEvenly()
    {
        QHash<QChar, int> counts;
        constexpr int draws = 8 * 10000;
        // Each RandomPassword result is taken as eight characters, so 10,000 calls give the 80,000
        // draws counted.
        for (int i = 0; i < draws / 8; ++i) {
            for (const QChar c : RandomPassword()) {
                ++counts[c];
            }
        }
        // Every one of the 81 alphabet characters must turn up at least once.
        QCOMPARE(counts.size(), 81);
        const double expected = double(draws) / 81; // about 988; a fair count stays well inside +-25 %
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            // With 80,000 / 81 = 987.7 expected, a count must lie between about 741 and 1235.
            QVERIFY2(it.value() > expected * 0.75 && it.value() < expected * 1.25,
                     qPrintable(QStringLiteral("%1 drawn %2 times").arg(it.key()).arg(it.value())));
        }
    }

    void characterClasses_data()
    {
        // A row gives the text and whether HasDigit, HasUpperCase, HasLowerCase and
        // HasSpecialCharacter should each find their class. The helpers accept characters the
        // generator never emits, such as 0, I, O and the nine excluded specials, and reject
        // letters and digits outside ASCII.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digit");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<bool>("lower");
        QTest::addColumn<bool>("special");
        QTest::newRow("empty") << QString() << false << false << false << false;
        QTest::newRow("zero counts as a digit") << QStringLiteral("0") << true << false << false << false;
        QTest::newRow("I and O count as upper case")
            << QStringLiteral("IO") << false << true << false << false;
        QTest::newRow("semicolon") << QStringLiteral("ab;") << false << false << true << true;
        QTest::newRow("quotation mark") << QStringLiteral("\"") << false << false << false << true;
        QTest::newRow("backslash") << QStringLiteral("X\\") << false << true << false << true;
        QTest::newRow("vertical line and brackets")
            << QStringLiteral("|{}[]:") << false << false << false << true;
        QTest::newRow("alphabet specials") << QStringLiteral("?`~") << false << false << false << true;
        QTest::newRow("space is nothing") << QStringLiteral(" ") << false << false << false << false;
        QTest::newRow("apostrophe is not special") << QStringLiteral("'") << false << false << false << false;
        QTest::newRow("accented letters belong to no class")
            << QStringLiteral("\u00E9\u00C9\u00FC\u00DF") << false << false << false << false;
        QTest::newRow("other scripts' digits")
            << QStringLiteral("\u0663\uFF11") << false << false << false << false;
        QTest::newRow("full-width letters")
            << QStringLiteral("\uFF21\uFF41") << false << false << false << false;
        QTest::newRow("all four") << QStringLiteral("aB3$") << true << true << true << true;
        // Three characters of no class come first, so the digit test has to look at the last
        // character to answer true.
        QTest::newRow("class found at the end")
            << QStringLiteral("\u00E9\u00E9\u00E99") << true << false << false << false;
    }
    void characterClasses()
    {
        QFETCH(QString, text);
        QFETCH(bool, digit);
        QFETCH(bool, upper);
        QFETCH(bool, lower);
        QFETCH(bool, special);
        QCOMPARE(HasDigit(text), digit);
        QCOMPARE(HasUpperCase(text), upper);
        QCOMPARE(HasLowerCase(text), lower);
        QCOMPARE(HasSpecialCharacter(text), special);
    }

    void numericPasswordCoversItsRange()
    {
        constexpr int draws = 20000;
        int belowTenMillion = 0;
        quint32 highest = 0;
        QSet<quint32> seen;
        for (int i = 0; i < draws; ++i) {
            const quint32 value = NumericPassword();
            // Never more than eight decimal digits.
            QVERIFY2(value <= 99'999'999u, qPrintable(QString::number(value)));
            belowTenMillion += value < 10'000'000u ? 1 : 0;
            highest = qMax(highest, value);
            seen.insert(value);
        }
        // About one draw in ten is below 10,000,000; 1,500 to 2,500 of 20,000 is far outside chance.
        QVERIFY2(belowTenMillion > 1500 && belowTenMillion < 2500,
                 qPrintable(QString::number(belowTenMillion)));
        // The top of the range is reached too (a draw confined to a lower range would stay below this).
        QVERIFY2(highest >= 99'000'000u, qPrintable(QString::number(highest)));
        // 20,000 draws from 10^8 values give about two equal pairs by chance; a stuck source gives many.
        QVERIFY2(seen.size() >= draws - 10, qPrintable(QString::number(seen.size())));
    }
};

QTEST_GUILESS_MAIN(TestPasswordGenerator)
#include "tst_PasswordGenerator.moc"
