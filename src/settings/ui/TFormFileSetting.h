#pragma once

#include "settings/DispatchSettings.h"
#include "settings/PayslipFileType.h"

#include <QDialog>

class QButtonGroup;
class QPushButton;

namespace quorvel::settings::ui {

// "Setting Dialog" ("Payslip File Type"): whether payslip documents are protected, with which cipher, and
// whether they are printed in the dot-matrix or the graphical layout. Only "Save" keeps the choice; the
// close box drops it. The cipher can be chosen only while protection is on; it is kept either way.
class TFormFileSetting : public QDialog {
    Q_OBJECT
public:
    static constexpr int kYes = 0;
    static constexpr int kNo = 1;
    static constexpr int kDotMatrix = 0;
    static constexpr int kGraphical = 1;
    static constexpr int kAes128 = 0;
    static constexpr int kAes256 = 1;

    explicit TFormFileSetting(QWidget* parent = nullptr);

    void load(const DispatchSettings& settings);
    PayslipFileType choice() const;

    bool isSave() const { return m_isSave; }

    // Applies the choice (and the file type "PDF") when the dialog was saved; returns whether it was.
    bool copyBackTo(DispatchSettings& settings) const;

    // Item 0 is "Yes" / "Dot Matrix" / "AES-128", item 1 "No" / "Graphical" / "AES-256".
    QButtonGroup* rgEncrypted() const { return m_encrypted; }
    QButtonGroup* rgFormat() const { return m_format; }
    QButtonGroup* rgCipher() const { return m_cipher; }
    QPushButton* btnSave() const { return m_save; }

public Q_SLOTS:
    void saveAndClose();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QButtonGroup* m_encrypted = nullptr;
    QButtonGroup* m_format = nullptr;
    QButtonGroup* m_cipher = nullptr;
    QPushButton* m_save = nullptr;
    bool m_isSave = false;
};

} // namespace quorvel::settings::ui
