#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quorvel::settings::ui {

// "Mail Message": edits the subject and body templates of payslip messages. They go back only after
// "&Save"; "&Cancel" or Escape drops every change.
class TFormMailMessage : public QDialog {
    Q_OBJECT
public:
    explicit TFormMailMessage(QWidget* parent = nullptr);

    void load(const QString& subjectTemplate, const QStringList& vMsg);

    bool saveMsg() const { return m_saveMsg; }

    // Replaces subject and body with the boxes' texts when the dialog was saved; returns whether it was.
    bool copyBackTo(QString& subjectTemplate, QStringList& vMsg) const;

    QLineEdit* edtSubject() const { return m_subject; }
    QPlainTextEdit* memoBody() const { return m_body; }
    QPushButton* btnSave() const { return m_save; }
    QPushButton* btnCancel() const { return m_cancel; }

public Q_SLOTS:
    void saveAndClose();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_saveMsg = false;
};

} // namespace quorvel::settings::ui
