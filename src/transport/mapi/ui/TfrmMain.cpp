/*
 * Main mailbox window: the constructor builds and wires the widgets, then logs on at once. A logon
 * asks for credentials on the window's thread, then opens the store and reads its folder tree
 * inside a BackgroundTask. Each tree item keeps its folder's entry id under kEntryIdRole;
 * selecting one loads that folder's messages into a separate list, which then replaces m_messages
 * before the model is refreshed. Mark, delete, view and compose all work through m_session and
 * then reload the folder named by m_listedNode. m_canClose refuses a close for as long as a
 * background task is running.
 */
#include "transport/mapi/ui/TfrmMain.h"

#include "common/Operator.h"
#include "transport/mapi/MapiErrorText.h"
#include "transport/mapi/MapiStatusTexts.h"
#include "transport/mapi/ui/MailboxListModel.h"
#include "transport/mapi/ui/TfrmMessage.h"
#include "transport/mapi/ui/TfrmNewMess.h"
#include "widgets/BackgroundTask.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quorvel::transport::mapi::ui {

namespace {

// The role under which addNodes stores a folder's entry id bytes on a tree item, and under which
// twMailboxClick and reloadListedFolder read them back.
constexpr int kEntryIdRole = Qt::UserRole + 1;

// The caption of the progress windows of a logon and a listing.
const QString kProgressCaption = QStringLiteral("Mailbox");

// Thrown from the work of a background task once Cancel was pressed.
void stopWhenCancelled(const widgets::BackgroundTask::Progress& progress)
{
    // Polled between steps of the work, so a cancel takes effect only once the current store call
    // has returned.
    if (progress.cancelled())
        throw MapiError(MAPI_E_USER_CANCEL, {});
}

QGroupBox* radioGroup(const QString& title, QRadioButton* first, QRadioButton* second)
{
    auto* group = new QGroupBox(title);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(first);
    layout->addWidget(second);
    return group;
}

} // namespace

