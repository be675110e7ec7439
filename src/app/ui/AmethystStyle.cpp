#include "app/ui/AmethystStyle.h"

namespace quorvel {

QString AmethystStyle::styleSheet()
{
    return QStringLiteral(R"(
QWidget { background-color: #eee6f5; color: #2b1a3d; selection-background-color: #9966cc;
          selection-color: #ffffff; }
QMainWindow, QDialog { background-color: #e4d7f0; }
QGroupBox { border: 1px solid #7b4fa6; border-radius: 4px; margin-top: 1.2em; padding: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; color: #4b2a6e; font-weight: bold; }
QLineEdit, QAbstractSpinBox, QComboBox { background-color: #ffffff; border: 1px solid #9a78be;
                                         border-radius: 3px; padding: 2px 4px; }
QLineEdit:read-only { background-color: #f4effa; }
QLineEdit { lineedit-password-character: 42; }
QWidget:disabled { color: #9c8fab; }
QLineEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled { background-color: #e2dbe9;
                                                                    border: 1px solid #c9bcd8; }
QPushButton { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #b48ad8, stop:1 #7b4fa6);
              color: #ffffff; border: 1px solid #5e2d91; border-radius: 4px; padding: 4px 14px; }
QPushButton:hover { background-color: #9966cc; }
QPushButton:pressed { background-color: #5e2d91; }
QPushButton:default { border: 2px solid #3d1a63; }
QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus { border: 2px solid #3d1a63; padding: 1px 3px; }
QPushButton:focus { border: 2px solid #ffc83d; }
QTableView::item:focus { border: 2px solid #3d1a63; }
QPushButton:disabled { background-color: #cbbcdb; color: #f2edf7; border: 1px solid #ae9cc2; }
QTableView { background-color: #ffffff; alternate-background-color: #f4effa; gridline-color: #d3c1e6; }
QHeaderView::section { background-color: #7b4fa6; color: #ffffff; border: 0; border-right: 1px solid #5e2d91;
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
