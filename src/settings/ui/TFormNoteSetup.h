#pragma once

#include "settings/DispatchSettings.h"
#include "settings/LotusNoteForm.h"

#include <QDialog>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace quorvel {
class Operator;
}

namespace quorvel::settings::ui {

class SmtpServerFields;

// "Mail Server Setup Dialog": the Lotus Notes location, server, mail file and password. Only the
// "Lotus Note" tab is read back; the server choice and the SMTP tab are kept for the operator's eye.
class TFormNoteSetup : public QDialog {
    Q_OBJECT
public:
    TFormNoteSetup(QWidget* parent, Operator& op);

    void load(const DispatchSettings& settings);
    LotusNoteForm form() const;

    bool vSaveIt() const { return m_saveIt; }

    // Copies the Lotus Notes values into the settings when the dialog was saved; returns whether it was.
    bool copyBackTo(DispatchSettings& settings) const;

    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* edtLocationName() const { return m_locationName; }
    QLineEdit* edtMailServer() const { return m_mailServer; }
    QLineEdit* edtMailFile() const { return m_mailFile; }
    QLineEdit* edtPassword() const { return m_password; }
    QLineEdit* edtConfirmPassword() const { return m_confirmPassword; }
    QPushButton* btnSave() const { return m_save; }
    QPushButton* btnClose() const { return m_close; }

public Q_SLOTS:
    // Refuses, with "Invalid Password!", while the two password boxes differ; the dialog stays open.
    void save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* createServerTab();
    QWidget* createLotusTab();
    QLineEdit* addTextBox(QFormLayout* layout, const QString& label, const QString& objectName);

    Operator& m_operator;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_locationName = nullptr;
    QLineEdit* m_mailServer = nullptr;
    QLineEdit* m_mailFile = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirmPassword = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
    bool m_saveIt = false;
};

} // namespace quorvel::settings::ui
