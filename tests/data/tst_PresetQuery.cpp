/*
 * Checks the SQL condition text that PresetQuery builds from stored query definitions, and the
 * errors it raises for rows it refuses. DefinitionTables creates a throwaway database holding only
 * the QUERY, PQUERY and CQUERY tables and fills them from compact pipe-separated rows.
 * chosenQueryClause drives PrepareQueryStr the way the Select buttons do, while other tests call
 * buildCQueryStr or UserQueryClause directly. errorOf turns a thrown QuorvelError into its message
 * so that data-driven rows can compare exact wording. Every test builds its own DefinitionTables,
 * so no stored rows or ID counters carry over from one test or data row to the next.
 */
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/DatabaseCreator.h"
#include "data/DbError.h"
#include "data/PresetQuery.h"
#include "data/Table.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

using quorvel::QuorvelError;
using quorvel::data::Connection;
using quorvel::data::DatabaseCreator;
using quorvel::data::DbError;
using quorvel::data::PayrollSchema;
using quorvel::data::PresetQuery;
using quorvel::data::Table;

namespace {

// The three definition tables in a throwaway database. Rows are written as
// "code|Field|op|value|type|status|status2|relation"; QUERY rows get IDs 1, 2, ... per code in the
// order given.
class DefinitionTables {
public:
    // Creates the database file in the temporary folder, creates only the three definition tables
    // through the creator's engine, and connects only after that, so the connection opens tables
    // that already exist.
    DefinitionTables()
    {
        // Fails before the empty path of an invalid folder is used for the database file.
        if (!m_dir.isValid())
            throw QuorvelError(QStringLiteral("Cannot create a temporary folder"));
        auto engine = DatabaseCreator::createFile(m_dir.path(), QString());
        QList<PayrollSchema::TableLayout> layouts;
        for (const PayrollSchema::TableLayout& layout : PayrollSchema::companyTables(false)) {
            // The other company tables are left out, so every query in these tests runs against
            // the definition tables alone.
            if (QStringList{"QUERY", "PQUERY", "CQUERY"}.contains(QLatin1String(layout.name)))
                layouts << layout;
        }
        DatabaseCreator::createTables(*engine, layouts);
        m_connection.setPath(m_dir.path());
        m_connection.connect();
    }

    // Inserts each row as one record. For QUERY the ID column is appended, and numbering continues
    // across calls on the same object: adding "HQ|…", "HQ|…", "P|…" gives HQ the IDs 1 and 2, and
    // P the ID 1.
    void add(const QString& table, const QStringList& rows)
    {
        // This order matches the fields of the row text, so the eight split values line up with
        // these names by position.
        static const QStringList columns{"CODE", "FIELD",  "OP",      "VALUE",
                                         "TYPE", "STATUS", "STATUS2", "RELATION"};
        for (const QString& row : rows) {
            const QStringList values = row.split(QLatin1Char('|'));
            // Also catches a value that itself contains '|', because that value splits into extra
            // pieces.
            if (values.size() != columns.size())
                throw QuorvelError(QStringLiteral("Bad fixture row: ") + row);
            QStringList names = columns;
            QList<QVariant> data;
            for (const QString& value : values)
                data << (value.isEmpty() ? QVariant() : QVariant(value));
            // PQUERY and CQUERY rows get no ID. Refused rows in those tables are named by position
            // instead, which refusedUserRowIsNamedByPosition checks.
            if (table == QLatin1String("QUERY")) {
                names << QStringLiteral("ID");
                // QHash default-constructs a missing count as 0, so the pre-increment gives the
                // first row of a code the ID 1.
                data << QVariant(qint64(++m_ids[values.first()]));
            }
            m_connection.engine().insert(table, names, data);
        }
    }

