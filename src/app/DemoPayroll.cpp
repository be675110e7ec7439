/*
 * Generates fictional, repeatable employees and payslip texts. Every value comes from 32-bit
 * integer hashing of the employee number, company prefix, period and cycle, never from a random
 * generator. `employee` picks names, department, password and dates from digits of one hash and
 * then applies fixed special cases. `payslipText` derives the amounts from a second hash and lays
 * them out as fixed-width lines joined with "\r\n".
 */
#include "app/DemoPayroll.h"

#include <QLocale>

namespace quorvel {

namespace {

// 26 first names and 26 last names, picked by `h % 26` and `(h / 26) % 26`.
const char* const firstNames[] = {"Aisha",  "Bernard", "Chen",    "Dewi",  "Emeka", "Farah", "Gopal",
                                  "Hana",   "Ivan",    "Jamal",   "Kiri",  "Lina",  "Marco", "Nadia",
                                  "Omar",   "Priya",   "Quentin", "Rosa",  "Sipho", "Tomas", "Umi",
                                  "Viktor", "Wei",     "Ximena",  "Yusuf", "Zara"};
const char* const lastNames[] = {"Abdullah", "Brennan", "Chua",   "Daud",   "Eriksen", "Fonseca", "Goh",
                                 "Hassan",   "Ibrahim", "Jensen", "Kaur",   "Lim",     "Mendes",  "Ng",
                                 "Okafor",   "Pereira", "Quah",   "Rahman", "Santos",  "Tan",     "Umar",
                                 "Vasquez",  "Wong",    "Xavier", "Yeoh",   "Zulkifli"};
// Six departments, picked by `(h / 676) % 6`. Since 676 is 26 × 26, this uses hash digits the name
// picks do not.
const char* const departments[] = {"ACC", "HR", "IT", "OPS", "MGT", "SALES"};

// A small deterministic mixer, so data does not depend on any library's random generator.
quint32 mix(quint32 x)
{
    // Alternating xor-shifts and multiplications on an unsigned 32-bit value. Overflow wraps
    // modulo 2^32, which is defined for unsigned types, so the result is the same on every
    // platform.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

QString money(double amount)
{
    // The C locale gives a "." decimal point and no group separators whatever the system locale,
    // e.g. 2750.5 becomes "2750.50".
    return QLocale::c().toString(amount, 'f', 2);
}

} // namespace

DemoPayroll::Employee DemoPayroll::employee(const QString& prefix, int i)
{
    // The hash uses only the prefix's length. Prefixes "A" and "B" both have length 1, so the same
    // number gives the same name, dates and password in both companies; only the employee number
    // differs.
    const quint32 h = mix(quint32(i) * 2654435761U + quint32(prefix.size()));
    Employee e;
    // The number is padded to four digits, e.g. prefix "A" and 7 give "A-0007"; from 10000 on it
    // simply grows to five digits.
    e.empNo = QStringLiteral("%1-%2").arg(prefix).arg(i, 4, 10, QLatin1Char('0'));
    const QString first = QLatin1String(firstNames[h % 26]);
    const QString last = QLatin1String(lastNames[(h / 26) % 26]);
    e.name = (first + QLatin1Char(' ') + last).toUpper();
    e.email = QStringLiteral("%1.%2.%3@example.com").arg(first.toLower(), last.toLower()).arg(i);
    e.department = QLatin1String(departments[(h / 676) % 6]);
    // 57 characters with I, O, l, 0 and 1 left out; `sizeof - 1` skips the terminating null. Each
    // of the eight characters comes from a further mix of the previous value.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    quint32 p = mix(h ^ 0x5bd1e995U);
    for (int k = 0; k < 8; ++k) {
        e.password += QLatin1Char(alphabet[p % (sizeof(alphabet) - 1)]);
        p = mix(p + quint32(k));
    }
    // Birth years 1960–1999 and hire years 2000–2025. Days stop at 28, so every month gives a
    // valid date.
    e.dateOfBirth = QDate(1960 + int(h % 40), 1 + int((h / 40) % 12), 1 + int((h / 480) % 28));
    e.hiredDate = QDate(2000 + int((h / 7) % 26), 1 + int((h / 11) % 12), 1 + int((h / 13) % 28));
    // The card number embeds the generated date of birth, so cases 8 and 9 below, which change the
    // date afterwards, leave it showing the original date.
    e.identityCard = QStringLiteral("%1-%2-%3")
                         .arg(e.dateOfBirth.toString(QStringLiteral("yyMMdd")))
                         .arg(10 + int(h % 4), 2, 10, QLatin1Char('0'))
                         .arg(int(mix(h) % 10000), 4, 10, QLatin1Char('0'));
    e.lastPaymentDate = QDate(2026, 12, 25);
    // Steps of 0.5 from 1.0 to 3.0.
    e.bonusFactor = 1.0 + double(h % 5) / 2;
    e.cycles = {QStringLiteral("E")};
    // Every fifth employee also has the M cycle, so employee 5 has both cycles as well as its
    // termination date.
    if (i % 5 == 0)
        e.cycles << QStringLiteral("M");

    // The special cases, at fixed numbers.
    switch (i) {
    case 3: // no e-mail address
        e.email.clear();
        break;
    case 4: // blank payslip password
        e.password.clear();
        break;
    case 5: // terminated on the 29th of the current period's month
        e.terminationDate = QDate(2026, 12, 29);
        break;
    case 6: // paid only in the other cycle
        e.cycles = {QStringLiteral("M")};
        break;
    case 7: // terminated on the 28th: inside the termination window
        e.terminationDate = QDate(2026, 12, 28);
        break;
    case 8: // no date of birth or hire date recorded
        e.dateOfBirth = QDate();
        e.hiredDate = QDate();
        break;
    case 9: // old hands for the "older staff" query
        e.dateOfBirth = QDate(1975, 6, 2);
        e.name = QStringLiteral("TAN AH KOW");
        break;
    default:
        break;
    }
    return e;
}

QString DemoPayroll::payslipText(const QString& companyName, const Employee& e, const QString& period,
                                 const QString& cycle)
{
    // Each (employee, period, cycle) triple gets its own hash, so each payslip has different
    // amounts.
    const quint32 h = mix(qHash(e.empNo) ^ qHash(period) ^ qHash(cycle));
    // Basic pay ranges from 2500 to 8499. Tax is 6% above 5000 and 2% otherwise. For a basic of
    // 6000 the deductions are 660 + 19.75 + 360 = 1039.75.
    const double basic = 2500 + double(h % 6000);
    const double allowances[] = {150, 80, 120, double(h % 300)};
    const double overtime = double((h / 3) % 40) * 18.5;
    const double epf = basic * 0.11;
    const double socso = 19.75;
    const double tax = basic > 5000 ? basic * 0.06 : basic * 0.02;
    double gross = basic + overtime;
    for (double a : allowances)
        gross += a;
    const double deductions = epf + socso + tax;

    const QString line(78, QLatin1Char('-'));
    const auto row = [](const QString& label, double amount) {
        // A two-space indent, the label left-aligned in 50 columns (negative width) and the amount
        // right-aligned in 20: 72 characters, inside the 78-dash rules.
        return QStringLiteral("  %1%2").arg(label, -50).arg(money(amount), 20);
    };
    QStringList lines;
    lines << companyName.toUpper() << QStringLiteral("PAYSLIP FOR PERIOD %1  CYCLE %2").arg(period, cycle)
          << line << QStringLiteral("Employee No : %1").arg(e.empNo)
          << QStringLiteral("Name        : %1").arg(e.name)
          << QStringLiteral("Department  : %1").arg(e.department)
          << QStringLiteral("IC No       : %1").arg(e.identityCard) << line << QStringLiteral("EARNINGS")
          << row(QStringLiteral("Basic salary"), basic)
          << row(QStringLiteral("Transport allowance"), allowances[0])
          << row(QStringLiteral("Meal allowance"), allowances[1])
          << row(QStringLiteral("Phone allowance"), allowances[2])
          << row(QStringLiteral("Shift allowance"), allowances[3])
          << row(QStringLiteral("Overtime"), overtime) << QString() << row(QStringLiteral("GROSS PAY"), gross)
          << line << QStringLiteral("DEDUCTIONS") << row(QStringLiteral("Employee provident fund (11%)"), epf)
          << row(QStringLiteral("Social security"), socso) << row(QStringLiteral("Income tax (PCB)"), tax)
          << QString() << row(QStringLiteral("TOTAL DEDUCTIONS"), deductions) << line
          << row(QStringLiteral("NET PAY"), gross - deductions) << line << QString()
          << QStringLiteral("EMPLOYER CONTRIBUTIONS")
          << row(QStringLiteral("Provident fund (13%)"), basic * 0.13)
          << row(QStringLiteral("Social security"), 69.05) << QString() << QStringLiteral("YEAR TO DATE");
    for (int month = 1; month <= 12; ++month)
        lines << row(QStringLiteral("Month %1 net pay").arg(month, 2, 10, QLatin1Char('0')),
                     (gross - deductions) * (0.9 + double((h >> month) % 20) / 100));
    lines << line << QStringLiteral("LEAVE") << QStringLiteral("  Annual leave entitled   : 16 days")
          << QStringLiteral("  Annual leave taken      : %1 days").arg(h % 16)
          << QStringLiteral("  Medical leave taken     : %1 days").arg(h % 5) << line << QString()
          << QStringLiteral("This is a computer generated payslip. No signature is required.")
          << QStringLiteral("Please keep it confidential.");
    // Joined with "\r\n", the separator `payslipDocument` splits on.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace quorvel
