/*
 * Builds a compose window for one Outbox message, with address fields, a subject, a read-only
 * attachment line and a plain-text body, and wires its buttons to the slots. One OutboxMessage is
 * created in the constructor. If that throws, the error is reported and each slot that needs it
 * returns at once. Sending checks the profile's sender first, asks before the untouched sample
 * text goes out, saves through SaveNewMessage, and then submits through a ProfileSubmission that
 * is made on the first send. Loading a message file replaces the subject, body and attachment
 * line, and locks the body and the Attach button.
 */
#include "transport/mapi/ui/TfrmNewMess.h"

#include "common/Operator.h"
#include "transport/mapi/MapiErrorText.h"
#include "transport/mapi/msgfile/OutlookMsgFile.h"
#include "transport/mapi/outbox/OutboxMessage.h"
#include "transport/mapi/session/MapiSession.h"
#include "transport/mapi/session/ProfileSubmission.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel::transport::mapi::ui {

namespace {

// Address fields take focus only on a click, so Tab passes over them.
QLineEdit* addressField(const QString& name)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    QFont font = field->font();
    font.setBold(true);
    field->setFont(font);
    field->setFocusPolicy(Qt::ClickFocus);
    return field;
}

// A new message starts with these texts. sbSendClick compares against them to ask before they go
// out unchanged.
const QString kSampleSubject = QStringLiteral("Test Me Now");
const QString kSampleBody = QStringLiteral("This is test only!");

QPushButton* button(const QString& text, const QString& name)
{
    auto* result = new QPushButton(text);
    result->setObjectName(name);
    // A dialog makes its buttons default for Return; Return in a field must never send a message.
    result->setAutoDefault(false);
    result->setDefault(false);
    return result;
}

} // namespace

TfrmNewMess::TfrmNewMess(Operator& op, MapiSession& session, QWidget* parent)
    : QDialog(parent), m_operator(op), m_session(session)
{
    setObjectName(QStringLiteral("frmNewMess"));
    setWindowTitle(QStringLiteral("Untitled - Message (Plain Text)"));

    m_to = addressField(QStringLiteral("ebTo"));
    m_cc = addressField(QStringLiteral("ebCc"));
    m_bcc = addressField(QStringLiteral("ebBcc"));
    m_subject = new QLineEdit(kSampleSubject);
    m_subject->setObjectName(QStringLiteral("ebSuubject"));
    m_attach = new QLineEdit;
    m_attach->setObjectName(QStringLiteral("ebAttach"));
    m_attach->setReadOnly(true);
    m_body = new QPlainTextEdit(kSampleBody);
    m_body->setObjectName(QStringLiteral("MessageBody"));

    m_send = button(QStringLiteral("Send"), QStringLiteral("sbSend"));
    m_save = button(QStringLiteral("Save"), QStringLiteral("sbSave"));
    m_attachButton = button(QStringLiteral("Attach"), QStringLiteral("sbAttach"));
    m_load = button(QStringLiteral("Load Message from Disk"), QStringLiteral("SpeedButton1"));
    auto* toButton = button(QStringLiteral("To..."), QStringLiteral("sbTo"));
    auto* ccButton = button(QStringLiteral("Cc..."), QStringLiteral("sbCc"));
    auto* bccButton = button(QStringLiteral("Bcc..."), QStringLiteral("scBcc"));

    auto* tools = new QHBoxLayout;
    for (QPushButton* tool : {m_send, m_save, m_attachButton, m_load})
        tools->addWidget(tool);
    tools->addStretch();

    auto* fields = new QFormLayout;
    fields->addRow(toButton, m_to);
    fields->addRow(ccButton, m_cc);
    fields->addRow(bccButton, m_bcc);
    fields->addRow(QStringLiteral("Subject:"), m_subject);
    fields->addRow(QStringLiteral("Attach:"), m_attach);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(fields);
    layout->addWidget(m_body, 1);

    connect(m_send, &QPushButton::clicked, this, &TfrmNewMess::sbSendClick);
    connect(m_save, &QPushButton::clicked, this, &TfrmNewMess::sbSaveClick);
    connect(m_attachButton, &QPushButton::clicked, this, &TfrmNewMess::sbAttachClick);
    connect(m_load, &QPushButton::clicked, this, &TfrmNewMess::SpeedButton1Click);
    // The three address buttons share one slot, which tidies all three fields in one go.
    for (QPushButton* addressButton : {toButton, ccButton, bccButton})
        connect(addressButton, &QPushButton::clicked, this, &TfrmNewMess::sbToClick);
    connect(m_subject, &QLineEdit::textChanged, this, &TfrmNewMess::ebSuubjectChange);
    resize(620, 480);

    // When no Outbox message can be made the window still opens, with m_message left null.
    try {
        m_message = std::make_unique<OutboxMessage>(m_session);
    } catch (const MapiError& error) {
        m_operator.error(MapiErrorText::format(&error.info(), error.code()));
    }
}

