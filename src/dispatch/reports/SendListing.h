#pragma once

#include "dispatch/reports/SendListingContent.h"

#include <QStringList>

namespace quorvel::data {
class Query;
}

namespace quorvel::dispatch {

class SendListingViewer;

// The send listing that ends every dispatch run: the employees the run recorded as sent, under a heading
// the dispatch command chose. It keeps that heading text between runs, as the e-leave run prints whatever
// the previous command set.
class SendListing {
public:
    // What the listing is about; the run knows these from the company and the login.
    struct Context {
        QString companyName;
        QString userId;
        QString period; // "YYYYMM"
    };

    // The status query (`AdsQueryReport`), the dispatch window's status and listing query.
    explicit SendListing(data::Query& query);

    void setHeadingText(const QString& text) { m_headingText = text; }
    const QString& headingText() const { return m_headingText; }

    // Reads the listing query and gathers what the pages show. The month of the heading and the print time
    // are written in the given locale; the desktop passes the system's.
    SendListingContent prepare(const Context& context, const QDateTime& printTime, const QLocale& locale);
    // Prepares the listing now, in the system's locale, and hands it to the viewer; returns when the viewer
    // is closed.
    void print(const Context& context, SendListingViewer& viewer);

    // The listing as rows of text for the command line: employee number, name and e-mail, in listing order.
    static QStringList textColumns();
    static QList<QStringList> textRows(const QList<SendListingRow>& rows);
    static QStringList textRow(const SendListingRow& row);

private:
    data::Query& m_query;
    QString m_headingText;
};

} // namespace quorvel::dispatch
