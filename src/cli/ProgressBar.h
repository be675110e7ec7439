#pragma once

#include <QString>

namespace quorvel::cli {

// The one-line progress bar of a send on a terminal: "[#######.............]  12/40  3.1/s  0:09 left".
// Rate and time left appear once there is something to measure.
class ProgressBar {
public:
    static constexpr int barWidth = 24;

    // done of total after elapsedMs; total 0 shows the count alone.
    static QString line(qint64 done, qint64 total, qint64 elapsedMs);
    // "0:09", "12:05", "1:02:03".
    static QString duration(qint64 seconds);
};

} // namespace quorvel::cli
