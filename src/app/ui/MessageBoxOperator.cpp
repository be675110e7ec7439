#include "app/ui/MessageBoxOperator.h"

#include "app/ApplicationTitle.h"

#include <QApplication>
#include <QMessageBox>

namespace quorvel {

namespace {
QString captionOr(const QString& caption)
{
    return caption.isEmpty() ? applicationTitle() : caption;
}
} // namespace

void MessageBoxOperator::inform(const QString& text, const QString& caption)
{
    QMessageBox::information(QApplication::activeWindow(), captionOr(caption), text);
}

void MessageBoxOperator::warn(const QString& text, const QString& caption)
{
    QMessageBox::warning(QApplication::activeWindow(), captionOr(caption), text);
}

void MessageBoxOperator::error(const QString& text, const QString& caption)
{
    QMessageBox::critical(QApplication::activeWindow(), captionOr(caption), text);
}

bool MessageBoxOperator::confirm(const QString& question, const QString& caption)
{
    return QMessageBox::question(QApplication::activeWindow(), captionOr(caption), question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxOperator::processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace quorvel