TfrmMain::TfrmMain(Operator& op, MailProfiles profiles, QString profileName, MapiSession::StoreOpener opener,
                   QWidget* parent)
    : QMainWindow(parent), m_operator(op), m_profiles(std::move(profiles)),
      m_profileName(profileName.isEmpty() ? MailProfiles::kDefaultProfile : std::move(profileName)),
      m_opener(std::move(opener))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Save Attachments and Messages; Mark as Read/Unread; Delete Message") +
                   QStringLiteral(" - WIN32"));

    m_logOn = new QPushButton(QStringLiteral("Login"));
    m_logOn->setObjectName(QStringLiteral("btLogOn"));
    m_logOff = new QPushButton(QStringLiteral("Logoff"));
    m_logOff->setObjectName(QStringLiteral("btLogOff"));
    // Logoff and New Message stay disabled until a session exists; MAPILogon and BuildFolderTree
    // enable them.
    m_logOff->setEnabled(false);
    m_newMessage = new QPushButton(QStringLiteral("New Message"));
    m_newMessage->setObjectName(QStringLiteral("sbNewMessage"));
    m_newMessage->setEnabled(false);
    m_profileDefault = new QRadioButton(QStringLiteral("Default"));
    m_profileChoose = new QRadioButton(QStringLiteral("Choose"));
    m_profileDefault->setChecked(true);
    auto* storePrivate = new QRadioButton(QStringLiteral("ES Private"));
    auto* storeDefault = new QRadioButton(QStringLiteral("Default"));
    storeDefault->setChecked(true);

    auto* top = new QHBoxLayout;
    top->addWidget(m_logOn);
    top->addWidget(m_logOff);
    top->addWidget(m_newMessage);
    top->addWidget(radioGroup(QStringLiteral("Profile"), m_profileDefault, m_profileChoose));
    top->addWidget(radioGroup(QStringLiteral("Information Store"), storePrivate, storeDefault));
    top->addStretch();

    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("twMailbox"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(180);

    m_model = new MailboxListModel(m_messages, this);
    m_list = new QTableView;
    m_list->setObjectName(QStringLiteral("lvMailbox"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(false);
    m_list->verticalHeader()->hide();
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = m_list->horizontalHeader();
    header->setSectionsClickable(true);
    // Only the attachment column is fixed; the read-state column starts at 30 pixels but can still
    // be resized.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 30);
    header->resizeSection(1, 30);
    header->setSectionResizeMode(FolderMessageList::SubjectColumn, QHeaderView::Stretch);
    header->resizeSection(FolderMessageList::ToColumn, 190);
    // At least 130 pixels, and room for a date and time of this locale on one line.
    m_list->setWordWrap(false);
    // A fixed date and time formatted the way the date column formats its values, so the
    // measurement follows this locale's format.
    const QString sampleDate = FolderMessageList::dateText(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)));
    QFont bold = m_list->font(); // unread rows are bold
    bold.setBold(true);
    // Measured in bold because unread rows are drawn bold, plus 24 pixels of padding. A 118-pixel
    // text gives a column of 142 pixels, while a 90-pixel text stays at the 130-pixel floor.
    header->resizeSection(FolderMessageList::DateColumn,
                          std::max(130, QFontMetrics(bold).horizontalAdvance(sampleDate) + 24));

    auto* splitter = new QSplitter;
    splitter->addWidget(m_tree);
    splitter->addWidget(m_list);
    // Extra width goes to the message list; the tree keeps its own width.
    splitter->setStretchFactor(1, 1);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    m_statusCount = new QLabel;
    // At least as wide as before, and wider when a large folder's count or size needs it.
    m_statusCount->setMinimumWidth(100);
    m_statusSize = new QLabel;
    m_statusSize->setMinimumWidth(200);
    statusBar()->addWidget(m_statusCount);
    statusBar()->addWidget(m_statusSize);
    // Both labels stay hidden until updateStatusBar shows them after a successful listing.
    m_statusCount->hide();
    m_statusSize->hide();

    m_popup = new QMenu(this);
    m_markRead = m_popup->addAction(QStringLiteral("Mark as READ/UNREAD"));
    m_markRead->setObjectName(QStringLiteral("MarkasREADUnread1"));
    m_popup->addSeparator();
    m_delete = m_popup->addAction(QStringLiteral("Delete"));
    m_delete->setObjectName(QStringLiteral("Delete1"));
    // lvMailboxMouseDown enables these only while a row is selected.
    m_markRead->setEnabled(false);
    m_delete->setEnabled(false);

    connect(m_logOn, &QPushButton::clicked, this, &TfrmMain::btLogOnClick);
    connect(m_logOff, &QPushButton::clicked, this, &TfrmMain::btLogOffClick);
    connect(m_newMessage, &QPushButton::clicked, this, &TfrmMain::sbNewMessageClick);
    // Fires on any selection change, not just on clicks; twMailboxClick ignores a reselection of
    // the node already listed.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::twMailboxClick);
    connect(header, &QHeaderView::sectionClicked, this, &TfrmMain::lvMailboxColumnClick);
    connect(m_list, &QTableView::doubleClicked, this, &TfrmMain::lvMailboxDblClick);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmMain::lvMailboxMouseDown);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Run before the menu opens, so its actions match the selection at the moment of the
        // right-click.
        lvMailboxMouseDown();
        m_popup->popup(m_list->viewport()->mapToGlobal(at));
    });
    connect(m_markRead, &QAction::triggered, this, &TfrmMain::MarkasREADUnread1Click);
    connect(m_delete, &QAction::triggered, this, &TfrmMain::Delete1Click);

    resize(1040, 560);
    // A logon runs as part of construction, using the Default choice because that radio button
    // starts out checked.
    btLogOnClick();
}

TfrmMain::~TfrmMain()
{
    // Releases the session and empties the lists while the widgets still exist.
    MAPILogoff();
}

void TfrmMain::showError(const MapiError& error)
{
    m_operator.error(MapiErrorText::format(&error.info(), error.code()));
}

void TfrmMain::btLogOnClick()
{
    // Kept disabled during the attempt; MAPILogon enables it again only if no session results.
    m_logOn->setEnabled(false);
    MAPILogon(m_profileChoose->isChecked() ? kLogonChooseProfile : kLogonDefaultProfile);
}

