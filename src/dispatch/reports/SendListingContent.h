#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

namespace quorvel::dispatch {

// One employee the run recorded as sent, as the listing query returns it.
struct SendListingRow {
    QString empNo;
    QString empName;
    QString email;
    QString companyCode;
};

// Everything the pages of the send listing show, gathered once before the first page is painted so that
// screen, printer and file show the same thing.
struct SendListingContent {
    QString companyName; // COMPANY_NAME of the selected company
    QString heading;     // the heading text followed by the period part
    QString userId;
    QDateTime printTime;
    QLocale locale; // writes the print time (the heading's month is already in `heading`)
    QList<SendListingRow> rows;
};

} // namespace quorvel::dispatch
