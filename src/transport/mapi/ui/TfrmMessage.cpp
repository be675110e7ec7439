/*
 * Dialog that shows one message. OpenMessage must be called and return Yes before exec: it builds
 * a MessageView inside a BackgroundTask with progress reported per stage, then showMessage fills
 * the labels, the body browser and the attachment list. Each attachment item carries its number
 * under Qt::UserRole and its name under Qt::UserRole + 1. Selecting an item enables Save
 * Attachment and shows a file icon. Both save buttons get their path from askSavePath, which
 * returns a preset answer in m_saveAnswer instead of opening a file dialog.
 */
#include "transport/mapi/ui/TfrmMessage.h"

#include "common/Operator.h"
#include "transport/mapi/MapiErrorText.h"
#include "transport/mapi/session/MapiSession.h"
#include "widgets/BackgroundTask.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel::transport::mapi::ui {

namespace {

QLabel* boldValue(const QString& name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // The value can be selected with the mouse for copying, but not edited.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long recipient list is cut at the window's edge (the whole text is the hint) rather than
    // widening the window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

TfrmMessage::TfrmMessage(Operator& op, QWidget* parent) : QDialog(parent), m_operator(op)
{
    setObjectName(QStringLiteral("frmMessage"));
    setWindowTitle(QStringLiteral("One Message"));
    // These flags give the dialog minimize and system-menu buttons but no maximize button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint);

    m_class = boldValue(QStringLiteral("lbMessageClass"));
    m_subject = boldValue(QStringLiteral("lbMessageSubject"));
    m_sender = boldValue(QStringLiteral("lbMessageSender"));
    m_to = boldValue(QStringLiteral("lbMessageTo"));
    m_cc = boldValue(QStringLiteral("lbMessageCc"));
    m_date = boldValue(QStringLiteral("lbMessageDate"));
    m_attachments = boldValue(QStringLiteral("lbMessageAttachments"));
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Message Class:"), m_class);
    top->addRow(QStringLiteral("Subject:"), m_subject);
    top->addRow(QStringLiteral("Sender:"), m_sender);
    top->addRow(QStringLiteral("To:"), m_to);
    top->addRow(QStringLiteral("Cc:"), m_cc);
    top->addRow(QStringLiteral("Date:"), m_date);
    top->addRow(QStringLiteral("Attachments:"), m_attachments);

    m_body = new MessageBodyBrowser;
    m_body->setObjectName(QStringLiteral("MessageBody"));
    m_body->setTabChangesFocus(false);
    // Long lines scroll sideways; they are not wrapped.
    m_body->setLineWrapMode(QTextEdit::NoWrap);

    m_fileIcon = new QLabel;
    m_fileIcon->setFixedSize(20, 20);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("lbAttachments"));
    m_save = new QPushButton(QStringLiteral("Save Attachment"));
    m_save->setObjectName(QStringLiteral("bgSave"));
    // Stays disabled until lbAttachmentsClick sees a selected attachment.
    m_save->setEnabled(false);
    m_saveMessage = new QPushButton(QStringLiteral("Save Message"));
    m_saveMessage->setObjectName(QStringLiteral("btSaveMessage"));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_save);
    buttons->addWidget(m_saveMessage);
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    auto* listColumn = new QVBoxLayout;
    auto* caption = new QHBoxLayout;
    caption->addWidget(new QLabel(QStringLiteral("Attachments name:")));
    caption->addWidget(m_fileIcon);
    caption->addStretch();
    listColumn->addLayout(caption);
    listColumn->addWidget(m_list);
    bottom->addLayout(listColumn, 1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_body, 1);
    layout->addLayout(bottom);

    connect(m_list, &QListWidget::itemSelectionChanged, this, &TfrmMessage::lbAttachmentsClick);
    connect(m_save, &QPushButton::clicked, this, &TfrmMessage::bgSaveClick);
    connect(m_saveMessage, &QPushButton::clicked, this, &TfrmMessage::btSaveMessageClick);
    // A fixed single border: neither the window manager nor a long message changes its size.
    setFixedSize(640, 560);
}

TfrmMessage::~TfrmMessage() = default;

TfrmMessage::Opened TfrmMessage::OpenMessage(MapiSession& session, const EntryId& message)
{
    // The window that asked is the one the progress window keeps still; this one is not shown yet.
    widgets::BackgroundTask task(parentWidget() ? parentWidget() : this, QStringLiteral("One Message"),
                                 QStringLiteral("Opening message"));
    task.setProgressDelay(m_progressDelay);
    // Progress is reported in megabytes, one unit being 1024 × 1024 bytes.
    task.setUnit(1024 * 1024, QStringLiteral("MB"));
    std::optional<MessageView> view;
    try {
        const bool done = task.run([&](widgets::BackgroundTask::Progress& progress) {
            // Once the bytes are in, the parse and the sizing of the attachments take a while of their own
            // for a large message: the progress window says which step it is at.
            MapiSession::ReadStage shown = MapiSession::ReadStage::Bytes;
            view.emplace(session, message,
                         [&progress, &shown](MapiSession::ReadStage stage, qint64 done, qint64 total) {
                             // The step text changes only when the stage changes, not on every
                             // report. Any stage other than Parts is labelled as reading the
                             // attachments, and the initial Bytes stage keeps the task's opening
                             // text.
                             if (stage != shown) {
                                 shown = stage;
                                 progress.setStep(stage == MapiSession::ReadStage::Parts
                                                      ? QStringLiteral("Reading the message's parts")
                                                      : QStringLiteral("Reading the attachments"));
                             }
                             progress.report(done, total);
                             // Throwing aborts the MessageView construction part-way, so view
                             // stays empty.
                             if (progress.cancelled())
                                 throw MapiError(MAPI_E_USER_CANCEL, {});
                         });
        });
        // A cancel leaves every field of the dialog untouched.
        if (!done)
            return Opened::Cancelled;
    } catch (const MapiError& error) {
        // A failure is shown as a notice and returns Failed, which TfrmMain takes as a reason not
        // to show the dialog.
        m_operator.inform(MapiErrorText::format(&error.info(), error.code()));
        return Opened::Failed;
    }
    // Reached only after the work finished, so view holds a message here.
    showMessage(std::move(*view));
    return Opened::Yes;
}

