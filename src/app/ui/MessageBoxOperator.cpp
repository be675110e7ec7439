#include "app/ui/MessageBoxOperator.h"

#include "app/ApplicationTitle.h"
#include "common/LineBreaks.h"
#include "widgets/TitleWidth.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <algorithm>

namespace quorvel {

namespace {
constexpr qsizetype kLongestUnbrokenLine = 100;

QString captionOr(const QString& caption)
{
    return caption.isEmpty() ? applicationTitle() : caption;
}

// A text that comes with its own line breaks (wrapped at 80 columns, or a list) keeps them as they are:
// the box would otherwise wrap its lines again at half its width, leaving every other line a stub.
void setLines(QMessageBox& box, const QString& text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r')) {
        box.setText(text);
        return;
    }
    const QString lines = withLineFeeds(text);
    qsizetype longest = 0;
    for (const QStringView line : QStringView(lines).split(u'\n'))
        longest = std::max(longest, line.size());
    // Lines of a sensible length are never broken; a very long one may still be, at the box's width.
    const QLatin1StringView whiteSpace =
        longest <= kLongestUnbrokenLine ? QLatin1StringView("pre") : QLatin1StringView("pre-wrap");
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<p style=\"white-space:%1\">%2</p>").arg(whiteSpace, lines.toHtmlEscaped()));
}

// A message box is as wide as its text; a short text under a long caption would cut the caption off.
int showBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    QMessageBox box(icon, captionOr(caption), {}, buttons, QApplication::activeWindow());
    setLines(box, text);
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