    Connection& connection() { return m_connection; }

private:
    // Declared before m_connection, so the folder exists before the constructor body uses its
    // path. It is also destroyed after the connection, so the folder is removed only once the
    // database is closed.
    QTemporaryDir m_dir;
    Connection m_connection;
    // Last ID handed out per CODE in QUERY.
    QHash<QString, int> m_ids;
};

const QString examplePeriod = QStringLiteral("201602");
// Text expected for the name TERM under examplePeriod. Both bounds are written as MM/DD/YYYY.
const QString termClause = QStringLiteral(" and ( (EMPLOYEE.TERMINATION_DATE >= '02/01/2016') and "
                                          "(EMPLOYEE.TERMINATION_DATE <= '02/28/2016' ))");

// PrepareQueryStr over QUERY.ADT as the Select buttons use it.
QString chosenQueryClause(DefinitionTables& tables, const QString& name,
                          const QString& period = examplePeriod)
{
    // Read-only, with CODE;ID set as the index fields before open(). The rows of one code are then
    // meant to come in the order add inserted them.
    Table query(tables.connection(), QStringLiteral("QUERY.ADT"));
    query.setReadOnly(true);
    query.setIndexFieldNames(QStringLiteral("CODE;ID"));
    query.open();
    // The user is ADMIN and the third value is the flag that standingRestriction calls hideWage,
    // set to "F" here.
    return PresetQuery(tables.connection(), {QStringLiteral("ADMIN"), period, QStringLiteral("F")})
        .PrepareQueryStr(query, name);
}

// Exceptions not derived from QuorvelError pass through and fail the test. The "(no error)" text
// makes a failed comparison show that nothing was thrown, rather than showing an empty message.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const QuorvelError& e) {
        return e.text();
    }
    return QStringLiteral("(no error)");
}

} // namespace

