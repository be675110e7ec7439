/*
 * Checks the MAPI error-text layer through Qt data-driven tests, where each `_data` slot fills
 * rows that the slot of the same name reads back with QFETCH. `MapiErrorText::name` turns a code
 * into the first table name listed for it, or into a "$" fallback. `table()` exposes that name
 * table directly. `format` builds a CRLF-separated message from optional extended error info plus
 * the code. The last test sets errno just before calling `format`, because the low-level line can
 * then come from the last system error.
 */
#include "transport/mapi/MapiCodes.h"
#include "transport/mapi/MapiErrorText.h"

#include <QSet>
#include <QTest>
#include <cerrno>
#include <optional>

using namespace quorvel::transport::mapi;

// Registering the optional lets `formatLayout_data` use it as a column type. An empty optional
// stands for "no error object" and is passed to `format` as nullptr.
Q_DECLARE_METATYPE(std::optional<MapiErrorInfo>)

namespace {

// Builds an info from only the fields a row cares about. `lowLevelError` and `context` default to
// zero. The rows show that the LowLevelError line appears only when both are non-zero.
MapiErrorInfo info(const QString& component, const QString& text, qint32 lowLevel = 0, qint32 context = 0,
                   const QString& lowLevelText = {})
{
    MapiErrorInfo i;
    i.component = component;
    i.text = text;
    i.lowLevelError = lowLevel;
    i.context = context;
    i.lowLevelText = lowLevelText;
    return i;
}

} // namespace

