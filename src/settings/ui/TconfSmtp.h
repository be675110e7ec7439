#pragma once

#include "settings/DispatchSettings.h"

#include <QDialog>

class QPushButton;

namespace quorvel::settings::ui {

class SmtpServerFields;

// "Mail Server Configuration": edits copies of the SMTP settings; they go back only after
// "Save && Close". Closing the window any other way keeps the settings as they were.
class TconfSmtp : public QDialog {
    Q_OBJECT
public:
    explicit TconfSmtp(QWidget* parent = nullptr);

    void load(const DispatchSettings& settings);

    bool isSave() const { return m_isSave; }

    // Copies the boxes into the settings when the dialog was saved; returns whether it was.
    bool copyBackTo(DispatchSettings& settings) const;

    SmtpServerFields* fields() const { return m_fields; }
    QPushButton* btnSave() const { return m_save; }

public Q_SLOTS:
    void saveAndClose();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SmtpServerFields* m_fields = nullptr;
    QPushButton* m_save = nullptr;
    bool m_isSave = false;
};

} // namespace quorvel::settings::ui
