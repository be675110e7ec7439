#pragma once

#include <QtGlobal>

// Result codes (HRESULT) and flag values of the message-store layer. The values are those that mail
// clients use for the same conditions, so that error texts and stored files carry the numbers an
// administrator can look up.
namespace quorvel::transport::mapi {

using HResult = qint32;

constexpr HResult hresult(quint32 value)
{
    return static_cast<HResult>(value);
}

constexpr HResult S_OK = 0;
constexpr HResult MAPI_E_CALL_FAILED = hresult(0x80004005); // also E_FAIL
constexpr HResult E_FAIL = hresult(0x80004005);
constexpr HResult MAPI_E_NOT_ENOUGH_MEMORY = hresult(0x8007000E);
constexpr HResult MAPI_E_INVALID_PARAMETER = hresult(0x80070057);
constexpr HResult E_INVALIDARG = hresult(0x80070057);
constexpr HResult MAPI_E_INTERFACE_NOT_SUPPORTED = hresult(0x80004002);
constexpr HResult MAPI_E_NO_ACCESS = hresult(0x80070005);
constexpr HResult MAPI_E_NO_SUPPORT = hresult(0x80040102);
constexpr HResult MAPI_E_BAD_CHARWIDTH = hresult(0x80040103);
constexpr HResult MAPI_E_STRING_TOO_LONG = hresult(0x80040105);
constexpr HResult MAPI_E_UNKNOWN_FLAGS = hresult(0x80040106);
constexpr HResult MAPI_E_INVALID_ENTRYID = hresult(0x80040107);
constexpr HResult MAPI_E_INVALID_OBJECT = hresult(0x80040108);
constexpr HResult MAPI_E_OBJECT_CHANGED = hresult(0x80040109);
constexpr HResult MAPI_E_OBJECT_DELETED = hresult(0x8004010A);
constexpr HResult MAPI_E_BUSY = hresult(0x8004010B);
constexpr HResult MAPI_E_NOT_ENOUGH_DISK = hresult(0x8004010D);
constexpr HResult MAPI_E_NOT_ENOUGH_RESOURCES = hresult(0x8004010E);
constexpr HResult MAPI_E_NOT_FOUND = hresult(0x8004010F);
constexpr HResult MAPI_E_VERSION = hresult(0x80040110);
constexpr HResult MAPI_E_LOGON_FAILED = hresult(0x80040111);
constexpr HResult MAPI_E_SESSION_LIMIT = hresult(0x80040112);
constexpr HResult MAPI_E_USER_CANCEL = hresult(0x80040113);
constexpr HResult MAPI_E_NETWORK_ERROR = hresult(0x80040115);
constexpr HResult MAPI_E_DISK_ERROR = hresult(0x80040116);
constexpr HResult MAPI_E_TOO_COMPLEX = hresult(0x80040117);
constexpr HResult MAPI_E_UNCONFIGURED = hresult(0x8004011C);
constexpr HResult MAPI_E_CORRUPT_DATA = hresult(0x8004011B);
constexpr HResult MAPI_E_TIMEOUT = hresult(0x80040401);
constexpr HResult MAPI_E_NOT_INITIALIZED = hresult(0x80040605);
constexpr HResult MAPI_E_CORRUPT_STORE = hresult(0x80040600);
constexpr HResult MAPI_E_NO_RECIPIENTS = hresult(0x80040607);
constexpr HResult MAPI_E_COLLISION = hresult(0x80040604);
constexpr HResult MAPI_E_TOO_BIG = hresult(0x80040305);

constexpr bool failed(HResult code)
{
    return code < 0;
}

// Message flags (PR_MESSAGE_FLAGS).
constexpr quint32 MSGFLAG_READ = 0x1;
constexpr quint32 MSGFLAG_UNSENT = 0x8;
constexpr quint32 MSGFLAG_HASATTACH = 0x10;

// Open and save flags whose values show in the interface's documentation and tests.
constexpr quint32 MAPI_MODIFY = 0x1;
constexpr quint32 MAPI_DEFERRED_ERRORS = 0x8;
constexpr quint32 MAPI_BEST_ACCESS = 0x10;
constexpr quint32 MAPI_NO_CACHE = 0x200;
constexpr quint32 MDB_ONLINE = 0x100;
constexpr quint32 KEEP_OPEN_READWRITE = 0x2;
constexpr quint32 FORCE_SUBMIT = 0x1;
constexpr quint32 SUPPRESS_RECEIPT = 0x1;
constexpr quint32 CLEAR_READ_FLAG = 0x4;

// Logon flags.
constexpr quint32 MAPI_LOGON_UI = 0x1;
constexpr quint32 MAPI_NEW_SESSION = 0x2;
constexpr quint32 MAPI_EXTENDED = 0x20;
constexpr quint32 MAPI_ALLOW_OTHERS = 0x8;
constexpr quint32 MAPI_USE_DEFAULT = 0x40;
constexpr quint32 MAPI_PASSWORD_UI = 0x20000;
constexpr quint32 kLogonDefaultProfile = 0x0002006A; // MAPI_PASSWORD_UI | MAPI_USE_DEFAULT | base
constexpr quint32 kLogonChooseProfile = 0x0000002B;  // MAPI_LOGON_UI | base

// Recipient types.
constexpr qint32 MAPI_TO = 1;
constexpr qint32 MAPI_CC = 2;
constexpr qint32 MAPI_BCC = 3;

// Attachment methods.
constexpr qint32 ATTACH_BY_VALUE = 1;

} // namespace quorvel::transport::mapi
