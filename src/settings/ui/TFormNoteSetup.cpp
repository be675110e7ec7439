/*
 * Builds the Lotus Notes setup dialog with three tabs, of which only the "Lotus Note" tab's five
 * text boxes carry data. load fills four of them from a LotusNoteForm, form() reads all five back,
 * and copyBackTo writes that form into the settings after a successful save. The server radio
 * buttons and the embedded SmtpServerFields are created here but never loaded or read. Save is
 * refused through the Operator while isPasswordConfirmed fails. Each program-initiated show copies
 * the password into the confirmation box, so an unchanged password passes.
 */
#include "settings/ui/TFormNoteSetup.h"

#include "common/Operator.h"
#include "settings/ui/DialogPlacement.h"
#include "settings/ui/SmtpServerFields.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quorvel::settings::ui {

namespace {

// Read-only help shown under the Lotus fields; each doubled backslash is the C++ escape for one
// backslash in the displayed path.
const QString kExamples = QStringLiteral("Examples :\n"
                                         "Data Path = C:\\DIRECTORY\\NAMES.NSF  or NAMES.NSF\n"
                                         "Location Name = Office (Network)  (the default)\n"
                                         "Password = XXXXX  or Blank (Prompt for user password)");

} // namespace

// m_operator is a reference, so the Operator must outlive this dialog; in this file it only
// reports the password error.
TFormNoteSetup::TFormNoteSetup(QWidget* parent, Operator& op) : QDialog(parent), m_operator(op)
{
    setWindowTitle(QStringLiteral("Mail Server Setup Dialog"));
    auto* layout = new QVBoxLayout(this);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->addTab(createServerTab(), QStringLiteral("Mail  Server"));
    m_tabs->addTab(createLotusTab(), QStringLiteral("Lotus Note"));
    auto* smtpTab = new QWidget;
    auto* smtpLayout = new QVBoxLayout(smtpTab);
    // No member keeps this SmtpServerFields, so nothing on the SMTP tab is loaded or read back by
    // this dialog.
    smtpLayout->addWidget(new SmtpServerFields);
    smtpLayout->addStretch();
    m_tabs->addTab(smtpTab, QStringLiteral("SMTP Server"));
    m_tabs->setCurrentIndex(0);
    layout->addWidget(m_tabs);

    m_save = new QPushButton(QStringLiteral("&Save"));
    m_save->setObjectName(QStringLiteral("btnSave"));
    m_close = new QPushButton(QStringLiteral("&Close"));
    m_close->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &TFormNoteSetup::save);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    makeFixedSizeDialog(*this);
}

QWidget* TFormNoteSetup::createServerTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    // The three radio buttons share this box as parent, which makes them auto-exclusive without a
    // QButtonGroup; Exchange Server starts checked, and no code here reads the choice.
    auto* group = new QGroupBox;
    group->setObjectName(QStringLiteral("rgMailServer"));
    auto* groupLayout = new QVBoxLayout(group);
    auto* exchange = new QRadioButton(QStringLiteral("Exchange Server"));
    exchange->setChecked(true);
    groupLayout->addWidget(exchange);
    groupLayout->addWidget(new QRadioButton(QStringLiteral("SMTP Server")));
    groupLayout->addWidget(new QRadioButton(QStringLiteral("Lotus Note Server")));
    layout->addWidget(group);
    layout->addStretch();
    return tab;
}

QWidget* TFormNoteSetup::createLotusTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* form = new QFormLayout;
    m_locationName = addTextBox(form, QStringLiteral("Location Name"), QStringLiteral("edtLocationName"));
    m_mailServer = addTextBox(form, QStringLiteral("Mail Server"), QStringLiteral("edtMailServer"));
    m_mailFile = addTextBox(form, QStringLiteral("Mail File"), QStringLiteral("edtMailFile"));
    m_password = addTextBox(form, QStringLiteral("Password"), QStringLiteral("edtPassword"));
    m_confirmPassword =
        addTextBox(form, QStringLiteral("Confirm Password"), QStringLiteral("edtConfirmPassword"));
    for (QLineEdit* box : {m_password, m_confirmPassword}) {
        box->setEchoMode(QLineEdit::Password);
        box->setStyleSheet(QStringLiteral("lineedit-password-character: 88;")); // "X"
    }
    layout->addLayout(form);

    auto* help = new QPlainTextEdit(kExamples);
    help->setObjectName(QStringLiteral("memoExamples"));
    help->setReadOnly(true);
    layout->addWidget(help);
    return tab;
}

// Appends a labelled row and returns its box; the object name is what findChild lookups and style
// sheets match.
QLineEdit* TFormNoteSetup::addTextBox(QFormLayout* layout, const QString& label, const QString& objectName)
{
    auto* box = new QLineEdit;
    box->setObjectName(objectName);
    layout->addRow(label, box);
    return box;
}

void TFormNoteSetup::load(const DispatchSettings& settings)
{
    // Four boxes are filled: location name from datapath, mail server from smtpServer, mail file
    // from MAILFILE and password from smtpPassword. The confirmation box is filled later, by
    // showEvent.
    const LotusNoteForm values = LotusNoteForm::fromSettings(settings);
    m_mailServer->setText(values.smtpServer);
    m_mailFile->setText(values.MAILFILE);
    m_locationName->setText(values.datapath);
    m_password->setText(values.smtpPassword);
}

LotusNoteForm TFormNoteSetup::form() const
{
    LotusNoteForm values;
    // The reverse of load's mapping, plus confirmPassword, which load does not set.
    values.datapath = m_locationName->text();
    values.smtpServer = m_mailServer->text();
    values.MAILFILE = m_mailFile->text();
    values.smtpPassword = m_password->text();
    values.confirmPassword = m_confirmPassword->text();
    return values;
}

bool TFormNoteSetup::copyBackTo(DispatchSettings& settings) const
{
    // m_saveIt is set only by save() after the password check passes, so a refused save writes
    // nothing.
    if (m_saveIt)
        form().copyBackTo(settings);
    return m_saveIt;
}

void TFormNoteSetup::save()
{
    // Builds a whole form just to compare the two boxes. On a mismatch the operator is told, the
    // dialog stays open, and m_saveIt is left as it was.
    if (!form().isPasswordConfirmed()) {
        m_operator.error(LotusNoteForm::kInvalidPasswordText);
        return;
    }
    m_saveIt = true;
    accept();
}

void TFormNoteSetup::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        // The stored password counts as confirmed until the operator changes it.
        m_confirmPassword->setText(m_password->text());
        centreOnScreen(*this);
    }
    QDialog::showEvent(event);
}

} // namespace quorvel::settings::ui
