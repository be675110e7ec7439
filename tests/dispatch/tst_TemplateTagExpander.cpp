/*
 * Tests the template tag expander and two text filters. TagExpander finds tags made of '<',
 * optional blanks or line breaks, '#' and a name of ASCII letters, digits and underscores, drops
 * the rest up to the next '>', and puts the handler's answer in place of the tag. EchoHandler
 * records each name it is asked for, so each data row shows both the output and the names taken.
 * Further tests cover joining lines with CR LF, linear run time on hostile input, and the
 * KeepAlphaNumeric and StripControlChars filters.
 */
#include "dispatch/documents/KeepAlphaNumeric.h"
#include "dispatch/templates/StripControlChars.h"
#include "dispatch/templates/TagExpander.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

using quorvel::dispatch::KeepAlphaNumeric;
using quorvel::dispatch::StripControlChars;
using quorvel::dispatch::TagExpander;

namespace {

// Answers every tag with its name in brackets, so the expected texts show what was taken for a name;
// "NONE" gets no answer.
struct EchoHandler {
    // A pointer to the test's list, so the handler can be copied into the expander and still
    // record into that list.
    QStringList* names;
    QString operator()(const QString& name) const
    {
        names->append(name);
        // An empty answer for NONE makes its tag vanish from the output.
        return name == QLatin1String("NONE") ? QString() : u'[' + name + u']';
    }
};

} // namespace

class TestTemplateTagExpander : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tagSyntax_data();
    void tagSyntax();
    void linesAreJoinedWithCrLf_data();
    void linesAreJoinedWithCrLf();
    void pathologicalInputsStayLinear();
    void keepAlphaNumeric_data();
    void keepAlphaNumeric();
    void stripControlChars();
};

// The rows pin the grammar: where blanks and line breaks may sit, what ends a name, and which
// malformed openings are left as they stand.
void TestTemplateTagExpander::tagSyntax_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");

    const QStringList none;
    QTest::newRow("plain text") << "Dear all, 5 > 3 and 2 < 4"
                                << "Dear all, 5 > 3 and 2 < 4" << none;
    QTest::newRow("tag") << "Dear <#EMP_NAME>,"
                         << "Dear [EMP_NAME]," << QStringList{"EMP_NAME"};
    QTest::newRow("name as written") << "<#eMp_NaMe>"
                                     << "[eMp_NaMe]" << QStringList{"eMp_NaMe"};
    QTest::newRow("blank before >") << "<#EMP_NAME >!"
                                    << "[EMP_NAME]!" << QStringList{"EMP_NAME"};
    QTest::newRow("blanks around #") << "< # YEAR>"
                                     << "[YEAR]" << QStringList{"YEAR"};
    QTest::newRow("line breaks around #") << "a<\r\n#\r\n\nM>b"
                                          << "a[M]b" << QStringList{"M"};
    QTest::newRow("parameter text dropped") << "<#C width=\"3\"\r\n x>."
                                            << "[C]." << QStringList{"C"};
    // The name stops at '-', and '-NO' is dropped along with the rest up to '>'.
    QTest::newRow("name ends at other char") << "<#EMP-NO>"
                                             << "[EMP]" << QStringList{"EMP"};
    QTest::newRow("underscore and digits") << "<#_a1B2>"
                                           << "[_a1B2]" << QStringList{"_a1B2"};
    QTest::newRow("no # after <") << "<b><#M>"
                                  << "<b>[M]" << QStringList{"M"};
    // Only blanks and line breaks may sit between '<' and '#'; a word or a tab there leaves the
    // text untouched.
    QTest::newRow("# not right after blanks") << "< x #M>"
                                              << "< x #M>" << none;
    QTest::newRow("tab is no blank") << "<\t#M>"
                                     << "<\t#M>" << none;
    QTest::newRow("name starts with digit") << "<#1M>"
                                            << "<#1M>" << none;
    // '#' must be followed by a name; without one the text stays as written.
    QTest::newRow("no name") << "<#> <# >"
                             << "<#> <# >" << none;
    QTest::newRow("unterminated") << "x <#EMP_NAME"
                                  << "x <#EMP_NAME" << none;
    QTest::newRow("unterminated after a tag") << "<#M> <#C"
                                              << "[M] <#C" << QStringList{"M"};
    // A second '<#' inside an open tag starts the tag again from there, so the first '<#' is kept
    // as plain text.
    QTest::newRow("nested opening") << "<#<#M>>"
                                    << "<#[M]>" << QStringList{"M"};
    // The first '>' closes the tag, so '<#B' is dropped as part of A's parameter text and the
    // later '>' stays.
    QTest::newRow("next > ends the tag") << "<#A <#B> c>"
                                         << "[A] c>" << QStringList{"A"};
    QTest::newRow("adjacent tags") << "<#YEAR><#M>"
                                   << "[YEAR][M]" << QStringList{"YEAR", "M"};
    QTest::newRow("unanswered tag vanishes") << "a<#NONE>b"
                                             << "ab" << QStringList{"NONE"};
    QTest::newRow("< at the end") << "ends with <"
                                  << "ends with <" << none;
    QTest::newRow("non-ASCII kept") << "Zoë <#M> – ok"
                                    << "Zoë [M] – ok" << QStringList{"M"};
    // Only ASCII letters count in a name, so 'é' ends the name and is dropped with the parameter
    // text.
    QTest::newRow("non-ASCII letter ends name") << "<#Mé>"
                                                << "[M]" << QStringList{"M"};
}

