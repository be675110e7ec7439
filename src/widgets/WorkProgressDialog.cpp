/*
 * Wraps a window-modal QProgressDialog that stays open until the object is destroyed. Each advance
 * rescales the counts by the unit, updates the bar and label, and runs pending events so a Cancel
 * press can register.
 */
#include "widgets/WorkProgressDialog.h"

#include <QApplication>
#include <QLocale>
#include <QProgressDialog>
#include <algorithm>

namespace quorvel::widgets {

WorkProgressDialog::WorkProgressDialog(QWidget* parent, const QString& caption, const QString& what,
                                       bool cancellable)
    : m_what(what), m_dialog(std::make_unique<QProgressDialog>(parent))
{
    m_dialog->setWindowTitle(caption);
    // Window-modal, so the parent window takes no input while advance runs events.
    m_dialog->setWindowModality(Qt::WindowModal);
    // Without these the dialog would reset and hide itself once the value reached the maximum.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // Shown at once instead of after the dialog's usual delay.
    m_dialog->setMinimumDuration(0);
    m_dialog->setMinimumWidth(360);
    if (!cancellable)
        m_dialog->setCancelButton(nullptr);
    else
        m_dialog->setCancelButtonText(QStringLiteral("Cancel"));
    m_dialog->setLabelText(what + QStringLiteral("..."));
    m_dialog->show();
    // Drawn before the first step, which may take a while.
    QApplication::processEvents();
}

WorkProgressDialog::~WorkProgressDialog() = default;

void WorkProgressDialog::setUnit(qint64 perUnit, const QString& unit)
{
    m_perUnit = std::max<qint64>(perUnit, 1);
    m_unit = unit;
}

bool WorkProgressDialog::advance(qint64 done, qint64 total)
{
    if (total <= 0) {
        // Nothing counted yet (a server still to answer): a moving bar and no "0 of 0".
        m_dialog->setMaximum(0);
        m_dialog->setLabelText(m_what + QStringLiteral("..."));
        QApplication::processEvents();
        return !m_dialog->wasCanceled();
    }
    // Whole units by truncation: with 1 << 20 and "MB", 283,115,520 bytes gives 270, and a total
    // of 500 bytes gives 0, shown as "0 of 0 MB" on a bar whose maximum is 1.
    done /= m_perUnit;
    total /= m_perUnit;
    // QProgressDialog counts in int; the figures shown are the exact ones.
    m_dialog->setMaximum(int(std::max<qint64>(total, 1)));
    m_dialog->setValue(int(std::min(done, total)));
    m_dialog->setLabelText(m_what + QStringLiteral(": ") + countText(done, total) +
                           (m_unit.isEmpty() ? QString() : u' ' + m_unit));
    QApplication::processEvents();
    return !m_dialog->wasCanceled();
}

bool WorkProgressDialog::cancelled() const
{
    return m_dialog->wasCanceled();
}

QString WorkProgressDialog::labelText() const
{
    return m_dialog->labelText();
}

QString WorkProgressDialog::countText(qint64 done, qint64 total)
{
    const QLocale locale;
    return QStringLiteral("%1 of %2").arg(locale.toString(done), locale.toString(total));
}

} // namespace quorvel::widgets
