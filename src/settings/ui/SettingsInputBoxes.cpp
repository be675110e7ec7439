/*
 * Builds the two one-line text boxes through one shared helper and hands each to the caller as a
 * unique_ptr. This lets the caller read the box's result after exec, and inputBoxAnswer turns that
 * result into an optional text.
 */
#include "settings/ui/SettingsInputBoxes.h"

#include <QInputDialog>

namespace quorvel::settings::ui {

namespace {

std::unique_ptr<QInputDialog> createInputBox(QWidget* parent, const QString& title, const QString& prompt,
                                             const QString& text)
{
    // The box is parented to the window but owned by the unique_ptr; deleting a QObject removes it
    // from its parent's children.
    auto box = std::make_unique<QInputDialog>(parent);
    box->setInputMode(QInputDialog::TextInput);
    box->setWindowTitle(title);
    box->setLabelText(prompt);
    box->setTextValue(text);
    return box;
}

} // namespace

std::unique_ptr<QInputDialog> createSmtpServerInputBox(QWidget* parent, const DispatchSettings& settings)
{
    return createInputBox(parent, QStringLiteral("SMTP Server"),
                          QStringLiteral("Enter your company SMTP Server"), settings.smtpServer);
}

std::unique_ptr<QInputDialog> createTempDirInputBox(QWidget* parent, const DispatchSettings& settings)
{
    return createInputBox(parent, QStringLiteral("Temporary directory"),
                          QStringLiteral("Enter a dir for processing files : "), settings.tempDir);
}

std::optional<QString> inputBoxAnswer(const QInputDialog& box)
{
    // Any result other than Accepted, including closing the box from its title bar, counts as
    // cancelled.
    if (box.result() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

} // namespace quorvel::settings::ui
