/*
 * Picks a fixed notice for a failed start of the mail system or a failed logon by its result code.
 * The two lookups return unwrapped text, and the public functions pass it through wrap(), so a new
 * case only needs a string. A logon notice also says whether it is shown as a plain box, which
 * only a cancel by the user sets.
 */
#include "transport/mapi/MapiStatusTexts.h"

namespace quorvel::transport::mapi {

namespace {

// The characters after which wrap() may end a line; the break itself stays at the end of the line
// it closes.
bool isBreak(QChar c)
{
    return c == u' ' || c == u'-' || c == u'\t';
}

QString unwrappedInitializeFailure(HResult code)
{
    // The code is compared by its unsigned 32-bit pattern, the form the case labels are written
    // in; any code not listed gets the generic text.
    switch (static_cast<quint32>(code)) {
    case 0x80040108: // MAPI_E_INVALID_OBJECT
        return QStringLiteral("May fail if system resources are exhausted.");
    case 0x8004010E: // MAPI_E_NOT_ENOUGH_RESOURCES
        return QStringLiteral("Not enough system resources were available to complete the operation.");
    case 0x80040110: // MAPI_E_VERSION
        return QStringLiteral("The version of OLE installed on the workstation is not compatible with this "
                              "version of MAPI.");
    case 0x80040112: // MAPI_E_SESSION_LIMIT
        // This text holds its own bare CRs, which wrap() keeps and treats as new lines.
        return QStringLiteral(
            "MAPI sets up context specific to the current process.\r"
            "Failures may occur on Win16 if the number of processes exceeds a certain number,\r"
            "or on any system if available memory is exhausted.");
    case 0x80040117: // MAPI_E_TOO_COMPLEX
        return QStringLiteral("The keys required by MAPI could not be initialized.");
    case 0x80040605: // MAPI_E_NOT_INITIALIZED
        return QStringLiteral("The MAPI profile provider has encountered an error.");
    case 0x80070057: // MAPI_E_INVALID_PARAMETER
        return QStringLiteral("Invalid parameter or flag!");
    default:
        return QStringLiteral("The MAPI Error!");
    }
}

MapiStatusTexts::Notice unwrappedLogonFailure(HResult code)
{
    switch (static_cast<quint32>(code)) {
    case 0x80040111: // MAPI_E_LOGON_FAILED
        return {QStringLiteral("The logon did not succeed, either because one or more of the parameters to "
                               "Profile were invalid or because there were too many sessions open already."),
                false};
    // The only case that asks for a plain message box rather than an error box.
    case 0x80040113: // MAPI_E_USER_CANCEL
        return {
            QStringLiteral("The user canceled the operation, typically by choosing the Cancel button in a "
                           "dialog box."),
            true};
    case 0x8004011C: // MAPI_E_UNCONFIGURED
        return {
            QStringLiteral("A service provider has not been configured, and therefore the operation did not "
                           "complete."),
            false};
    case 0x80040401: // MAPI_E_TIMEOUT
        return {QStringLiteral(
                    "MAPI serializes all logons through a mutex. This is returned if the another thread "
                    "held the mutex."),
                false};
    default:
        return {QStringLiteral("The logon did not succeed"), false};
    }
}

} // namespace

QString MapiStatusTexts::initializeFailure(HResult code)
{
    return wrap(unwrappedInitializeFailure(code));
}

MapiStatusTexts::Notice MapiStatusTexts::logonFailure(HResult code)
{
    Notice notice = unwrappedLogonFailure(code);
    notice.text = wrap(notice.text);
    return notice;
}

QString MapiStatusTexts::wrap(const QString& text, int columns)
{
    QString wrapped;
    QString line;
    // With columns 10 and the text "aaaa bbbbbb cc", the eleventh character makes the line "aaaa
    // bbbbbb". The blank at index 4 is found, "aaaa " plus CR LF is emitted, and "bbbbbb" carries
    // on.
    for (const QChar c : text) {
        // A CR LF pair comes through as written: the CR flushes the line with it, and the LF then
        // flushes an empty line with it.
        if (c == u'\r' || c == u'\n') {
            wrapped += line + c;
            line.clear();
            continue;
        }
        line += c;
        if (line.size() <= columns)
            continue;
        // The last break character that keeps the line within bounds; failing that, in a word longer
        // than a line, the first one after it.
        qsizetype at = -1;
        for (qsizetype i = columns - 1; i >= 0 && at < 0; --i)
            if (isBreak(line.at(i)))
                at = i;
        // The test i + 1 < size uses a break only when a character follows it, so a hyphen just
        // added at the end waits for the next character.
        for (qsizetype i = columns; at < 0 && i + 1 < line.size(); ++i)
            if (isBreak(line.at(i)))
                at = i;
        // With no break, the line grows past columns and is checked again with each new character.
        if (at < 0)
            continue;
        wrapped += line.left(at + 1) + QStringLiteral("\r\n");
        line.remove(0, at + 1);
    }
    return wrapped + line;
}

} // namespace quorvel::transport::mapi