// Each *_data slot feeds rows to the slot of the same name without the suffix.
class TestPresetQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedExamples_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clause");
        // The HQ rows show three rules at work: status and status2 wrap a condition in brackets,
        // each row's relation joins it to the next row, and a type D value typed as DD/MM/YYYY
        // comes out as '03/15/2015'. DEPARTMENT gets the EMPSERV prefix and HIRED_DATE gets
        // EMPLOYEE.
        QTest::newRow("1 HQ") << QStringList{"HQ|DEPARTMENT|=|ACC|A|(||OR", "HQ|DEPARTMENT|=|HR|A||)|AND",
                                             "HQ|HIRED_DATE|>=|15/03/2015|D|||"}
                              << "HQ"
                              << " AND (( EMPSERV.DEPARTMENT = 'ACC' OR EMPSERV.DEPARTMENT = 'HR' )AND "
                                 "EMPLOYEE.HIRED_DATE >= '03/15/2015' )";
        // "YEAR 1975" on a date field becomes an extract(year …) comparison with a bare number. An
        // empty date value compared with = becomes "is null".
        QTest::newRow("2 OLD") << QStringList{"OLD|AGE|>|40|N|||AND", "OLD|DOB|=|YEAR 1975|D|||AND",
                                              "OLD|EMP_NAME|%|TAN%|A|||AND", "OLD|TERMINATION_DATE|=||D|||"}
                               << "OLD"
                               << " AND ( EMPSERV.AGE > 40 AND extract (year from EMPLOYEE.DOB)  = 1975 AND "
                                  "EMPLOYEE.EMP_NAME Like 'TAN%' AND EMPLOYEE.TERMINATION_DATE is null )";
        // An empty date value with <> becomes the negated null test.
        QTest::newRow("3 not null") << QStringList{"LEFT|TERMINATION_DATE|<>||D|||"} << "LEFT"
                                    << " AND ( not  EMPLOYEE.TERMINATION_DATE is null )";
        // Stored TERM rows are never looked up.
        QTest::newRow("4 TERM") << QStringList{"TERM|EMP_NO|=|X|A|||"} << "TERM" << termClause;
    }
    void workedExamples()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, name);
        QFETCH(QString, clause);
        // A fresh database per data row, so the IDs start again at 1.
        DefinitionTables tables;
        tables.add(QStringLiteral("QUERY"), rows);
        QCOMPARE(chosenQueryClause(tables, name), clause);
    }

    // How the other stored rows and the rule order shape the text.
    void conditions_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("clause");
        // A row with a null Field contributes nothing: its "(((", ")))" and AND are all dropped.
        // The OR of the first row joins it directly to the third.
        QTest::newRow("empty Field adds nothing, not even its brackets or relation")
            << QStringList{"Q|EMP_NO|=|A-1|A|||OR", "Q||=|X|A|(((|)))|AND", "Q|EMP_NO|=|A-2|A|||"}
            << " AND ( EMPLOYEE.EMP_NO = 'A-1' OR EMPLOYEE.EMP_NO = 'A-2' )";
        QTest::newRow("only empty Fields") << QStringList{"Q||=|X|A|(||OR"} << QString();
        QTest::newRow("rows of the neighbouring codes stay out")
            << QStringList{"P|AGE|>|1|N|||AND", "Q|AGE|>|2|N|||", "R|AGE|>|3|N|||"}
            << " AND ( EMPSERV.AGE > 2 )";
        // The last row's relation still appears, right before the closing bracket with no space:
        // "AND)".
        QTest::newRow("relation on the last row is copied")
            << QStringList{"Q|EMP_NO|=|A-1|A|||AND"} << " AND ( EMPLOYEE.EMP_NO = 'A-1' AND)";
        // Each single quote is doubled inside the quoted value, so B' becomes 'B''' and the
        // injected text stays part of one literal.
        QTest::newRow("quote in a value is doubled")
            << QStringList{"Q|EMP_NAME|=|O'NEIL' OR 'x'='x|A|||AND", "Q|UNIT|<>|B'|A|||"}
            << " AND ( EMPLOYEE.EMP_NAME = 'O''NEIL'' OR ''x''=''x' AND EMPSERV.UNIT <> 'B''' )";
        QTest::newRow("service code of type D is still quoted")
            << QStringList{"Q|CATEGORY|=|15/03/2015|D|||"} << " AND ( EMPSERV.CATEGORY = '15/03/2015' )";
        QTest::newRow("BONUS_FACTOR is bare whatever its type")
            << QStringList{"Q|BONUS_FACTOR|>=|1.5|A|||"} << " AND ( EMPLOYEE.BONUS_FACTOR >= 1.5 )";
        // "age" does not match AGE, so it gets the EMPLOYEE prefix and not EMPSERV.
        QTest::newRow("field names compare case-sensitively")
            << QStringList{"Q|age|>|40|N|||"} << " AND ( EMPLOYEE.age > 40 )";
        // The number after month=, Day or YEAR is copied as written: "06" keeps its zero and "YEAR
        // 75" gives 75.
        QTest::newRow("month, day and a short year copy")
            << QStringList{"Q|DOB|=|month=06|D|||AND", "Q|DOB|<|Day 15|D|||AND", "Q|DOB|>=|YEAR 75|D|||"}
            << " AND ( extract (month from EMPLOYEE.DOB)  = 06 AND extract (day from EMPLOYEE.DOB)  < 15 AND "
               "extract (year from EMPLOYEE.DOB)  >= 75 )";
        // A value of only blanks counts as empty. With an operator other than =, the result is
        // "not … is null", placed before the row's own "NOT (".
        QTest::newRow("blank date with any other operator is negated")
            << QStringList{"Q|HIRED_DATE|>|   |D|NOT (|)|"}
            << " AND ( not NOT ( EMPLOYEE.HIRED_DATE is null ))";
        // "5/3/2015" is read day first and padded, giving '03/05/2015'. Operators such as "NOT
        // LIKE" and a lower-case relation "or" pass through unchanged.
        QTest::newRow("single-digit day and month, operators kept as stored")
            << QStringList{"Q|HIRED_DATE|<=|5/3/2015|D|||or", "Q|EMP_NAME|NOT LIKE|T%|A|||"}
            << " AND ( EMPLOYEE.HIRED_DATE <= '03/05/2015' or EMPLOYEE.EMP_NAME NOT LIKE 'T%' )";
    }
    void conditions()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, clause);
        DefinitionTables tables;
        tables.add(QStringLiteral("QUERY"), rows);
        QCOMPARE(chosenQueryClause(tables, QStringLiteral("Q")), clause);
    }

    void queryWithoutRowsGivesNoClause()
    {
        DefinitionTables tables;
        QCOMPARE(chosenQueryClause(tables, QStringLiteral("HQ")), QString());
        // The codes A and Z sort on either side of HQ, yet none of their rows are picked up. ALL
        // and lower-case "a" also give no clause, even though rows with code A exist.
        tables.add(QStringLiteral("QUERY"), {"A|AGE|>|1|N|||", "Z|AGE|>|1|N|||"});
        QCOMPARE(chosenQueryClause(tables, QStringLiteral("HQ")), QString());
        QCOMPARE(chosenQueryClause(tables, QStringLiteral("ALL")), QString());
        QCOMPARE(chosenQueryClause(tables, QStringLiteral("a")), QString());
    }

    // A stored text that could carry SQL of its own is refused before any statement exists.
    void unsafeRowsAreRefused_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("column");
        QTest::newRow("Field with a blank") << QStringList{"Q|EMP NO|=|1|A|||"} << "Field";
        QTest::newRow("Field with a dot") << QStringList{"Q|EMPLOYEE.EMP_NO|=|1|A|||"} << "Field";
        QTest::newRow("op ; DROP") << QStringList{"Q|EMP_NO|; DROP|1|A|||"} << "op";
        QTest::newRow("status (x") << QStringList{"Q|EMP_NO|=|1|A|(x||"} << "status";
        QTest::newRow("status2 with a comment") << QStringList{"Q|EMP_NO|=|1|A||) --|"} << "status2";
        QTest::newRow("status NOTNOT") << QStringList{"Q|EMP_NO|=|1|A|NOTNOT||"} << "status";
        QTest::newRow("relation AND 1=1") << QStringList{"Q|EMP_NO|=|1|A|||AND 1=1"} << "relation";
        QTest::newRow("non-numeric AGE") << QStringList{"Q|AGE|>|40 OR 1=1|A|||"} << "value";
        QTest::newRow("empty number") << QStringList{"Q|OLD_SALARY|>||N|||"} << "value";
        QTest::newRow("type N text") << QStringList{"Q|DEPARTMENT_CODE|=|1;|N|||"} << "value";
        QTest::newRow("BONUS_FACTOR text") << QStringList{"Q|BONUS_FACTOR|=|x|A|||"} << "value";
        QTest::newRow("year copy 20x6") << QStringList{"Q|DOB|=|YEAR 20x6|D|||"} << "value";
        QTest::newRow("day copy with a quote") << QStringList{"Q|DOB|=|DAY 1'|D|||"} << "value";
        QTest::newRow("empty year copy") << QStringList{"Q|DOB|=|YEAR|D|||"} << "value";
        // The first row passes, so the second row, ID 2, is the one named.
        QTest::newRow("second row of a valid first")
            << QStringList{"Q|AGE|>|40|N|||AND", "Q|EMP_NO|=|1|A|||OR 1=1"} << "relation";
    }
    void unsafeRowsAreRefused()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, column);
        DefinitionTables tables;
        tables.add(QStringLiteral("QUERY"), rows);
        const QString text = errorOf([&] { chosenQueryClause(tables, QStringLiteral("Q")); });
        // In every data row the refused row is the last one. Because add numbers from 1, its ID
        // equals rows.size().
        const QString where = QStringLiteral("Preset query \"Q\" in QUERY.ADT, row ID %1: column %2 holds \"")
                                  .arg(rows.size())
                                  .arg(column);
        QVERIFY2(text.startsWith(where), qPrintable(text));
    }

    // The query's conditions sit inside " AND (...)" after the statement's own conditions: a bracket that
    // closes that wrapper would OR the query with the whole statement, joins and user included.
    void unbalancedBracketsAreRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("error");
        const QString closes = QStringLiteral(", which closes a bracket that no earlier row of the query "
                                              "opened; the query's brackets must balance within the query");
        const QString opens = QStringLiteral(", which opens a bracket that no later row of the query closes; "
                                             "the query's brackets must balance within the query");
        // The ")" in row 1 would close the " AND (" wrapper, so it is refused even though row 2
        // reopens a bracket afterwards.
        QTest::newRow("closing the wrapper, then reopening")
            << "QUERY" << QStringList{"Q|DEPARTMENT|=|ACC|A||)|OR", "Q|EMP_NO|%|%|A|(||"}
            << "Preset query \"Q\" in QUERY.ADT, row ID 1: column status2 holds \")\"" + closes;
        QTest::newRow("closing first within a row")
            << "QUERY" << QStringList{"Q|AGE|>|1|N|||AND", "Q|AGE|<|9|N|)|(|"}
            << "Preset query \"Q\" in QUERY.ADT, row ID 2: column status holds \")\"" + closes;
        QTest::newRow("one closing too many")
            << "QUERY" << QStringList{"Q|AGE|>|1|N|((||OR", "Q|AGE|<|9|N||)))|"}
            << "Preset query \"Q\" in QUERY.ADT, row ID 2: column status2 holds \")))\"" + closes;
        // Row 2 opens and closes its own bracket. Row 1's "(" is left open and reported as the
        // outermost unmatched opening.
        QTest::newRow("left open, the outermost opening is named")
            << "QUERY" << QStringList{"Q|AGE|>|1|N|(||AND", "Q|AGE|>|2|N|(|)|AND", "Q|AGE|<|9|N|||"}
            << "Preset query \"Q\" in QUERY.ADT, row ID 1: column status holds \"(\"" + opens;
        // The ")" of the null-Field row is ignored, as the conditions rows show, so row 1's "("
        // stays open.
        QTest::newRow("a row without Field closes nothing")
            << "QUERY" << QStringList{"Q|AGE|>|1|N|(||AND", "Q||=|X|A||)|", "Q|AGE|<|9|N|||"}
            << "Preset query \"Q\" in QUERY.ADT, row ID 1: column status holds \"(\"" + opens;
        // PQUERY rows have no ID, so the message says "row 1", counted among CLERK's rows.
        QTest::newRow("user table names the position")
            << "PQUERY" << QStringList{"CLERK|DEPARTMENT|=|ACC|A||)|OR", "CLERK|EMP_NO|%|%|A|(||"}
            << "Preset query \"CLERK\" in PQUERY.ADT, row 1: column status2 holds \")\"" + closes;
    }
    void unbalancedBracketsAreRefused()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, rows);
        QFETCH(QString, error);
        DefinitionTables tables;
        tables.add(table, rows);
        // Made for user CLERK so that buildCQueryStr reads the PQUERY rows coded CLERK. The QUERY
        // cases ignore it and build their own ADMIN preset in chosenQueryClause.
        const PresetQuery preset(tables.connection(),
                                 {QStringLiteral("CLERK"), examplePeriod, QStringLiteral("F")});
        const QString text = table == QLatin1String("QUERY")
                                 ? errorOf([&] { chosenQueryClause(tables, QStringLiteral("Q")); })
                                 : errorOf([&] { preset.buildCQueryStr(); });
        QCOMPARE(text, error);
    }

    // The user tables have no ID, so the row is named by its place within the user's rows.
    void refusedUserRowIsNamedByPosition()
    {
        DefinitionTables tables;
        // The ALICE row comes first but is not counted. The ";" relation sits on CLERK's third
        // row, which is what the message reports.
        tables.add(QStringLiteral("PQUERY"), {"ALICE|AGE|>|1|N|||", "CLERK|AGE|>|1|N|||AND",
                                              "CLERK|EMP_NO|like|A%|A|(||", "CLERK|EMP_NO|=|1|A|||;"});
        const PresetQuery preset(tables.connection(),
                                 {QStringLiteral("CLERK"), examplePeriod, QStringLiteral("F")});
        QCOMPARE(
            errorOf([&] { preset.UserQueryClause(QStringLiteral("PQUERY.ADT")); }),
            QStringLiteral("Preset query \"CLERK\" in PQUERY.ADT, row 3: column relation holds \";\", which "
                           "may hold only AND, OR or nothing"));
    }

    void conversionErrors_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("error");
        QTest::newRow("no such day") << "Q|HIRED_DATE|=|31/02/2016|D|||" << examplePeriod
                                     << "'31/02/2016' is not a valid date";
        QTest::newRow("ISO date") << "Q|HIRED_DATE|=|2016-02-01|D|||" << examplePeriod
                                  << "'2016-02-01' is not a valid date";
        // An empty row means nothing is stored and the name is TERM, so only the period is
        // converted. In "20x602" the first four characters, "20x6", fail as an integer.
        QTest::newRow("year of period") << ""
                                        << "20x602"
                                        << "'20x6' is not a valid integer value";
        // A four-character period leaves an empty piece, which is reported as ''.
        QTest::newRow("short period") << ""
                                      << "2016"
                                      << "'' is not a valid integer value";
        // A month of 13 is reported with the whole period in the message.
        QTest::newRow("month 13") << ""
                                  << "201613"
                                  << "'201613' is not a valid payroll period (YYYYMM)";
    }
    void conversionErrors()
    {
        QFETCH(QString, row);
        QFETCH(QString, period);
        QFETCH(QString, error);
        DefinitionTables tables;
        if (!row.isEmpty())
            tables.add(QStringLiteral("QUERY"), {row});
        // Every stored row in this test uses code Q, while TERM reads no rows at all.
        const QString name = row.isEmpty() ? QStringLiteral("TERM") : QStringLiteral("Q");
        QCOMPARE(errorOf([&] { chosenQueryClause(tables, name, period); }), error);
    }

    void standingRestriction_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("hideWage");
        QTest::addColumn<QString>("restriction");
        // The TERM clause wrapped in NOT, which the hide-wage flag puts in front of termClause.
        const QString notTerm = QStringLiteral("and NOT (  (EMPLOYEE.TERMINATION_DATE >= '02/01/2016') and "
                                               "(EMPLOYEE.TERMINATION_DATE <= '02/28/2016' ))");
        // With "T", CLERK's CQUERY row becomes an "and NOT ( … )" exclusion. CLERK has no PQUERY
        // rows, so with "F" nothing remains at all.
        QTest::newRow("5 exclusion only") << "CLERK"
                                          << "T"
                                          << "and NOT (  EMPSERV.DEPARTMENT = 'MGT' )";
        QTest::newRow("exclusion off") << "CLERK"
                                       << "F" << QString();
        // The CQUERY exclusion comes first, then the PQUERY restriction as " AND ( … )".
        QTest::newRow("exclusion and personal")
            << "BOTH"
            << "T"
            << "and NOT (  EMPSERV.DEPARTMENT = 'MGT' ) AND ( EMPSERV.UNIT "
               "= 'X' )";
        // Lower-case "t" is not treated as "T", so only the PQUERY part remains.
        QTest::newRow("flag compares exactly") << "BOTH"
                                               << "t"
                                               << " AND ( EMPSERV.UNIT = 'X' )";
        QTest::newRow("user ALL has no rows") << "ALL"
                                              << "T" << QString();
        QTest::newRow("user TERM") << "TERM"
                                   << "T" << notTerm + termClause;
        QTest::newRow("user TERM without hide-wage") << "TERM"
                                                     << "F" << termClause;
    }
    void standingRestriction()
    {
        QFETCH(QString, user);
        QFETCH(QString, hideWage);
        QFETCH(QString, restriction);
        DefinitionTables tables;
        // ALL and TERM have rows in both tables, so the results for those users show that their
        // stored rows are not read.
        tables.add(QStringLiteral("CQUERY"), {"BOTH|DEPARTMENT|=|MGT|A|||", "CLERK|DEPARTMENT|=|MGT|A|||",
                                              "ALL|AGE|>|1|N|||", "TERM|AGE|>|1|N|||"});
        tables.add(QStringLiteral("PQUERY"), {"BOTH|UNIT|=|X|A|||", "ALL|AGE|>|1|N|||", "TERM|AGE|>|1|N|||"});
        const PresetQuery preset(tables.connection(), {user, examplePeriod, hideWage});
        QCOMPARE(preset.buildCQueryStr(), restriction);
    }

    void missingDefinitionTableRaisesTheDatabaseError()
    {
        DefinitionTables tables;
        const PresetQuery preset(tables.connection(),
                                 {QStringLiteral("CLERK"), examplePeriod, QStringLiteral("T")});
        // Asking for a table that does not exist raises DbError, so errorOf is not used here.
        QVERIFY_THROWS_EXCEPTION(DbError, preset.UserQueryClause(QStringLiteral("NOSUCH")));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication-based main. The moc include after it is needed
// because this Q_OBJECT class is defined in the .cpp file.
QTEST_GUILESS_MAIN(TestPresetQuery)
#include "tst_PresetQuery.moc"
