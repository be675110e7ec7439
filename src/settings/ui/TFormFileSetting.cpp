/*
 * Builds the payslip file type dialog from three two-button radio groups whose ids match the
 * kYes/kNo, kDotMatrix/kGraphical and kAes128/kAes256 constants, and translates between those ids
 * and a PayslipFileType. The constructor loads a default-constructed DispatchSettings, so every
 * group starts with one button checked. The caller then calls load with the real settings and
 * shows the dialog. After it closes, the caller calls copyBackTo, which writes back only when
 * saveAndClose ran. Toggling the encryption group enables or disables the box around the cipher
 * buttons.
 */
#include "settings/ui/TFormFileSetting.h"

#include "settings/ui/DialogPlacement.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorvel::settings::ui {

namespace {

// Wraps two radio buttons in a captioned group box appended to layout, with ids counted from 0 in
// argument order, so first gets id 0 and second id 1. The QButtonGroup is a QObject rather than a
// widget, so it is parented to owner to be deleted with the dialog.
QButtonGroup* addRadioGroup(QWidget* owner, QVBoxLayout* layout, const QString& caption, const QString& first,
                            const QString& second)
{
    auto* box = new QGroupBox(caption);
    auto* boxLayout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (const QString& text : {first, second}) {
        auto* button = new QRadioButton(text);
        group->addButton(button, id++);
        boxLayout->addWidget(button);
    }
    layout->addWidget(box);
    return group;
}

} // namespace

TFormFileSetting::TFormFileSetting(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Setting Dialog"));
    auto* layout = new QVBoxLayout(this);
    m_encrypted = addRadioGroup(this, layout, QStringLiteral("PDF Encrypted ?"), QStringLiteral("Yes"),
                                QStringLiteral("No"));
    m_encrypted->setObjectName(QStringLiteral("rgEncrypted"));
    m_cipher = addRadioGroup(this, layout, QStringLiteral("Encryption"), QStringLiteral("AES-128 (PDF 1.6)"),
                             QStringLiteral("AES-256 (PDF 2.0, slower to guess)"));
    m_cipher->setObjectName(QStringLiteral("rgCipher"));
    // Only the "Yes" button's toggle drives the cipher box: checking Yes enables it, and choosing
    // No unchecks Yes, which disables it. The box is reached as the parent widget of the AES-128
    // button, which is the QGroupBox that addRadioGroup put it in.
    connect(m_encrypted, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (id == kYes)
            m_cipher->button(kAes128)->parentWidget()->setEnabled(checked);
    });
    m_format = addRadioGroup(this, layout, QStringLiteral("PDF Format ?"), QStringLiteral("Dot Matrix"),
                             QStringLiteral("Graphical"));
    m_format->setObjectName(QStringLiteral("rgFormat"));

    m_save = new QPushButton(QStringLiteral("Save"));
    m_save->setObjectName(QStringLiteral("btnSave"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &TFormFileSetting::saveAndClose);

    makeFixedSizeDialog(*this);
    // Gives every group a checked button before the caller's own load, using whatever
    // PayslipFileType::fromSettings derives from default settings.
    load(DispatchSettings{});
}

void TFormFileSetting::load(const DispatchSettings& settings)
{
    const PayslipFileType type = PayslipFileType::fromSettings(settings);
    // Each field maps to one of two ids: any layout other than Graphical selects Dot Matrix, and
    // any encryption other than Aes256 selects AES-128.
    m_encrypted->button(type.isEncrypted ? kYes : kNo)->setChecked(true);
    m_format->button(type.layout == PayslipFileType::Layout::Graphical ? kGraphical : kDotMatrix)
        ->setChecked(true);
    m_cipher->button(type.encryption == PdfEncryption::Aes256 ? kAes256 : kAes128)->setChecked(true);
    // Set here as well: a "No" loaded over a "No" toggles nothing.
    m_cipher->button(kAes128)->parentWidget()->setEnabled(type.isEncrypted);
}

PayslipFileType TFormFileSetting::choice() const
{
    PayslipFileType type;
    // checkedId() is -1 when no button is checked, which here would read as No, Dot Matrix and
    // AES-128; the constructor's load leaves one button checked in each group.
    type.isEncrypted = m_encrypted->checkedId() == kYes;
    type.layout = m_format->checkedId() == kGraphical ? PayslipFileType::Layout::Graphical
                                                      : PayslipFileType::Layout::DotMatrix;
    type.encryption = m_cipher->checkedId() == kAes256 ? PdfEncryption::Aes256 : PdfEncryption::Aes128;
    return type;
}

bool TFormFileSetting::copyBackTo(DispatchSettings& settings) const
{
    // choice() always carries the cipher group's selection, whatever the encryption answer is.
    if (m_isSave)
        choice().applyTo(settings);
    return m_isSave;
}

void TFormFileSetting::saveAndClose()
{
    // Set before accept() so the flag is already true when exec() returns to the caller.
    m_isSave = true;
    accept();
}

void TFormFileSetting::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; only a show the program asks for recentres, so a dialog the operator moved stays
    // put.
    if (!event->spontaneous())
        centreOnScreen(*this);
    QDialog::showEvent(event);
}

} // namespace quorvel::settings::ui
