/*
 * Turns a failed call's code and error information into the CR LF text the windows show. format
 * writes the component and text, and adds a LowLevelError line when both a low-level code and a
 * context are set. It then appends the code's name from the static table and its hexadecimal
 * number. The low-level line falls back from the stored text to the system's words, and then to
 * the error number current when format began.
 */
#include "transport/mapi/MapiErrorText.h"

#include <cerrno>
#include <cstring>

namespace quorvel::transport::mapi {

namespace {

const QLatin1StringView kLineEnd("\r\n");

// Strips any run of trailing CR and LF, so the CR LF appended afterwards never leaves an empty
// line. For example, "Connection refused\r\n" becomes "Connection refused".
QString withoutTrailingLineBreaks(QString text)
{
    while (text.endsWith(u'\r') || text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The system's own words for an error number; empty when it has none (strerror() would make up an
// "Unknown error N" text instead).
QString systemMessage(qint32 code)
{
    // Zero and negative values are no system error numbers. An HRESULT with its high bit set, such
    // as 0x80040115, is negative as qint32 and gets no system text here.
    if (code <= 0)
        return {};
    const char* description = ::strerrordesc_np(code);
    return description ? QString::fromLocal8Bit(description) : QString();
}

QString lowLevelLine(const MapiErrorInfo& info, int lastSystemError)
{
    // Tried in turn: first the failing object's own text, then the system's words for
    // lowLevelError, then the description of the error number saved when format began, followed on
    // its own line by lowLevelError's table name. For lowLevelError 0x80040115 with no stored
    // text, the second source is empty, so the line ends in MAPI_E_NETWORK_ERROR.
    QString message = withoutTrailingLineBreaks(info.lowLevelText);
    if (message.isEmpty())
        message = withoutTrailingLineBreaks(systemMessage(info.lowLevelError));
    if (message.isEmpty())
        message = QString::fromLocal8Bit(std::strerror(lastSystemError)) + kLineEnd +
                  MapiErrorText::name(info.lowLevelError);
    // The line always ends in CR LF, so format can put the empty separator line straight after it.
    return QStringLiteral("LowLevelError: ") + message + kLineEnd;
}

} // namespace

const QList<MapiErrorText::Name>& MapiErrorText::table()
{
    // Built once, on first use, and searched front to back. Codes listed twice (1, 3, 11 to 16,
    // 20, 21 and the three COM codes that also have MAPI names) show only their first entry, so
    // name(3) gives MAPI_E_LOGON_FAILURE and name(11) gives MAPI_E_ATTACHMENT_NOT_FOUND. An entry
    // inserted before another with the same code changes what operators see.
    static const QList<Name> names = {
        {S_OK, "SUCCESS_SUCCESS"},
        {hresult(0x80004005), "MAPI_E_CALL_FAILED"},
        {hresult(0x8007000E), "MAPI_E_NOT_ENOUGH_MEMORY"},
        {hresult(0x80070057), "MAPI_E_INVALID_PARAMETER"},
        {hresult(0x80004002), "MAPI_E_INTERFACE_NOT_SUPPORTED"},
        {hresult(0x80070005), "MAPI_E_NO_ACCESS"},
        {hresult(0x80040102), "MAPI_E_NO_SUPPORT"},
        {hresult(0x80040103), "MAPI_E_BAD_CHARWIDTH"},
        {hresult(0x80040105), "MAPI_E_STRING_TOO_LONG"},
        {hresult(0x80040106), "MAPI_E_UNKNOWN_FLAGS"},
        {hresult(0x80040107), "MAPI_E_INVALID_ENTRYID"},
        {hresult(0x80040108), "MAPI_E_INVALID_OBJECT"},
        {hresult(0x80040109), "MAPI_E_OBJECT_CHANGED"},
        {hresult(0x8004010A), "MAPI_E_OBJECT_DELETED"},
        {hresult(0x8004010B), "MAPI_E_BUSY"},
        {hresult(0x8004010D), "MAPI_E_NOT_ENOUGH_DISK"},
        {hresult(0x8004010E), "MAPI_E_NOT_ENOUGH_RESOURCES"},
        {hresult(0x8004010F), "MAPI_E_NOT_FOUND"},
        {hresult(0x80040110), "MAPI_E_VERSION"},
        {hresult(0x80040111), "MAPI_E_LOGON_FAILED"},
        {hresult(0x80040112), "MAPI_E_SESSION_LIMIT"},
        {hresult(0x80040113), "MAPI_E_USER_CANCEL"},
        {hresult(0x80040114), "MAPI_E_UNABLE_TO_ABORT"},
        {hresult(0x80040115), "MAPI_E_NETWORK_ERROR"},
        {hresult(0x80040116), "MAPI_E_DISK_ERROR"},
        {hresult(0x80040117), "MAPI_E_TOO_COMPLEX"},
        {hresult(0x80040118), "MAPI_E_BAD_COLUMN"},
        {hresult(0x80040119), "MAPI_E_EXTENDED_ERROR"},
        {hresult(0x8004011A), "MAPI_E_COMPUTED"},
        {hresult(0x80040200), "MAPI_E_END_OF_SESSION"},
        {hresult(0x80040201), "MAPI_E_UNKNOWN_ENTRYID"},
        {hresult(0x80040202), "MAPI_E_MISSING_REQUIRED_COLUMN"},
        {hresult(0x00040203), "MAPI_W_NO_SERVICE"},
        {hresult(0x80040301), "MAPI_E_BAD_VALUE"},
        {hresult(0x80040302), "MAPI_E_INVALID_TYPE"},
        {hresult(0x80040303), "MAPI_E_TYPE_NO_SUPPORT"},
        {hresult(0x80040304), "MAPI_E_UNEXPECTED_TYPE"},
        {hresult(0x80040305), "MAPI_E_TOO_BIG"},
        {hresult(0x00040380), "MAPI_W_ERRORS_RETURNED"},
        {hresult(0x80040400), "MAPI_E_UNABLE_TO_COMPLETE"},
        {hresult(0x80040402), "MAPI_E_TABLE_EMPTY"},
        {hresult(0x80040403), "MAPI_E_TABLE_TOO_BIG"},
        {hresult(0x80040405), "MAPI_E_INVALID_BOOKMARK"},
        {hresult(0x00040481), "MAPI_W_POSITION_CHANGED"},
        {hresult(0x00040482), "MAPI_W_APPROX_COUNT"},
        {hresult(0x80040500), "MAPI_E_WAIT"},
        {hresult(0x80040501), "MAPI_E_CANCEL"},
        {hresult(0x80040502), "MAPI_E_NOT_ME"},
        {hresult(0x00040580), "MAPI_W_CANCEL_MESSAGE"},
        {hresult(0x80040600), "MAPI_E_CORRUPT_STORE"},
        {hresult(0x80040601), "MAPI_E_NOT_IN_QUEUE"},
        {hresult(0x80040602), "MAPI_E_NO_SUPPRESS"},
        {hresult(0x80040604), "MAPI_E_COLLISION"},
        {hresult(0x80040605), "MAPI_E_NOT_INITIALIZED"},
        {hresult(0x80040606), "MAPI_E_NON_STANDARD"},
        {hresult(0x80040607), "MAPI_E_NO_RECIPIENTS"},
        {hresult(0x80040608), "MAPI_E_SUBMITTED"},
        {hresult(0x80040609), "MAPI_E_HAS_FOLDERS"},
        {hresult(0x8004060A), "MAPI_E_HAS_MESSAGES"},
        {hresult(0x8004060B), "MAPI_E_FOLDER_CYCLE"},
        {hresult(0x00040680), "MAPI_W_PARTIAL_COMPLETION"},
        {hresult(0x80040700), "MAPI_E_AMBIGUOUS_RECIP"},
        // Simple MAPI's error numbers.
        {1, "MAPI_USER_ABORT"},
        {1, "MAPI_E_USER_ABORT"},
        {2, "MAPI_E_FAILURE"},
        {3, "MAPI_E_LOGON_FAILURE"},
        {3, "MAPI_E_LOGIN_FAILURE"},
        {4, "MAPI_E_DISK_FULL"},
        {5, "MAPI_E_INSUFFICIENT_MEMORY"},
        {6, "MAPI_E_ACCESS_DENIED"},
        {8, "MAPI_E_TOO_MANY_SESSIONS"},
        {9, "MAPI_E_TOO_MANY_FILES"},
        {10, "MAPI_E_TOO_MANY_RECIPIENTS"},
        {11, "MAPI_E_ATTACHMENT_NOT_FOUND"},
        {12, "MAPI_E_ATTACHMENT_OPEN_FAILURE"},
        {13, "MAPI_E_ATTACHMENT_WRITE_FAILURE"},
        {14, "MAPI_E_UNKNOWN_RECIPIENT"},
        {15, "MAPI_E_BAD_RECIPTYPE"},
        {16, "MAPI_E_NO_MESSAGES"},
        {17, "MAPI_E_INVALID_MESSAGE"},
        {18, "MAPI_E_TEXT_TOO_LARGE"},
        {19, "MAPI_E_INVALID_SESSION"},
        {20, "MAPI_E_TYPE_NOT_SUPPORTED"},
        {21, "MAPI_E_AMBIGUOUS_RECIPIENT"},
        {21, "MAPI_E_AMBIG_RECIP"},
        {22, "MAPI_E_MESSAGE_IN_USE"},
        {23, "MAPI_E_NETWORK_FAILURE"},
        {24, "MAPI_E_INVALID_EDITFIELDS"},
        {25, "MAPI_E_INVALID_RECIPS"},
        {26, "MAPI_E_NOT_SUPPORTED"},
        {hresult(0x8004011C), "MAPI_E_UNCONFIGURED"},
        // COM's general codes.
        {hresult(0x80004001), "E_NOTIMPL"},
        {hresult(0x8000FFFF), "E_UNEXPECTED"},
        {hresult(0x8007000E), "E_OUTOFMEMORY"},
        {hresult(0x80070057), "E_INVALIDARG"},
        {hresult(0x80004002), "E_NOINTERFACE"},
        {hresult(0x80004003), "E_POINTER"},
        {hresult(0x80070006), "E_HANDLE"},
        {hresult(0x80004004), "E_ABORT"},
        // The Exchange development kit's codes.
        {hresult(0x800B0001), "EDK_E_NOT_FOUND"},
        {hresult(0x800B0002), "EDK_E_SHUTDOWN_SERVICE"},
        {hresult(0x800B0003), "EDK_E_ALREADY_EXISTS"},
        {hresult(0x800B0004), "EDK_E_END_OF_FILE"},
        {hresult(0x800B0005), "EDK_E_AMBIGUOUS"},
        {hresult(0x800B0006), "EDK_E_PARSE"},
        {11, "EC_EDK_E_FAIL"},
        {12, "EC_EDK_E_OUTOFMEMORY"},
        {13, "EC_EDK_E_INVALIDARG"},
        {14, "EC_EDK_E_NOTIMPL"},
        {15, "EC_EDK_E_NOINTERFACE"},
        {16, "EC_EDK_E_ACCESSDENIED"},
        {20, "EC_EDK_E_UNKNOWN"},
    };
    return names;
}

QString MapiErrorText::name(HResult code)
{
    for (const Name& entry : table())
        if (entry.code == code)
            return QLatin1StringView(entry.name);
    // A code not in the table comes out as "$" and eight zero-padded hex digits, upper-cased: 27
    // gives "$0000001B". A negative HResult is read as its unsigned bit pattern, so 0x80040123
    // gives "$80040123".
    return QStringLiteral("$%1").arg(static_cast<quint32>(code), 8, 16, QLatin1Char('0')).toUpper();
}

QString MapiErrorText::format(const MapiErrorInfo* info, HResult code)
{
    // Taken first: the fallback for a low-level code the system has no words for is the last error.
    const int lastSystemError = errno;
    QString text;
    // A null info yields only the name and Error ID lines. A non-null info always adds the empty
    // separator line, even when all its fields are empty.
    if (info) {
        if (!info->component.isEmpty())
            text += QStringLiteral("Component: ") + info->component + kLineEnd;
        if (!info->text.isEmpty())
            text += info->text + kLineEnd;
        // Both must be non-zero: a low-level code without a context, or a context without a code,
        // writes no LowLevelError line.
        if (info->lowLevelError != 0 && info->context != 0)
            text += lowLevelLine(*info, lastSystemError);
        text += kLineEnd;
    }
    // The Error ID is not padded, unlike name()'s fallback. MAPI_E_LOGON_FAILED gives
    // "MAPI_E_LOGON_FAILED", CR LF, "Error ID: $80040111", while code 27 gives "$0000001B", CR LF,
    // "Error ID: $1B". The text ends without a line break.
    return text + name(code) + kLineEnd + QStringLiteral("Error ID: $") +
           QString::number(static_cast<quint32>(code), 16).toUpper();
}

} // namespace quorvel::transport::mapi
