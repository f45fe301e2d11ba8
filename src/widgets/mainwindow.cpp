/*
 * Finds a widget's window, past any dialogs stacked over it, and its size.
 */
#include "widgets/mainwindow.h"

#include <QDialog>
#include <QWidget>

namespace shop {

QWidget* mainWindowOf(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* window = widget->window();
    // A dialog without a parent widget ends the climb.
    while (qobject_cast<QDialog*>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

QSize mainWindowSize(const QWidget* widget)
{
    const QWidget* window = mainWindowOf(widget);
    return window ? window->size() : QSize(800, 600);
}

} // namespace shop
