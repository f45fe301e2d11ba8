#include "focusclearer.h"

#include "widgets/keyboardhome.h"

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
            QWidget* focused = QApplication::focusWidget();
            if (focused && focused->window() == target->window() &&
                !focused->isAncestorOf(target) && !isKeyboardHome(focused))
                focused->clearFocus();
            // Beside the fields of a screen that has a home field (a counter's scan field), the
            // keys stay with the screen: with no focus at all they would go to the window,
            // where no screen hears them.
            focused = QApplication::focusWidget();
            if (!focused || focused->window() != target->window())
                giveKeyboardHome(target->window());
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shop