class TestMapiErrorText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nameIsTheFirstListedForTheCode_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("name");
        // Codes several names share: the first listed wins.
        QTest::newRow("E_OUTOFMEMORY's code") << 0x8007000Eu << "MAPI_E_NOT_ENOUGH_MEMORY";
        QTest::newRow("E_INVALIDARG's code") << 0x80070057u << "MAPI_E_INVALID_PARAMETER";
        QTest::newRow("E_NOINTERFACE's code") << 0x80004002u << "MAPI_E_INTERFACE_NOT_SUPPORTED";
        QTest::newRow("1") << 1u << "MAPI_USER_ABORT";
        QTest::newRow("3") << 3u << "MAPI_E_LOGON_FAILURE";
        QTest::newRow("11 (also EC_EDK_E_FAIL)") << 11u << "MAPI_E_ATTACHMENT_NOT_FOUND";
        QTest::newRow("16 (also EC_EDK_E_ACCESSDENIED)") << 16u << "MAPI_E_NO_MESSAGES";
        QTest::newRow("20 (also EC_EDK_E_UNKNOWN)") << 20u << "MAPI_E_TYPE_NOT_SUPPORTED";
        QTest::newRow("21") << 21u << "MAPI_E_AMBIGUOUS_RECIPIENT";
        // Names of their own.
        QTest::newRow("0") << 0u << "SUCCESS_SUCCESS";
        QTest::newRow("warning") << 0x00040203u << "MAPI_W_NO_SERVICE";
        QTest::newRow("26") << 26u << "MAPI_E_NOT_SUPPORTED";
        QTest::newRow("unconfigured") << 0x8004011Cu << "MAPI_E_UNCONFIGURED";
        QTest::newRow("E_UNEXPECTED") << 0x8000FFFFu << "E_UNEXPECTED";
        QTest::newRow("E_HANDLE") << 0x80070006u << "E_HANDLE";
        QTest::newRow("EDK_E_PARSE") << 0x800B0006u << "EDK_E_PARSE";
        // Not listed: "$" and eight upper-case hexadecimal digits.
        QTest::newRow("timeout, not listed") << 0x80040401u << "$80040401";
        QTest::newRow("7, not listed") << 7u << "$00000007";
        QTest::newRow("small hex") << 0xabcu << "$00000ABC";
    }

    void nameIsTheFirstListedForTheCode()
    {
        QFETCH(quint32, code);
        QFETCH(QString, name);
        // The rows hold codes as quint32 so that literals above 0x7FFFFFFF fit, and `hresult`
        // turns each into the HResult that `name` takes.
        QCOMPARE(MapiErrorText::name(hresult(code)), name);
    }

    void tableHas112DistinctNames()
    {
        const auto& table = MapiErrorText::table();
        // Codes repeat within the table (20 is listed both first as MAPI_E_TYPE_NOT_SUPPORTED and
        // last as EC_EDK_E_UNKNOWN), yet all 112 names must be distinct. The set catches any name
        // listed twice.
        QCOMPARE(table.size(), 112);
        QSet<QString> names;
        for (const auto& entry : table)
            names.insert(QLatin1String(entry.name));
        QCOMPARE(names.size(), 112);
        QCOMPARE(QLatin1String(table.front().name), QLatin1String("SUCCESS_SUCCESS"));
        // The last entry shares code 20 with an earlier one. `name(20)` above still returns the
        // earlier name, which confirms the first-listed rule from the other end.
        QCOMPARE(QLatin1String(table.back().name), QLatin1String("EC_EDK_E_UNKNOWN"));
        QCOMPARE(table.back().code, 20);
    }

    // The layer's code constants and the names the windows show for them must tell the same story.
    void codeConstantsCarryTheirOwnName_data()
    {
        QTest::addColumn<HResult>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("call failed") << MAPI_E_CALL_FAILED << "MAPI_E_CALL_FAILED";
        QTest::newRow("no access") << MAPI_E_NO_ACCESS << "MAPI_E_NO_ACCESS";
        QTest::newRow("bad charwidth") << MAPI_E_BAD_CHARWIDTH << "MAPI_E_BAD_CHARWIDTH";
        QTest::newRow("not found") << MAPI_E_NOT_FOUND << "MAPI_E_NOT_FOUND";
        QTest::newRow("logon failed") << MAPI_E_LOGON_FAILED << "MAPI_E_LOGON_FAILED";
        QTest::newRow("user cancel") << MAPI_E_USER_CANCEL << "MAPI_E_USER_CANCEL";
        QTest::newRow("too complex") << MAPI_E_TOO_COMPLEX << "MAPI_E_TOO_COMPLEX";
        QTest::newRow("too big") << MAPI_E_TOO_BIG << "MAPI_E_TOO_BIG";
        QTest::newRow("corrupt store") << MAPI_E_CORRUPT_STORE << "MAPI_E_CORRUPT_STORE";
        QTest::newRow("collision") << MAPI_E_COLLISION << "MAPI_E_COLLISION";
        QTest::newRow("not initialized") << MAPI_E_NOT_INITIALIZED << "MAPI_E_NOT_INITIALIZED";
        QTest::newRow("no recipients") << MAPI_E_NO_RECIPIENTS << "MAPI_E_NO_RECIPIENTS";
        QTest::newRow("unconfigured") << MAPI_E_UNCONFIGURED << "MAPI_E_UNCONFIGURED";
    }

    void codeConstantsCarryTheirOwnName()
    {
        QFETCH(HResult, code);
        QFETCH(QString, name);
        QCOMPARE(MapiErrorText::name(code), name);
    }

    void formatLayout_data()
    {
        QTest::addColumn<std::optional<MapiErrorInfo>>("info");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");

        // Without info the text is just the name line and the Error ID line, with no leading blank
        // line.
        QTest::newRow("no object") << std::optional<MapiErrorInfo>() << 0x8004010Fu
                                   << "MAPI_E_NOT_FOUND\r\nError ID: $8004010F";
        QTest::newRow("no object, small code")
            << std::optional<MapiErrorInfo>() << 11u << "MAPI_E_ATTACHMENT_NOT_FOUND\r\nError ID: $B";
        // An unlisted code shows its padded "$" fallback as the name, while the ID line keeps the
        // short form "$1234".
        QTest::newRow("no object, unknown code")
            << std::optional<MapiErrorInfo>() << 0x00001234u << "$00001234\r\nError ID: $1234";
        // Layout when every part is present: Component line, text line, LowLevelError line, a
        // blank line, then name and ID. The trailing CRLF in `lowLevelText` does not add a second
        // blank line; the result matches the "system words" row, whose low-level text has none.
        QTest::newRow("everything")
            << std::optional(info(QStringLiteral("Message store"), QStringLiteral("The store is full."), 28,
                                  3, QStringLiteral("Disk quota exceeded\r\n")))
            << 0x8004010Du
            << "Component: Message store\r\nThe store is full.\r\nLowLevelError: Disk quota exceeded\r\n\r\n"
               "MAPI_E_NOT_ENOUGH_DISK\r\nError ID: $8004010D";
        // A low-level code with context 0 is dropped, so "Disk quota exceeded" never appears.
        QTest::newRow("low-level code, no context")
            << std::optional(info(QStringLiteral("Message store"), QStringLiteral("Busy."), 28, 0,
                                  QStringLiteral("Disk quota exceeded")))
            << 0x8004010Bu << "Component: Message store\r\nBusy.\r\n\r\nMAPI_E_BUSY\r\nError ID: $8004010B";
        // An empty component leaves out the Component line. Context alone, without a low-level
        // code, suppresses the LowLevelError line and its "ignored" text.
        QTest::newRow("context, no low-level code")
            << std::optional(info({}, QStringLiteral("Busy."), 0, 9, QStringLiteral("ignored")))
            << 0x8004010Bu << "Busy.\r\n\r\nMAPI_E_BUSY\r\nError ID: $8004010B";
        // With `lowLevelText` empty, ENOENT is turned into the system's wording. The empty text
        // field adds no line.
        QTest::newRow("system words for the low-level code")
            << std::optional(info(QStringLiteral("Spooler"), {}, ENOENT, 1)) << 0x80040116u
            << "Component: Spooler\r\nLowLevelError: No such file or directory\r\n\r\n"
               "MAPI_E_DISK_ERROR\r\nError ID: $80040116";
        // A default-constructed info still contributes the blank separator line, so the result
        // starts with CRLF.
        QTest::newRow("information without content") << std::optional(MapiErrorInfo{}) << 0x80004005u
                                                     << "\r\nMAPI_E_CALL_FAILED\r\nError ID: $80004005";
    }

    void formatLayout()
    {
        QFETCH(std::optional<MapiErrorInfo>, info);
        QFETCH(quint32, code);
        QFETCH(QString, text);
        // `&*info` passes the address of the value held in the optional, which lives until the end
        // of the slot.
        QCOMPARE(MapiErrorText::format(info ? &*info : nullptr, hresult(code)), text);
    }

    // A low-level code the system has no words for: the last system error's text, then the code's name.
    void lowLevelCodeWithoutSystemWords()
    {
        const MapiErrorInfo failing = info({}, QStringLiteral("Logon refused."), hresult(0x80040111), 4);
        // errno is set immediately before `format`, since any intervening library call could
        // overwrite it. The expected text is EACCES's wording, followed by the low-level code's
        // own table name.
        errno = EACCES;
        QCOMPARE(
            MapiErrorText::format(&failing, MAPI_E_CALL_FAILED),
            QStringLiteral("Logon refused.\r\nLowLevelError: Permission denied\r\nMAPI_E_LOGON_FAILED\r\n\r\n"
                           "MAPI_E_CALL_FAILED\r\nError ID: $80004005"));
    }
};

QTEST_GUILESS_MAIN(TestMapiErrorText)
#include "tst_MapiErrorText.moc"
