/*
 * Builds the mail message dialog: a one-line subject box and an unwrapped multi-line body, with
 * the body converted between template lines and editor text by templateEditorText and
 * templateLines. The caller loads the templates, shows the dialog, then calls copyBackTo. That
 * call changes its arguments only if saveAndClose ran during that showing, because each
 * program-initiated show clears the flag.
 */
#include "settings/ui/TFormMailMessage.h"

#include "settings/TemplateText.h"
#include "settings/ui/DialogPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorvel::settings::ui {

TFormMailMessage::TFormMailMessage(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Mail Message"));
    auto* layout = new QVBoxLayout(this);

    m_subject = new QLineEdit;
    m_subject->setObjectName(QStringLiteral("edtSubject"));
    auto* subjectLabel = new QLabel(QStringLiteral("Mail Subject"));
    subjectLabel->setBuddy(m_subject);
    layout->addWidget(subjectLabel);
    layout->addWidget(m_subject);

    m_body = new QPlainTextEdit;
    m_body->setObjectName(QStringLiteral("memoBody"));
    // Without wrapping, each line on screen is one line of the saved template.
    m_body->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* bodyLabel = new QLabel(QStringLiteral("Mail Body"));
    bodyLabel->setBuddy(m_body);
    layout->addWidget(bodyLabel);
    // Stretch factor 1 gives the body all the extra height when the dialog is resized.
    layout->addWidget(m_body, 1);

    m_save = new QPushButton(QStringLiteral("&Save"));
    m_save->setObjectName(QStringLiteral("btnSave"));
    // As the default button, Save is pressed by Enter in the subject box; in the body, Enter still
    // inserts a new line.
    m_save->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &TFormMailMessage::saveAndClose);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject); // Escape rejects as well

    resize(560, 420);
}

void TFormMailMessage::load(const QString& subjectTemplate, const QStringList& vMsg)
{
    m_subject->setText(subjectTemplate);
    m_body->setPlainText(templateEditorText(vMsg));
}

bool TFormMailMessage::copyBackTo(QString& subjectTemplate, QStringList& vMsg) const
{
    if (m_saveMsg) {
        // Both outputs are replaced together, so a saved dialog with an empty subject still
        // overwrites the old subject.
        vMsg = templateLines(m_body->toPlainText());
        subjectTemplate = m_subject->text();
    }
    return m_saveMsg;
}

void TFormMailMessage::saveAndClose()
{
    m_saveMsg = true;
    accept();
}

void TFormMailMessage::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        // Cleared on each program-initiated show, so a dialog reused for another exec() does not
        // report an earlier session's save.
        m_saveMsg = false;
        centreOnScreen(*this);
    }
    QDialog::showEvent(event);
}

} // namespace quorvel::settings::ui
