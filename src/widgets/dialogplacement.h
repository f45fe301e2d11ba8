#pragma once

#include <QString>

class QDialog;
class QLabel;
class QWidget;

namespace shop {

// Shares of the screen's free area a dialog asks for; 0 leaves that side to its content.
struct ScreenShare {
    double width = 0;
    double height = 0;
};

enum class DialogOpening {
    WindowModal, // QDialog::open(): the screen beneath waits, no nested event loop
    Modeless,    // QDialog::show()
};

// Opens a dialog of the program, the one way every screen shows one:
// - its window title, when it has one, also stands as a heading inside it, because a
//   full-screen counter often runs with no window manager (no title bar at all) and a window
//   manager cuts long titles;
// - it is sized before it shows: `share` of the screen's free area where given, its content's
//   size elsewhere, and never beyond the free area (a dialog that grows later, as its rows
//   load, is brought back inside too);
// - it is centred on the screen of its parent window and lies wholly on that screen.
void openDialog(QDialog* dialog, ScreenShare share = {},
                DialogOpening opening = DialogOpening::WindowModal);

// Without a window manager nobody hands the keyboard back when a dialog closes: the window
// beneath takes it again (its focus where the screen left it, a counter's scan field), once
// the closing has gone through and no other window took it. openDialog's dialogs do this
// themselves; dialogs of Qt's own (a file dialog) call it when they return.
void returnKeyboardTo(QWidget* window);

// Whether the dialog was opened through openDialog (tests check every dialog shown).
bool isPlacedDialog(const QDialog* dialog);

// The heading that shows the dialog's title inside it; nullptr when it has no title.
QLabel* dialogHeading(const QDialog* dialog);

} // namespace shop