void TfrmMain::MAPILogon(quint32 flags)
{
    // Clearing deletes every tree item, so m_listedNode is nulled with it and can never point to a
    // deleted item.
    m_tree->clear();
    m_listedNode = nullptr;
    QString profileName = m_profileName;
    HResult failure = S_OK;
    std::optional<MapiError> detail;
    // The profile list is offered only when the flags include MAPI_LOGON_UI. Dismissing it sets
    // MAPI_E_USER_CANCEL, which is reported through logonFailure like any other failure.
    if (flags & MAPI_LOGON_UI) {
        bool chosen = false;
        profileName =
            QInputDialog::getItem(this, QStringLiteral("Choose Profile"), QStringLiteral("Profile Name:"),
                                  m_profiles.names(), 0, false, &chosen);
        if (!chosen)
            failure = MAPI_E_USER_CANCEL;
    }
    QList<MapiSession::FolderNode> nodes;
    QList<MapiError> treeFailures;
    if (failure == S_OK) {
        const auto profile = m_profiles.find(profileName);
        // A known profile with a blank store gets only this notice. failure stays S_OK, so no
        // error text follows and m_session is left as it was.
        if (profile && profile->store.trimmed().isEmpty()) {
            m_operator.inform(QStringLiteral("Can't perform \"Find Default MsgStore\""));
        } else {
            try {
                // The password is asked here, on the window's thread; opening the store (a far server, a
                // time-out) and reading its folder tree run off it.
                MapiSession::Credentials credentials =
                    MapiSession::credentials(m_profiles, profileName, m_operator);
                widgets::BackgroundTask task(
                    this, kProgressCaption,
                    QStringLiteral("Logging on to \"%1\"").arg(credentials.profile.name));
                task.setProgressDelay(m_progressDelay);
                std::unique_ptr<MapiSession> session;
                m_canClose = false;
                // Restores m_canClose on every exit from this block, including when an exception
                // is thrown.
                const auto closable = qScopeGuard([this] { m_canClose = true; });
                // Cancelled: no session and nothing said, the window as it was before.
                const bool done = task.run([&](widgets::BackgroundTask::Progress& progress) {
                    // The new session is held locally and handed over only after the second cancel
                    // check, so a cancel that arrives after the tree is read discards it.
                    auto opened = MapiSession::open(std::move(credentials), m_opener);
                    stopWhenCancelled(progress);
                    progress.setStep(QStringLiteral("Reading the folder tree"));
                    nodes = opened->folderTree(
                        [&treeFailures](const MapiError& error) { treeFailures << error; });
                    stopWhenCancelled(progress);
                    session = std::move(opened);
                });
                // A run that reports not done leaves m_session untouched.
                if (done)
                    m_session = std::move(session);
            } catch (const MapiError& error) {
                failure = error.code();
                // Kept so that the formatted MAPI error can be added below the status text.
                detail = error;
            }
        }
    }
    if (failure != S_OK) {
        const auto text = MapiStatusTexts::logonFailure(failure);
        // With a detail, the status text and the formatted error are separated by a blank line;
        // without one, only the status text is shown.
        const QString shown = detail ? text.text + QStringLiteral("\r\n\r\n") +
                                           MapiErrorText::format(&detail->info(), detail->code())
                                     : text.text;
        // logonFailure decides for each code whether it is a plain notice or an error.
        if (text.plainMessageBox)
            m_operator.inform(shown);
        else
            m_operator.error(shown);
    }
    // Both buttons follow whether a session now exists.
    m_logOn->setEnabled(!m_session);
    m_logOff->setEnabled(bool(m_session));
    if (m_session)
        BuildFolderTree(nodes, treeFailures);
}

void TfrmMain::BuildFolderTree(const QList<MapiSession::FolderNode>& nodes, const QList<MapiError>& failures)
{
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {QStringLiteral("Mailbox")});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
    // Repainting is paused while the whole tree is added, then resumed once.
    m_tree->setUpdatesEnabled(false);
    addNodes(root, nodes);
    root->setExpanded(true);
    m_tree->setUpdatesEnabled(true);
    for (const MapiError& error : failures)
        showError(error);
    // New Message is disabled only when some folder failed and no folder was read. For example,
    // one failure with an empty tree disables it, while an empty tree without failures leaves it
    // enabled.
    m_newMessage->setEnabled(failures.isEmpty() || !nodes.isEmpty());
}