TfrmNewMess::~TfrmNewMess() = default;

void TfrmNewMess::ebSuubjectChange()
{
    // The title follows the trimmed subject: "  Hi " gives "Hi (Plain Text)".
    setWindowTitle(m_subject->text().trimmed() + QStringLiteral(" (Plain Text)"));
}

QString TfrmNewMess::askOpenPath(const QString& filter)
{
    // A test answer set through setOpenAnswer replaces the dialog. An empty answer makes callers
    // return, just as a cancelled dialog does.
    if (m_openAnswer)
        return *m_openAnswer;
    return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
}

void TfrmNewMess::sbAttachClick()
{
    if (!m_message)
        return;
    const QString path = askOpenPath({});
    if (path.isEmpty())
        return;
    try {
        // When attachFile returns nothing the Attach field stays as it was. Otherwise the returned
        // text is appended as it stands.
        if (const auto line = m_message->attachFile(path))
            m_attach->setText(m_attach->text() + *line);
    } catch (const QuorvelError& error) {
        m_operator.error(error.text());
    }
}

qint32 TfrmNewMess::SaveNewMessage()
{
    if (!m_message)
        return MAPI_E_INVALID_OBJECT;
    // The trimmed subject is written back, so the field shows what is saved.
    m_subject->setText(m_subject->text().trimmed());
    // A failure while resolving recipients comes back here instead of as an exception. The save
    // still counts and returns 0, and the failure is shown after it.
    std::optional<MapiError> resolveFailure;
    try {
        switch (m_message->save(m_subject->text(), m_to->text(), m_cc->text(), m_bcc->text(),
                                m_body->toPlainText(), &resolveFailure)) {
        case OutboxMessage::SaveOutcome::MissingSubject:
            m_operator.inform(OutboxMessage::subjectMissingText());
            // 1 stops sbSendClick after the notice, with no error box.
            return 1;
        case OutboxMessage::SaveOutcome::MissingRecipient:
            m_operator.inform(OutboxMessage::recipientMissingText());
            return 1;
        case OutboxMessage::SaveOutcome::Saved:
            break;
        }
    } catch (const MapiError& error) {
        m_operator.error(MapiErrorText::format(&error.info(), error.code()));
        return error.code();
    }
    if (resolveFailure)
        m_operator.error(MapiErrorText::format(&resolveFailure->info(), resolveFailure->code()));
    // After a save, the address fields are rewritten from the recipients stored on the message.
    showRecipients();
    return 0;
}

void TfrmNewMess::showRecipients()
{
    // MAPI_TO, MAPI_CC and MAPI_BCC are 1 to 3, so type - 1 indexes the three slots. Other types
    // are skipped. Two To recipients "A" and "B" give "A;B;".
    QString fields[3];
    for (const MapiRecipient& recipient : m_message->message().recipients) {
        const int type = recipient.properties.integer(PR_RECIPIENT_TYPE);
        if (type >= MAPI_TO && type <= MAPI_BCC)
            fields[type - 1] += recipient.properties.string(PR_DISPLAY_NAME_W) + QLatin1Char(';');
    }
    m_to->setText(fields[0]);
    m_cc->setText(fields[1]);
    m_bcc->setText(fields[2]);
}