void TfrmMessage::showMessage(MessageView view)
{
    // The dialog owns the view from here on; the inline-part lambda below and both save buttons
    // read it through m_view.
    m_view.emplace(std::move(view));
    m_class->setText(m_view->messageClass());
    // The full text also goes into the tooltip, because the label may be cut at the window's edge.
    m_class->setToolTip(m_class->text());
    m_subject->setText(m_view->subject());
    m_subject->setToolTip(m_subject->text());
    m_sender->setText(m_view->sender());
    m_sender->setToolTip(m_sender->text());
    for (const auto& [label, text] :
         {std::pair{m_to, m_view->to()}, std::pair{m_cc, m_view->cc()}, std::pair{m_date, m_view->date()}}) {
        label->setText(text);
        label->setToolTip(text);
    }
    m_attachments->setText(m_view->attachmentsLabel());
    switch (m_view->bodyKind()) {
    case MessageView::BodyKind::Plain:
        m_body->showPlainText(m_view->body());
        break;
    case MessageView::BodyKind::RichText:
        // Rich text is shown as plain text, exactly like a Plain body.
        m_body->showPlainText(m_view->body());
        break;
    case MessageView::BodyKind::Html:
        m_body->showHtml(m_view->body(),
                         [this](const QString& contentId) { return m_view->inlinePart(contentId); });
        break;
    }
    // The old items are removed first, so a second showMessage does not append to the previous
    // list.
    m_list->clear();
    for (const MessageView::Attachment& attachment : m_view->attachments()) {
        auto* item = new QListWidgetItem(attachment.line, m_list);
        // The number is what saveAttachment takes; the name, stored next, drives the file icon and
        // the proposed file name.
        item->setData(Qt::UserRole, attachment.number);
        item->setData(Qt::UserRole + 1, attachment.name);
    }
}

void TfrmMessage::lbAttachmentsClick()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    m_save->setEnabled(true);
    const QIcon icon =
        QFileIconProvider().icon(QFileInfo(selected.first()->data(Qt::UserRole + 1).toString()));
    m_fileIcon->setPixmap(icon.pixmap(16, 16));
}

QString TfrmMessage::askSavePath(const QString& proposed, const QString& filter, const QString& suffix)
{
    // A preset answer skips the dialog: a held path is returned as is, and an empty preset returns
    // an empty string, which callers treat as a cancel.
    if (m_saveAnswer)
        return m_saveAnswer->value_or(QString());
    QFileDialog dialog(this, QString(), proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one; for example, "report" becomes "report.msg" when
    // saving a message.
    dialog.setDefaultSuffix(suffix);
    // An empty string tells the caller that nothing was chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void TfrmMessage::bgSaveClick()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty() || !m_view)
        return;
    // The attachment's own name is proposed, with no filter and no default suffix.
    const QString path = askSavePath(selected.first()->data(Qt::UserRole + 1).toString(), {}, {});
    if (path.isEmpty())
        return;
    try {
        // Saved under the number stored on the item, not its row in the list.
        m_view->saveAttachment(selected.first()->data(Qt::UserRole).toInt(), path);
    } catch (const MapiError& error) {
        // MAPI failures are formatted with their error info; other QuorvelError failures report
        // their own text.
        m_operator.error(MapiErrorText::format(&error.info(), error.code()));
    } catch (const QuorvelError& error) {
        m_operator.error(error.text());
    }
}

void TfrmMessage::btSaveMessageClick()
{
    if (!m_view)
        return;
    // Proposes a file in the system temp directory, named by MessageView::proposedFileName from
    // the message's subject.
    const QString proposed = QDir::temp().filePath(
        MessageView::proposedFileName(m_view->message().properties.string(PR_SUBJECT_W)));
    const QString path =
        askSavePath(proposed, QStringLiteral("Extended MAPI Message (*.msg)"), QStringLiteral("msg"));
    if (path.isEmpty())
        return;
    try {
        m_view->saveMessage(path);
    } catch (const MapiError& error) {
        m_operator.error(MapiErrorText::format(&error.info(), error.code()));
    } catch (const QuorvelError& error) {
        m_operator.error(error.text());
    }
}

} // namespace quorvel::transport::mapi::ui
