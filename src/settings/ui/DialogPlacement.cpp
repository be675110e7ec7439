#include "settings/ui/DialogPlacement.h"

#include "widgets/TitleWidth.h"

#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace quorvel::settings::ui {

void centreOnScreen(QWidget& dialog)
{
    const QScreen* screen = dialog.screen();
    if (screen == nullptr)
        return;
    // A fixed-size dialog only knows its size once its layout has run.
    if (QLayout* layout = dialog.layout())
        layout->activate();
    dialog.setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, dialog.size(), screen->availableGeometry()));
}

void makeFixedSizeDialog(QWidget& dialog)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    if (QLayout* layout = dialog.layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
    // The layout fixes the size, so it must also leave room for the whole caption.
    reserveTitleWidth(dialog);
}

} // namespace quorvel::settings::ui