QString TfrmNewMess::sampleTextQuestion()
{
    return QStringLiteral("The subject and the text are still the samples \"%1\" and \"%2\". Send the "
                          "message as it is?")
        .arg(kSampleSubject, kSampleBody);
}

void TfrmNewMess::sbSaveClick()
{
    SaveNewMessage();
}

void TfrmNewMess::sbSendClick()
{
    if (!m_message)
        return;
    try {
        // The sender is checked before saving, so nothing is saved by this click when the profile
        // has none.
        m_message->requireProfileSender();
    } catch (const MapiError& error) {
        m_operator.error(MapiErrorText::format(&error.info(), error.code()));
        return;
    }
    // The question is asked only when both the trimmed subject and the body still equal the
    // samples. Changing either one skips it.
    if (m_subject->text().trimmed() == kSampleSubject && m_body->toPlainText() == kSampleBody &&
        !m_operator.confirm(sampleTextQuestion()))
        return;
    // Any nonzero result, whether missing input or a save failure, has already been reported, so
    // sending stops quietly.
    if (SaveNewMessage() != 0)
        return;
    try {
        // The submission is kept for later clicks. If submit throws, the window stays open for
        // another try.
        if (!m_submission)
            m_submission = std::make_unique<ProfileSubmission>(m_session.profile(), m_session.password());
        // A failed filing in Sent Items is only a warning, because the message itself went out.
        // The window still closes.
        if (const std::optional<MapiError> filing = m_message->submit(*m_submission))
            m_operator.warn(QStringLiteral("The message was sent, but its copy could not be filed in Sent "
                                           "Items: ") +
                            filing->text());
    } catch (const MapiError& error) {
        m_operator.error(MapiErrorText::format(&error.info(), error.code()));
        return;
    }
    accept();
}

void TfrmNewMess::sbToClick()
{
    // There is no address book beyond the addresses typed: resolving shows them as they will be sent.
    if (!m_message)
        return;
    // Each field is rewritten as its list joined by ";" with a trailing ";", or left empty when
    // the list is empty.
    const QStringList to = OutboxMessage::recipientList(m_to->text());
    const QStringList cc = OutboxMessage::recipientList(m_cc->text());
    const QStringList bcc = OutboxMessage::recipientList(m_bcc->text());
    m_to->setText(to.isEmpty() ? QString() : to.join(QLatin1Char(';')) + QLatin1Char(';'));
    m_cc->setText(cc.isEmpty() ? QString() : cc.join(QLatin1Char(';')) + QLatin1Char(';'));
    m_bcc->setText(bcc.isEmpty() ? QString() : bcc.join(QLatin1Char(';')) + QLatin1Char(';'));
}

void TfrmNewMess::SpeedButton1Click()
{
    if (!m_message)
        return;
    const QString path = askOpenPath(QStringLiteral("Outlook Messages (*.MSG *.msg)"));
    if (path.isEmpty())
        return;
    // The body is cleared and locked and Attach disabled before reading, so they stay that way
    // even when reading the file fails.
    m_body->clear();
    m_body->setReadOnly(true);
    m_attachButton->setEnabled(false);
    try {
        const MapiMessage loaded = OutlookMsgFile::read(path);
        // The text loadFrom returns becomes the subject. To is cleared for the operator to fill
        // in.
        m_subject->setText(m_message->loadFrom(loaded));
        m_to->clear();
        m_body->setPlainText(loaded.properties.string(PR_BODY_W));
        QString attached;
        // The attachment line lists each long file name followed by ";".
        for (const MapiAttachment& attachment : loaded.attachments)
            attached += attachment.properties.string(PR_ATTACH_LONG_FILENAME_W) + QLatin1Char(';');
        m_attach->setText(attached);
    } catch (const MapiError& error) {
        // The message pairs the code's text, given without detail info, with the exception's own
        // text on the next line.
        m_operator.error(MapiErrorText::format(nullptr, error.code()) + QStringLiteral("\r\n") +
                         error.text());
    }
}

} // namespace quorvel::transport::mapi::ui
