#pragma once

#include "common/QuorvelError.h"
#include "transport/mapi/MapiCodes.h"

namespace quorvel::transport::mapi {

// What an object knows about its last failure (the error information a mail store gives with a code):
// the component that failed, its own text, and a low-level (system or protocol) code with its context.
struct MapiErrorInfo {
    QString component;
    QString text;
    qint32 lowLevelError = 0;
    qint32 context = 0;
    QString lowLevelText; // the system's or protocol's words for lowLevelError, when known
};

// A failed call of the layer: its code and the error information of the object that failed. text() is
// a plain description for logs and the command line; the windows show MapiErrorText::format() of it.
class MapiError : public QuorvelError {
public:
    MapiError(HResult code, MapiErrorInfo info)
        : QuorvelError(describe(code, info)), m_code(code), m_info(std::move(info))
    {
    }
    HResult code() const { return m_code; }
    const MapiErrorInfo& info() const { return m_info; }

private:
    static QString describe(HResult code, const MapiErrorInfo& info)
    {
        QString text = info.text.isEmpty() ? QStringLiteral("The mail store call failed") : info.text;
        if (!info.component.isEmpty())
            text = info.component + QStringLiteral(": ") + text;
        if (!info.lowLevelText.isEmpty())
            text += QStringLiteral(" (") + info.lowLevelText + QStringLiteral(")");
        return text + QStringLiteral(" [Error ID: $") +
               QString::number(static_cast<quint32>(code), 16).toUpper() + QStringLiteral("]");
    }

    HResult m_code;
    MapiErrorInfo m_info;
};

} // namespace quorvel::transport::mapi
