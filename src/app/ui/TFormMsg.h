#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace quorvel {

// The small progress window shown while the recipient list loads.
class TFormMsg : public QDialog {
    Q_OBJECT
public:
    explicit TFormMsg(QWidget* parent = nullptr);

    void setMessage(const QString& text);
    void setProgress(qint64 done, qint64 total);

private:
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
};

} // namespace quorvel
