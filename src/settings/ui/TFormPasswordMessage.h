#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace quorvel::settings::ui {

// "Edit Password File Message": edits the password notice template, with a fixed legend of the tags it
// may use. The tags are not checked. The template goes back only after "&Save".
class TFormPasswordMessage : public QDialog {
    Q_OBJECT
public:
    explicit TFormPasswordMessage(QWidget* parent = nullptr);

    void load(const QStringList& vMsgPassword);

    bool saveMsg() const { return m_saveMsg; }

    // Replaces the template with the box's text when the dialog was saved; returns whether it was.
    bool copyBackTo(QStringList& vMsgPassword) const;

    QPlainTextEdit* memoMessage() const { return m_message; }
    QPushButton* btnSave() const { return m_save; }
    QPushButton* btnCancel() const { return m_cancel; }

public Q_SLOTS:
    void saveAndClose();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_message = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_saveMsg = false;
};

} // namespace quorvel::settings::ui
