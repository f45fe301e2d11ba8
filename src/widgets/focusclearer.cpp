#include "focusclearer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace shop {

bool FocusClearer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        // Controls that take focus on a click handle it themselves; a click on a part of the
        // focused control (a field's eye or clear button) is no click away from it.
        if (!(target->focusPolicy() & Qt::ClickFocus)) {
            if (QWidget* focused = QApplication::focusWidget(); focused
                && focused->window() == target->window() && !focused->isAncestorOf(target))
                focused->clearFocus();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shop
