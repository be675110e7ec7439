#include "app/ui/TFormMsg.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quorvel {

TFormMsg::TFormMsg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormMsg"));
    setWindowTitle(QStringLiteral("Please wait"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Loading..."), this);
    ProgressBar1 = new QProgressBar(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
}

void TFormMsg::setMessage(const QString& text)
{
    Label1->setText(text);
}

void TFormMsg::setProgress(qint64 done, qint64 total)
{
    // A bar holds int; scale large counts down to per-mille.
    if (total <= 0) {
        ProgressBar1->setRange(0, 0);
        return;
    }
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(int(done * 1000 / total));
}

} // namespace quorvel
