/*
 * Builds the terminal progress text. A bar of barWidth characters is filled in proportion to done
 * of total and followed by the count. Once time has passed it adds a rate and either the time left
 * or, at the end, the time taken, both written by duration.
 */
#include "cli/ProgressBar.h"

namespace quorvel::cli {

QString ProgressBar::duration(qint64 seconds)
{
    // 3723 seconds gives hours 1, minutes 2 and secs "03", so "1:02:03"; 125 seconds gives "2:05",
    // where only the seconds are padded.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const QString secs = QString::number(seconds % 60).rightJustified(2, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(QString::number(minutes).rightJustified(2, QLatin1Char('0')), secs);
    return QStringLiteral("%1:%2").arg(minutes).arg(secs);
}

QString ProgressBar::line(qint64 done, qint64 total, qint64 elapsedMs)
{
    if (total <= 0)
        return QStringLiteral("%1 sent").arg(done);
    // The clamp keeps filled within 0..barWidth; 12 of 40 gives filled = 12 * 24 / 40 = 7.
    done = qBound<qint64>(0, done, total);
    const int filled = int(done * barWidth / total);
    QString text = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                   QString(barWidth - filled, QLatin1Char('.')) + QStringLiteral("]  ") +
                   QStringLiteral("%1/%2").arg(done).arg(total);
    if (done > 0 && elapsedMs > 0) {
        const double rate = double(done) * 1000.0 / double(elapsedMs);
        text += QStringLiteral("  %1/s").arg(rate, 0, 'f', rate < 10 ? 1 : 0);
        // Rounded to the nearest second: 28 left at 3.1/s is 9.03, so 9 and "0:09".
        const qint64 left = qint64(double(total - done) / rate + 0.5);
        text += done < total ? QStringLiteral("  %1 left").arg(duration(left))
                             : QStringLiteral("  %1").arg(duration(elapsedMs / 1000));
    }
    return text;
}

} // namespace quorvel::cli
