#pragma once

#include <QSize>

class QWidget;

namespace shop {

// The program's window that `widget` stands in: past the dialogs opened over it, so that a
// dialog opened from a screen shown in a dialog is sized from the window, not from that dialog.
// `widget`'s own window when no window lies beneath it.
QWidget* mainWindowOf(const QWidget* widget);
// Its size; a usual desktop size when there is no widget.
QSize mainWindowSize(const QWidget* widget);

} // namespace shop