void TfrmMain::addNodes(QTreeWidgetItem* parent, const QList<MapiSession::FolderNode>& nodes)
{
    for (const MapiSession::FolderNode& node : nodes) {
        auto* item = new QTreeWidgetItem(parent, {node.displayName});
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        // The root "Mailbox" item gets no id, so selecting it lists nothing (see twMailboxClick).
        item->setData(0, kEntryIdRole, node.id.toBytes());
        addNodes(item, node.children);
    }
}

QTreeWidgetItem* TfrmMain::folderNode(const QStringList& path) const
{
    // The path starts below the root item and each name must match exactly. The loop does not stop
    // at the first hit, so among siblings with the same name the last one wins. An empty path
    // returns the root, or null when the tree is empty; any name that is not found makes the
    // result null.
    QTreeWidgetItem* node = m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
    for (const QString& name : path) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == name)
                next = node->child(i);
        node = next;
    }
    return node;
}

void TfrmMain::btLogOffClick()
{
    MAPILogoff();
    m_logOn->setEnabled(true);
    m_logOff->setEnabled(false);
    m_newMessage->setEnabled(false);
}

void TfrmMain::MAPILogoff()
{
    // Each widget is null-checked, so logging off never depends on which widgets exist at that
    // point.
    if (m_tree)
        m_tree->clear();
    m_listedNode = nullptr;
    m_messages.clear();
    if (m_model)
        m_model->refresh();
    if (m_statusCount) {
        m_statusCount->hide();
        m_statusSize->hide();
    }
    // The session is released last, after the rows and the view no longer refer to its messages.
    m_session.reset();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // A close that arrives while a background task holds the store is ignored, so the window stays
    // open.
    if (!m_canClose) {
        event->ignore();
        return;
    }
    MAPILogoff();
    event->accept();
}

void TfrmMain::twMailboxClick()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    // Selecting the node that is already listed does not reload it.
    if (selected.isEmpty() || selected.first() == m_listedNode)
        return;
    // Recorded before the load; LoadFolderMessages nulls it again if the listing is cancelled.
    m_listedNode = selected.first();
    const QByteArray entryId = m_listedNode->data(0, kEntryIdRole).toByteArray();
    if (!entryId.isEmpty())
        LoadFolderMessages(entryId);
}

void TfrmMain::LoadFolderMessages(const QByteArray& entryId)
{
    m_statusCount->hide();
    m_statusSize->hide();
    // An empty result here, like a missing session, leads to MAPI_E_INVALID_ENTRYID being shown.
    const auto id = EntryId::fromBytes(entryId);
    // Loaded off the window's thread into a list of its own: the model and the view read m_messages
    // meanwhile, and take the new rows whole once the load is through.
    FolderMessageList loaded;
    bool cancelled = false;
    try {
        if (!m_session || !id)
            throw MapiError(MAPI_E_INVALID_ENTRYID, {});
        widgets::BackgroundTask task(this, kProgressCaption, QStringLiteral("Listing messages"));
        task.setProgressDelay(m_progressDelay);
        MapiSession& session = *m_session;
        m_canClose = false;
        const auto closable = qScopeGuard([this] { m_canClose = true; });
        cancelled = !task.run([&](widgets::BackgroundTask::Progress& progress) {
            // Each progress step both reports done of total and checks for a cancel.
            loaded.load(session, *id, [&progress](int done, int total) {
                progress.report(done, total);
                stopWhenCancelled(progress);
            });
        });
        // A cancel empties the list; a finished load replaces it whole.
        m_messages = cancelled ? FolderMessageList() : std::move(loaded);
    } catch (const MapiError& error) {
        showError(error); // the rows listed before stay
    }
    // Runs after success, cancel and error alike, so the view always reads the current m_messages.
    m_model->refresh();
    if (cancelled) {
        // Cancel leaves the folder unlisted and unselected, so that a click on it lists it again.
        m_listedNode = nullptr;
        // Blocks itemSelectionChanged, so clearing the selection does not call twMailboxClick and
        // start a new listing.
        const QSignalBlocker quiet(m_tree);
        m_tree->clearSelection();
        return;
    }
    updateStatusBar();
    // Said once per message, with the rest of the folder already listed: reloading after a mark or a
    // delete does not repeat it.
    QStringList unreadable;
    // m_reportedUnreadable lives as long as the window and is not cleared on logoff, so a line
    // already reported is never reported again, whichever folder or session shows it.
    for (const QString& line : m_messages.unreadable())
        if (!m_reportedUnreadable.contains(line)) {
            m_reportedUnreadable.insert(line);
            unreadable << line;
        }
    // With two newly unreadable messages, this reads "2 message(s) could not be read" followed by
    // their two lines.
    if (!unreadable.isEmpty())
        m_operator.warn(
            QStringLiteral("The rest of the folder is listed; %1 message(s) could not be read and "
                           "are left out:\n")
                .arg(unreadable.size()) +
            unreadable.join(u'\n'));
}

