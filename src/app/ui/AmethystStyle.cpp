/*
 * Supplies the application-wide Qt style sheet: a purple palette for windows, inputs, buttons,
 * tables, menus, the status bar and progress bars, with separate rules for the read-only,
 * disabled, focused, hover and pressed states.
 */
#include "app/ui/AmethystStyle.h"

namespace quorvel {

// One raw literal. When two rules of equal selector weight both apply, the later one wins, so a
// push button's focus border replaces its :default border.
QString AmethystStyle::styleSheet()
{
    // Focused inputs widen the border from 1px to 2px and cut the padding by 1px on each side,
    // keeping their content in place. The spin boxes' 18px right padding keeps text clear of the
    // 16px-wide buttons, and the arrows take their images from Qt's built-in resource paths.
    // QGroupBox > * sets the group's direct children back to normal weight, leaving bold for the
    // box and its title. The 1.2em top margin leaves room for the title, which is drawn in that
    // margin.
    return QStringLiteral(R"(
QWidget { color: #2b1a3d; selection-background-color: #9966cc; selection-color: #ffffff; }
QMainWindow, QDialog, QMessageBox { background-color: #e4d7f0; }
QGroupBox { border: 1px solid #7b4fa6; border-radius: 4px; margin-top: 1.2em; padding: 6px; font-weight: bold; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; color: #4b2a6e; }
QGroupBox > * { font-weight: normal; }
QTabWidget::pane { border: 1px solid #9a78be; background-color: #e4d7f0; }
QLineEdit, QComboBox { background-color: #ffffff; border: 1px solid #9a78be; border-radius: 3px; padding: 2px 4px; }
QTextEdit, QPlainTextEdit { background-color: #ffffff; }
QAbstractSpinBox { background-color: #ffffff; border: 1px solid #9a78be; border-radius: 3px; padding: 2px 18px 2px 4px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 16px;
                                                             border-left: 1px solid #9a78be; background-color: #eee6f5; }
QAbstractSpinBox::up-button { subcontrol-position: top right; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; }
QAbstractSpinBox::up-button:pressed, QAbstractSpinBox::down-button:pressed { background-color: #d3c1e6; }
QAbstractSpinBox::up-arrow { image: url(:/qt-project.org/styles/commonstyle/images/up-16.png); width: 9px; height: 9px; }
QAbstractSpinBox::down-arrow { image: url(:/qt-project.org/styles/commonstyle/images/down-16.png); width: 9px; height: 9px; }
QLineEdit:read-only { background-color: #f4effa; }
QLineEdit { lineedit-password-character: 42; }
QWidget:disabled { color: #9c8fab; }
QLineEdit:disabled, QComboBox:disabled { background-color: #e2dbe9; border: 1px solid #c9bcd8; }
QTextEdit:disabled, QPlainTextEdit:disabled { background-color: #e2dbe9; }
QAbstractSpinBox:disabled { background-color: #e2dbe9; border: 1px solid #c9bcd8; }
QPushButton { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #b48ad8, stop:1 #7b4fa6);
              color: #ffffff; border: 1px solid #5e2d91; border-radius: 4px; padding: 4px 14px; }
QPushButton:hover { background-color: #9966cc; }
QPushButton:pressed { background-color: #5e2d91; }
QPushButton:default { border: 2px solid #3d1a63; }
QLineEdit:focus, QComboBox:focus { border: 2px solid #3d1a63; padding: 1px 3px; }
QAbstractSpinBox:focus { border: 2px solid #3d1a63; padding: 1px 17px 1px 3px; }
QPushButton:focus { border: 2px solid #ffc83d; }
QTableView::item:focus { border: 2px solid #3d1a63; }
QPushButton:disabled { background-color: #cbbcdb; color: #f2edf7; border: 1px solid #ae9cc2; }
QTableView { background-color: #ffffff; alternate-background-color: #f4effa; gridline-color: #d3c1e6; }
QHeaderView::section { background-color: #7b4fa6; color: #ffffff; font-weight: bold; border: 0; border-right: 1px solid #5e2d91;
                       padding: 3px 6px; }
QMenuBar { background-color: #5e2d91; color: #ffffff; }
QMenuBar::item:selected { background-color: #9966cc; }
QMenu { background-color: #f4effa; border: 1px solid #7b4fa6; }
QMenu::item:selected { background-color: #9966cc; color: #ffffff; }
QStatusBar { background-color: #d3c1e6; }
QStatusBar QLabel { border: 1px solid #9a78be; padding: 0 6px; }
QProgressBar { border: 1px solid #7b4fa6; border-radius: 3px; text-align: center; background: #ffffff; }
QProgressBar::chunk { background-color: #9966cc; }
)");
}

} // namespace quorvel
