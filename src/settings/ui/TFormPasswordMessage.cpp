/*
 * Builds the password file message dialog: one unwrapped editor for the template, with a read-only
 * legend of the three tags below it. Template lines pass through templateEditorText on load and
 * templateLines on copyBackTo. copyBackTo replaces the caller's list only if Save was pressed
 * since the last program-initiated show, because that show clears the flag.
 */
#include "settings/ui/TFormPasswordMessage.h"

#include "settings/TemplateText.h"
#include "settings/ui/DialogPlacement.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorvel::settings::ui {

namespace {

// Lays out a bold, underlined heading across two columns, then one row per tag, with the caption
// in column 0 and the red tag in column 1. Rows count from 1, so the three tag labels are named
// lblTag1, lblTag2 and lblTag3.
QWidget* createLegend()
{
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("pnlLegend"));
    auto* grid = new QGridLayout(legend);
    auto* heading = new QLabel(QStringLiteral("Pre-Define Format"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setUnderline(true);
    heading->setFont(headingFont);
    grid->addWidget(heading, 0, 0, 1, 2);

    const std::pair<const char*, const char*> entries[] = {
        {"Employee No", "<#EMP_NO>"}, {"Employee Name", "<#EMP_NAME>"}, {"Password", "<#E_PASS>"}};
    int row = 1;
    for (const auto& [caption, tag] : entries) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption)), row, 0);
        // Plain text, so the tag's angle brackets show as typed rather than as markup.
        auto* tagLabel = new QLabel(QString::fromLatin1(tag));
        tagLabel->setTextFormat(Qt::PlainText);
        tagLabel->setObjectName(QStringLiteral("lblTag%1").arg(row));
        // A style sheet, not the palette: the program's style sheet sets every label's text colour and
        // would win over a palette.
        tagLabel->setStyleSheet(QStringLiteral("color: red;"));
        grid->addWidget(tagLabel, row, 1);
        ++row;
    }
    // An empty third column takes the spare width, so the caption and tag columns keep their
    // natural size on the left.
    grid->setColumnStretch(2, 1);
    return legend;
}

} // namespace

TFormPasswordMessage::TFormPasswordMessage(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Password File Message"));
    auto* layout = new QVBoxLayout(this);

    auto* box = new QGroupBox(QStringLiteral("Password File Message"));
    auto* boxLayout = new QVBoxLayout(box);
    m_message = new QPlainTextEdit;
    m_message->setObjectName(QStringLiteral("memoMessage"));
    // Without wrapping, a long line stays one line on screen, just as it is in the saved template.
    m_message->setLineWrapMode(QPlainTextEdit::NoWrap);
    boxLayout->addWidget(m_message);
    // Stretch 1 makes the message box, not the legend, grow when the dialog is resized.
    layout->addWidget(box, 1);
    layout->addWidget(createLegend());

    m_save = new QPushButton(QStringLiteral("&Save"));
    m_save->setObjectName(QStringLiteral("btnSave"));
    m_save->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &TFormPasswordMessage::saveAndClose);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject); // Escape rejects as well

    resize(560, 460);
}

void TFormPasswordMessage::load(const QStringList& vMsgPassword)
{
    m_message->setPlainText(templateEditorText(vMsgPassword));
}

bool TFormPasswordMessage::copyBackTo(QStringList& vMsgPassword) const
{
    // Without Save, the caller's list is left untouched even when the text was edited.
    if (m_saveMsg)
        vMsgPassword = templateLines(m_message->toPlainText());
    return m_saveMsg;
}

void TFormPasswordMessage::saveAndClose()
{
    m_saveMsg = true;
    accept();
}

void TFormPasswordMessage::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        // Reset on each program-initiated show, so a reused dialog does not carry over an earlier
        // Save.
        m_saveMsg = false;
        centreOnScreen(*this);
    }
    QDialog::showEvent(event);
}

} // namespace quorvel::settings::ui
