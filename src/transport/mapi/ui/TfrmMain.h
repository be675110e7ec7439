#pragma once

#include "transport/mapi/session/FolderMessageList.h"
#include "transport/mapi/session/MailProfiles.h"
#include "transport/mapi/session/MapiSession.h"

#include <QMainWindow>
#include <QSet>
#include <memory>

class QButtonGroup;
class QLabel;
class QMenu;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace quorvel {
class Operator;
}

namespace quorvel::transport::mapi::ui {

class MailboxListModel;

// The mailbox browser: logs on to a mail profile, shows the folder tree of its store and the messages of
// the chosen folder, marks them read or unread, deletes them, and opens one in the message viewer.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // profileName: the profile "Default" logs on to (empty: "Default").
    TfrmMain(Operator& op, MailProfiles profiles, QString profileName = {},
             MapiSession::StoreOpener opener = MapiSession::realStores(), QWidget* parent = nullptr);
    ~TfrmMain() override;

    MapiSession* session() const { return m_session.get(); }
    // How long a logon or a listing runs before its progress window shows (0.3 s unless told).
    void setProgressDelay(int milliseconds) { m_progressDelay = milliseconds; }
    FolderMessageList& messages() { return m_messages; }

    QPushButton* btLogOn() const { return m_logOn; }
    QPushButton* btLogOff() const { return m_logOff; }
    QPushButton* sbNewMessage() const { return m_newMessage; }
    QRadioButton* profileChoose() const { return m_profileChoose; }
    QTreeWidget* twMailbox() const { return m_tree; }
    QTableView* lvMailbox() const { return m_list; }
    QLabel* statusCount() const { return m_statusCount; }
    QLabel* statusSize() const { return m_statusSize; }
    QMenu* PopupMenu1() const { return m_popup; }
    QAction* MarkasREADUnread1() const { return m_markRead; }
    QAction* Delete1() const { return m_delete; }

    // The tree node of a folder path ("Sent Items"), or null.
    QTreeWidgetItem* folderNode(const QStringList& path) const;

public Q_SLOTS:
    void btLogOnClick();
    void btLogOffClick();
    void sbNewMessageClick();
    void twMailboxClick();
    void lvMailboxColumnClick(int column);
    void lvMailboxDblClick();
    void lvMailboxMouseDown();
    void MarkasREADUnread1Click();
    void Delete1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void MAPILogon(quint32 flags);
    void MAPILogoff();
    void BuildFolderTree(const QList<MapiSession::FolderNode>& nodes, const QList<MapiError>& failures);
    void addNodes(QTreeWidgetItem* parent, const QList<MapiSession::FolderNode>& nodes);
    void LoadFolderMessages(const QByteArray& entryId);
    void reloadListedFolder();
    void updateStatusBar();
    std::optional<EntryId> selectedMessage() const;
    void showError(const MapiError& error);

    Operator& m_operator;
    MailProfiles m_profiles;
    QString m_profileName;
    MapiSession::StoreOpener m_opener;
    std::unique_ptr<MapiSession> m_session;
    FolderMessageList m_messages;
    QTreeWidgetItem* m_listedNode = nullptr;
    bool m_canClose = true; // false while the store is at work off the window's thread
    int m_progressDelay = 300;
    QSet<QString> m_reportedUnreadable; // the unreadable messages the operator has been told of

    QPushButton* m_logOn = nullptr;
    QPushButton* m_logOff = nullptr;
    QPushButton* m_newMessage = nullptr;
    QRadioButton* m_profileDefault = nullptr;
    QRadioButton* m_profileChoose = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTableView* m_list = nullptr;
    MailboxListModel* m_model = nullptr;
    QLabel* m_statusCount = nullptr;
    QLabel* m_statusSize = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_markRead = nullptr;
    QAction* m_delete = nullptr;
};

} // namespace quorvel::transport::mapi::ui
