/*
 * Shows a fixed-size progress dialog, with a line of text and a bar, while a long task runs.
 * ShowProgressMessage puts up a wait cursor once and sets the text. CloseProgressMessage closes
 * the dialog and takes the cursor back, so the two calls go in pairs. The bar's range comes from
 * the stored count when the dialog appears. Escape asks the operator to confirm and then raises a
 * termination flag for the whole process, which terminationRequested reports.
 */
#include "app/ui/TFormMsg.h"

#include "app/Operator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <atomic>

namespace quorvel {

namespace {
// There is one flag for all instances. It is atomic so that it can be set and read from different
// threads.
std::atomic<bool> terminationRequest{false};
}

TFormMsg::TFormMsg(Operator& op, QWidget* parent) : QDialog(parent), m_operator(op)
{
    setObjectName(QStringLiteral("FormMsg"));
    setWindowTitle(QStringLiteral("Progress Bar"));
    // A dialog border without title-bar buttons: the window goes away when the load is done.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(clientWidth, clientHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    layout->addWidget(StaticText1);
    layout->addWidget(ProgressBar1);
}

void TFormMsg::ShowProgressMessage(int count, const QString& text)
{
    // The flag keeps wait cursors from stacking. Qt counts each setOverrideCursor call, and
    // CloseProgressMessage restores the cursor only once.
    if (!m_busyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyCursor = true;
    }
    setWindowTitle(QStringLiteral("Progress Bar"));
    m_count = count;
    show();
    StaticText1->setText(text);
    // repaint paints the label at once, without waiting for the event loop, so the new text shows
    // straight away.
    StaticText1->repaint();
}

void TFormMsg::CloseProgressMessage()
{
    close();
    if (m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
}

bool TFormMsg::terminationRequested()
{
    return terminationRequest.load();
}

void TFormMsg::setTerminationRequested(bool requested)
{
    terminationRequest.store(requested);
}

QString TFormMsg::messageText() const
{
    return StaticText1->text();
}

void TFormMsg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // If the dialog is already visible, a later show() sends no show event, so the range is set
    // only when the dialog appears. A negative count gives the range 0..0.
    ProgressBar1->setRange(0, std::max(m_count, 0));
    ProgressBar1->setValue(0);
    if (const QScreen* where = screen())
        move(where->availableGeometry().center() - rect().center());
}

void TFormMsg::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken here instead of going to QDialog, whose Escape would reject and close the
    // dialog. The event is accepted whether or not the operator confirms.
    if (event->key() == Qt::Key_Escape) {
        if (m_operator.confirm(QStringLiteral("Terminate processing ?")))
            setTerminationRequested(true);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quorvel
