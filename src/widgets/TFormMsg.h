#pragma once

#include "common/ProgressMessage.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace quorvel {

class Operator;

// The small progress window shown while the recipient list loads. The load blocks the interface
// thread, so the window waits to be mapped and draws itself before ShowProgressMessage returns. Escape asks
// whether to stop; the answer is kept as a request that long operations may consult.
class TFormMsg : public QDialog, public ProgressMessage {
    Q_OBJECT
public:
    static constexpr int clientWidth = 436;
    static constexpr int clientHeight = 53;

    explicit TFormMsg(Operator& op, QWidget* parent = nullptr);

    void ShowProgressMessage(int count, const QString& text) override;
    void CloseProgressMessage() override;

    // The process-wide request to stop, raised by answering Yes to "Terminate processing ?".
    static bool terminationRequested();
    static void setTerminationRequested(bool requested);

    QString messageText() const;
    QProgressBar* progressBar() const { return ProgressBar1; }
    int count() const { return m_count; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paintBeforeTheLoad();

    Operator& m_operator;
    int m_count = 0;
    bool m_busyCursor = false;
    QLabel* StaticText1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
};

} // namespace quorvel