void TestTemplateTagExpander::tagSyntax()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);

    QStringList seen;
    // The handler is called once per tag, in the order the tags appear.
    QCOMPARE(TagExpander(EchoHandler{&seen}).expand(text), expected);
    QCOMPARE(seen, names);
}

// Every line, the last one included, gets CR LF. Lines are joined before expansion, so a tag may
// span lines.
void TestTemplateTagExpander::linesAreJoinedWithCrLf_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no lines") << QStringList{} << QString();
    QTest::newRow("one empty line") << QStringList{""} << "\r\n";
    QTest::newRow("last line too") << QStringList{"Dear <#N>,", "", "Bye"} << "Dear [N],\r\n\r\nBye\r\n";
    // The joined text is x <, CR LF, #N, CR LF, two blanks, >y and CR LF; its tag spans the breaks
    // and becomes [N].
    QTest::newRow("tag across lines") << QStringList{"x <", "#N", "  >y"} << "x [N]y\r\n";
}

void TestTemplateTagExpander::linesAreJoinedWithCrLf()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);

    QStringList seen;
    QCOMPARE(TagExpander(EchoHandler{&seen}).expandLines(lines), expected);
}

// Templates come from an editor anyone in the office can type into. No input may stall the run: an
// expander that kept trying every "<#" after the last ">" would search the rest of the text each time,
// which on the long unterminated input here takes many seconds.
void TestTemplateTagExpander::pathologicalInputsStayLinear()
{
    // Random texts are built from fragments that open, nest or break tags. The seed is fixed so
    // every run sees the same 300 inputs.
    const QStringList fragments = {"<", "#",  ">",    "<#",   "<#<#", "<# ", "< #",  "\r\n",
                                   " ", "A",  "_x9",  "9",    "<#M",  ">>",  "<#M>", "<<##",
                                   "é", "\t", "<#\n", "\x01", "#>",   "<#_", "<\r#", "<#YEAR "};
    QList<QString> inputs;
    QRandomGenerator random(20260101);
    for (int i = 0; i < 300; ++i) {
        QString text;
        const int pieces = random.bounded(1, 200);
        for (int p = 0; p < pieces; ++p)
            text += fragments.at(random.bounded(fragments.size()));
        inputs << text;
    }
    // Large inputs, each aimed at one way a scanner could fall back and rescan. The repeated '<#A'
    // alone comes to 3 × 400,000 = 1.2 million characters.
    const int big = 200000;
    inputs << QString("<#A").repeated(2 * big) << QString("<#<#").repeated(big) << QString("< ").repeated(big)
           << QStringLiteral("<#") + QString(big * 4, u' ')
           << QStringLiteral("<") + QString(big * 4, u'\n') + u'#' << QString("<#A ").repeated(big) + u'>'
           << QStringLiteral("<#") + QString(big * 4, u'a') << QString("<#A>").repeated(big)
           << QString(big * 4, u'<');

    QElapsedTimer timer;
    timer.start();
    int calls = 0;
    for (const QString& text : inputs) {
        // Counts calls and answers an empty name with a marker, so any tag wrongly taken with no
        // name would show up in the result.
        const TagExpander expander([&calls](const QString& name) {
            ++calls;
            return name.isEmpty() ? QStringLiteral("EMPTY NAME") : QString();
        });
        const QString result = expander.expand(text);
        // With every tag answered by nothing, the result can only shrink, and text without "<#" stays.
        QVERIFY(result.size() <= text.size());
        QVERIFY(!result.contains(QLatin1String("EMPTY NAME")));
        // Text that lacks either '<' or '>' can hold no complete tag and must come back unchanged.
        if (!text.contains(u'<') || !text.contains(u'>'))
            QCOMPARE(result, text);
    }
    // The other inputs add tags on top of the repeated '<#A>', so the count is strictly greater
    // than big.
    QCOMPARE_GT(calls, big); // the "<#A>" input alone has that many tags
    // All inputs together must finish within 5 s.
    QCOMPARE_LT(timer.elapsed(), 5000);
}

void TestTemplateTagExpander::keepAlphaNumeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Only ASCII letters and digits survive; '-', '_', blanks, '/' and non-ASCII letters are
    // removed.
    QTest::newRow("employee number") << "A-0017"
                                     << "A0017";
    QTest::newRow("ASCII only") << "Zoë_9 /ü"
                                << "Zo9";
    QTest::newRow("nothing left") << " -_./"
                                  << "";
}

void TestTemplateTagExpander::keepAlphaNumeric()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(KeepAlphaNumeric(text), expected);
}

void TestTemplateTagExpander::stripControlChars()
{
    // Builds codes 0 to 33 followed by two non-ASCII characters. The expected result keeps 31, the
    // blank (32), '!' (33) and both non-ASCII characters, so only codes 0 to 30 are removed.
    QString text;
    for (char16_t code = 0; code <= 33; ++code)
        text += QChar(code);
    text += QStringLiteral("é€");
    QCOMPARE(StripControlChars(text), QString(QChar(31)) + QStringLiteral(" !é€"));
}

// Runs without a GUI application, since no widgets are used.
QTEST_GUILESS_MAIN(TestTemplateTagExpander)
#include "tst_TemplateTagExpander.moc"
