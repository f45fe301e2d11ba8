#pragma once

class QDialog;

namespace shop {

// Makes a dialog close (rejected) when the user taps outside it, as a shop's staff expect of a
// small dialog over a screen. The screens beneath still take no input while it is open: a
// press outside closes the dialog and goes no further, and keys meant for them are dropped.
// Windows opened over the dialog (its own dialogs, menus and drop-downs) count as inside, so
// a tap on the dialog closes only what lies over it. Call before the dialog is shown.
void closeOnTapOutside(QDialog* dialog);

} // namespace shop
