#include "widgets/TFormMsg.h"

#include "common/Operator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <atomic>

namespace quorvel {

namespace {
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
    if (!m_busyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyCursor = true;
    }
    setWindowTitle(QStringLiteral("Progress Bar"));
    m_count = count;
    StaticText1->setText(text);
    show();
    paintBeforeTheLoad();
}

void TFormMsg::paintBeforeTheLoad()
{
    // The window system maps a new window only when the event loop runs, and the load that follows
    // keeps it from running: painted now, the window would stay an empty frame until the load is done.
    // Wait (a second at most) for the window to be mapped, then draw it. Neither input nor timers are
    // taken meanwhile: the window that shows this one is itself half-way through being shown.
    constexpr int mappingWaitMs = 1000;
    constexpr auto onlyTheWindowSystem = QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers;
    QElapsedTimer waited;
    waited.start();
    const QWindow* window = windowHandle();
    while (window && !window->isExposed() && waited.elapsed() < mappingWaitMs) {
        QCoreApplication::processEvents(onlyTheWindowSystem);
        if (!window->isExposed())
            QThread::msleep(5);
    }
    repaint();
    QCoreApplication::processEvents(onlyTheWindowSystem);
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
    ProgressBar1->setRange(0, std::max(m_count, 0));
    ProgressBar1->setValue(0);
    if (const QScreen* where = screen())
        move(where->availableGeometry().center() - rect().center());
}

void TFormMsg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_operator.confirm(QStringLiteral("Terminate processing ?")))
            setTerminationRequested(true);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quorvel
