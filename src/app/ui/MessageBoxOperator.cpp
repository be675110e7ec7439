#include "app/ui/MessageBoxOperator.h"

#include "app/ApplicationTitle.h"
#include "widgets/TitleWidth.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace quorvel {

namespace {
QString captionOr(const QString& caption)
{
    return caption.isEmpty() ? applicationTitle() : caption;
}

// A message box is as wide as its text; a short text under a long caption would cut the caption off.
int showBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    QMessageBox box(icon, captionOr(caption), text, buttons, QApplication::activeWindow());
    reserveTitleWidth(box);
    return box.exec();
}
} // namespace

void MessageBoxOperator::inform(const QString& text, const QString& caption)
{
    showBox(QMessageBox::Information, caption, text);
}

void MessageBoxOperator::warn(const QString& text, const QString& caption)
{
    showBox(QMessageBox::Warning, caption, text);
}

void MessageBoxOperator::error(const QString& text, const QString& caption)
{
    showBox(QMessageBox::Critical, caption, text);
}

bool MessageBoxOperator::confirm(const QString& question, const QString& caption)
{
    return showBox(QMessageBox::Question, caption, question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> MessageBoxOperator::askPassword(const QString& prompt, const QString& caption)
{
    bool accepted = false;
    const QString password = QInputDialog::getText(QApplication::activeWindow(), captionOr(caption), prompt,
                                                   QLineEdit::Password, {}, &accepted);
    if (!accepted)
        return std::nullopt;
    return password;
}

void MessageBoxOperator::processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace quorvel