void TfrmMain::updateStatusBar()
{
    m_statusCount->setText(m_messages.countText());
    m_statusSize->setText(m_messages.totalSizeText());
    m_statusCount->show();
    m_statusSize->show();
}

void TfrmMain::reloadListedFolder()
{
    // Nothing is listed, for example after a cancelled listing, so there is nothing to reload.
    if (!m_listedNode)
        return;
    const QByteArray entryId = m_listedNode->data(0, kEntryIdRole).toByteArray();
    if (!entryId.isEmpty())
        LoadFolderMessages(entryId);
}

void TfrmMain::lvMailboxColumnClick(int column)
{
    m_messages.sortByColumn(column);
    // Sorting reorders m_messages in place; the reset then makes the view read it again and drop
    // its selection.
    m_model->refresh();
}

std::optional<EntryId> TfrmMain::selectedMessage() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // Reads the entry id through the model's role, which answers it from any column of the row.
    return EntryId::fromBytes(m_model->data(rows.first(), MailboxListModel::kEntryIdRole).toByteArray());
}

void TfrmMain::lvMailboxMouseDown()
{
    const bool selected = m_list->selectionModel()->hasSelection();
    m_markRead->setEnabled(selected);
    m_delete->setEnabled(selected);
    // The tooltip appears only while the list has rows.
    m_list->setToolTip(m_messages.size() > 0 ? QStringLiteral("Click for more information") : QString());
}

void TfrmMain::MarkasREADUnread1Click()
{
    // Read before selectedMessage: whenever that returns a message, rows is non-empty, so
    // rows.first() below is valid.
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    const auto message = selectedMessage();
    if (!message || !m_session)
        return;
    // The listed row knows the read state; asking the store would list the whole folder again.
    try {
        // Sets the opposite of the row's current state: a read message becomes unread, and an
        // unread one becomes read.
        m_session->setReadFlag(*message, !m_messages.at(rows.first().row()).isRead());
    } catch (const MapiError& error) {
        showError(error);
        return;
    }
    // Relisting the folder is how the changed row (its icon and bold font) reaches the view.
    reloadListedFolder();
}

void TfrmMain::Delete1Click()
{
    const auto message = selectedMessage();
    if (!message || !m_session)
        return;
    try {
        m_session->deleteMessage(*message);
    } catch (const MapiError& error) {
        showError(error);
        return;
    }
    reloadListedFolder();
}

void TfrmMain::lvMailboxDblClick()
{
    const auto message = selectedMessage();
    if (!message || !m_session)
        return;
    {
        // Scoped so that the viewer is destroyed before the folder is relisted.
        TfrmMessage viewer(m_operator, this);
        const TfrmMessage::Opened opened = viewer.OpenMessage(*m_session, *message);
        // A cancelled open changed nothing.
        if (opened == TfrmMessage::Opened::Cancelled)
            return;
        // A Failed open shows no dialog but still falls through to the reload below.
        if (opened == TfrmMessage::Opened::Yes)
            viewer.exec();
    }
    reloadListedFolder();
}

void TfrmMain::sbNewMessageClick()
{
    if (!m_session)
        return;
    TfrmNewMess composer(m_operator, *m_session, this);
    composer.exec();
    // Relisted once the composer closes, whatever its result.
    reloadListedFolder();
}

} // namespace quorvel::transport::mapi::ui
