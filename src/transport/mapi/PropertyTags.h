/*
 * Declares the property tags, the type codes in their low half, and helpers that split or retype a
 * tag. A tag is one 32-bit number, so PropertySet and PropertyValue compare and store it as it is.
 */
#pragma once

#include <QtGlobal>

// Property tags: the high 16 bits name the property, the low 16 bits its type. The values are the
// ones .msg files and mail clients use, so a tag read from a file means the same here.
namespace quorvel::transport::mapi {

using PropertyTag = quint32;

enum PropertyType : quint16 {
    PT_UNSPECIFIED = 0x0000,
    PT_LONG = 0x0003,
    // PropertyValue::error() gives a missing property this type while keeping its id, so the tag
    // itself marks the gap.
    PT_ERROR = 0x000A,
    PT_BOOLEAN = 0x000B,
    PT_I8 = 0x0014,
    PT_STRING8 = 0x001E,
    PT_UNICODE = 0x001F,
    PT_SYSTIME = 0x0040,
    PT_BINARY = 0x0102,
};

// Keeps the low 16 bits; because the enum's underlying type is quint16, a code not listed here
// still fits the cast.
constexpr PropertyType propertyType(PropertyTag tag)
{
    return static_cast<PropertyType>(tag & 0xFFFF);
}
constexpr quint16 propertyId(PropertyTag tag)
{
    return static_cast<quint16>(tag >> 16);
}
// Keeps the id and swaps the type: changeType(PR_BODY, PT_UNICODE) masks 0x1000001E to 0x10000000
// and ORs in 0x001F, giving 0x1000001F, which is PR_BODY_W.
constexpr PropertyTag changeType(PropertyTag tag, PropertyType type)
{
    return (tag & 0xFFFF0000u) | type;
}

// The low half of every constant below is one of the types above, for example 0x000B (PT_BOOLEAN)
// here and 0x0102 (PT_BINARY) in PR_ENTRYID.
constexpr PropertyTag PR_DEFAULT_STORE = 0x3400000B;
constexpr PropertyTag PR_ENTRYID = 0x0FFF0102;
constexpr PropertyTag PR_MDB_PROVIDER = 0x34140102;
constexpr PropertyTag PR_IPM_SUBTREE_ENTRYID = 0x35E00102;
constexpr PropertyTag PR_IPM_OUTBOX_ENTRYID = 0x35E20102;
constexpr PropertyTag PR_IPM_SENTMAIL_ENTRYID = 0x35E40102;
constexpr PropertyTag PR_SENTMAIL_ENTRYID = 0x0E0A0102;
// Used for both recipient and attachment display names; the object the set belongs to tells them
// apart.
constexpr PropertyTag PR_DISPLAY_NAME_W = 0x3001001F;
constexpr PropertyTag PR_SUBFOLDERS = 0x360A000B;
constexpr PropertyTag PR_SUBJECT_W = 0x0037001F;
constexpr PropertyTag PR_CONVERSATION_TOPIC_W = 0x0070001F;
constexpr PropertyTag PR_MESSAGE_CLASS_W = 0x001A001F;
// PR_BODY and PR_BODY_W share id 0x1000 and differ only in type, so a set can hold both.
constexpr PropertyTag PR_BODY = 0x1000001E;
constexpr PropertyTag PR_BODY_W = 0x1000001F;
// A binary property, so HTML is held as bytes; the message reader stores it as UTF-8.
constexpr PropertyTag PR_HTML = 0x10130102;
constexpr PropertyTag PR_EMAIL_ADDRESS_W = 0x3003001F;
constexpr PropertyTag PR_ADDRTYPE_W = 0x3002001F;
constexpr PropertyTag PR_RECIPIENT_TYPE = 0x0C150003;
constexpr PropertyTag PR_ATTACH_METHOD = 0x37050003;
constexpr PropertyTag PR_ATTACH_FILENAME_W = 0x3704001F;
constexpr PropertyTag PR_ATTACH_LONG_FILENAME_W = 0x3707001F;
constexpr PropertyTag PR_ATTACH_DATA_BIN = 0x37010102;
constexpr PropertyTag PR_ATTACH_MIME_TAG_W = 0x370E001F;
constexpr PropertyTag PR_ATTACH_CONTENT_ID_W = 0x3712001F;
constexpr PropertyTag PR_HASATTACH = 0x0E1B000B;
constexpr PropertyTag PR_MESSAGE_FLAGS = 0x0E070003;
constexpr PropertyTag PR_MESSAGE_SIZE = 0x0E080003;
constexpr PropertyTag PR_MESSAGE_DELIVERY_TIME = 0x0E060040;
constexpr PropertyTag PR_CLIENT_SUBMIT_TIME = 0x00390040;
constexpr PropertyTag PR_SENDER_EMAIL_ADDRESS_W = 0x0C1F001F;
constexpr PropertyTag PR_RTF_COMPRESSED = 0x10090102;
constexpr PropertyTag PR_RTF_IN_SYNC = 0x0E1F000B;
constexpr PropertyTag PR_STORE_SUPPORT_MASK = 0x340D0003;
constexpr PropertyTag PR_ACCESS = 0x0FF40003;
constexpr PropertyTag PR_RTF_SYNC_BODY_COUNT = 0x10070003;
constexpr PropertyTag PR_RTF_SYNC_BODY_CRC = 0x10060003;
constexpr PropertyTag PR_RTF_SYNC_BODY_TAG_W = 0x1008001F;
constexpr PropertyTag PR_RTF_SYNC_PREFIX_COUNT = 0x10100003;
constexpr PropertyTag PR_RTF_SYNC_TRAILING_COUNT = 0x10110003;
constexpr PropertyTag PR_ROWID = 0x30000003;
constexpr PropertyTag PR_SENDER_ADDRTYPE_W = 0x0C1E001F;
constexpr PropertyTag PR_SENDER_ENTRYID = 0x0C190102;
constexpr PropertyTag PR_SENDER_NAME_W = 0x0C1A001F;
constexpr PropertyTag PR_SENDER_SEARCH_KEY = 0x0C1D0102;
constexpr PropertyTag PR_SENT_REPRESENTING_ADDRTYPE_W = 0x0064001F;
constexpr PropertyTag PR_SENT_REPRESENTING_EMAIL_ADDRESS_W = 0x0065001F;
constexpr PropertyTag PR_SENT_REPRESENTING_ENTRYID = 0x00410102;
constexpr PropertyTag PR_SENT_REPRESENTING_NAME_W = 0x0042001F;
constexpr PropertyTag PR_SENT_REPRESENTING_SEARCH_KEY = 0x003B0102;
constexpr PropertyTag PR_ATTACH_RENDERING = 0x37090102;
constexpr PropertyTag PR_ATTACH_NUM = 0x0E210003;
constexpr PropertyTag PR_RENDERING_POSITION = 0x370B0003;
constexpr PropertyTag PR_ATTACH_SIZE = 0x0E200003;
constexpr PropertyTag PR_INTERNET_MESSAGE_ID_W = 0x1035001F;
constexpr PropertyTag PR_DISPLAY_TO_W = 0x0E04001F;

// Store capabilities (PR_STORE_SUPPORT_MASK).
constexpr quint32 STORE_RTF_OK = 0x800;
// A mask bit tested against the integer in PR_STORE_SUPPORT_MASK; it does not overlap
// STORE_RTF_OK, so both can be set at once.
constexpr quint32 STORE_UNCOMPRESSED_RTF = 0x8000;

} // namespace quorvel::transport::mapi
