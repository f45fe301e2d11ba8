#include "widgets/tapoutside.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

namespace shop {
namespace {

// An application-wide filter while the dialog lives. Qt drops every mouse press on a window
// that a modal dialog blocks before any filter sees it, so the dialog is made non-modal and
// this filter keeps the rest of the program from taking input instead.
class TapOutside : public QObject
{
public:
    explicit TapOutside(QDialog* dialog) : QObject(dialog), m_dialog(dialog)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() || !m_dialog->isVisible())
            return false;
        const QEvent::Type type = event->type();
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        const bool input = press || type == QEvent::MouseButtonRelease ||
                           type == QEvent::KeyPress || type == QEvent::KeyRelease ||
                           type == QEvent::Wheel;
        if (!input || inside(static_cast<QWidget*>(watched)))
            return false;
        if (press)
            m_dialog->reject();
        return true;
    }

private:
    // Whether a widget lies in the dialog or in a window opened over it; an open menu or
    // drop-down, and a modal dialog of someone else's, handle their own input.
    bool inside(QWidget* widget) const
    {
        if (QApplication::activePopupWidget())
            return true;
        const auto inChain = [this](QWidget* w) {
            for (QWidget* window = w ? w->window() : nullptr; window;
                 window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
                if (window == m_dialog)
                    return true;
            }
            return false;
        };
        if (QWidget* modal = QApplication::activeModalWidget(); modal && !inChain(modal))
            return true;
        return inChain(widget);
    }

    QDialog* m_dialog;
};

} // namespace

void closeOnTapOutside(QDialog* dialog)
{
    dialog->setWindowModality(Qt::NonModal);
    new TapOutside(dialog);
}

} // namespace shop
