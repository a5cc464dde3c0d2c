/*
 * Supplies the built-in dark style as ".vsf" text, which ParseAppStyle parses like any style file.
 */
#include "editor/AppStyleBuiltIn.h"

QByteArray BuiltInStyleText() {
    // The raw string with the VSF delimiter keeps the text verbatim. It must pass every rule of
    // ParseAppStyle and keep the name BuiltInStyleName, because the registry asserts both.
    // [StyleSheet] must stay last, since every line after it becomes the sheet. Disabled.* lines
    // set one group only; the other palette lines set all groups.
    return QByteArray(R"VSF(; The editor's own dark style, after the dark look of Windows 10.
[Style]
Name=Windows10 Dark

[Palette]
Window=#2b2b2b
WindowText=#f0f0f0
Base=#1e1e1e
AlternateBase=#262626
ToolTipBase=#2b2b2b
ToolTipText=#f0f0f0
PlaceholderText=#a0a0a0
Text=#f0f0f0
Button=#333333
ButtonText=#f0f0f0
BrightText=#ffffff
Light=#4a4a4a
Midlight=#3c3c3c
Dark=#1a1a1a
Mid=#2f2f2f
Shadow=#000000
Highlight=#0078d7
HighlightedText=#ffffff
Link=#4cc2ff
LinkVisited=#b48ee8
Disabled.WindowText=#7a7a7a
Disabled.Text=#7a7a7a
Disabled.ButtonText=#7a7a7a

[StyleSheet]
QToolTip { color: #f0f0f0; background-color: #2b2b2b; border: 1px solid #0078d7; }
QPushButton {
    background-color: #333333; color: #f0f0f0; border: 1px solid #555555;
    padding: 4px 10px; min-height: 18px;
}
QPushButton:hover { background-color: #3f3f3f; border-color: #0078d7; }
QPushButton:pressed { background-color: #0078d7; }
QPushButton:disabled { color: #7a7a7a; border-color: #3a3a3a; }
QLineEdit, QComboBox, QPlainTextEdit, QTextEdit, QTreeView, QListView {
    background-color: #1e1e1e; color: #f0f0f0; border: 1px solid #3f3f3f;
    selection-background-color: #0078d7; selection-color: #ffffff;
}
QComboBox QAbstractItemView { background-color: #1e1e1e; color: #f0f0f0; }
QCheckBox { color: #f0f0f0; }
QSplitter::handle { background-color: #3a3a3a; }
QMenu { background-color: #2b2b2b; color: #f0f0f0; border: 1px solid #3f3f3f; }
QMenu::item:selected { background-color: #0078d7; }
QScrollBar:vertical { background: #2b2b2b; width: 14px; }
QScrollBar:horizontal { background: #2b2b2b; height: 14px; }
QScrollBar::handle { background: #5a5a5a; min-height: 20px; min-width: 20px; }
QScrollBar::handle:hover { background: #7a7a7a; }
)VSF");
}
