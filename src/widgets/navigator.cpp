#include "navigator.h"
#include "widgets/dialogplacement.h"
#include "widgets/keyboardhome.h"

#include <QApplication>

#include <QDialog>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace shop {
namespace {
QPointer<Navigator>& current_instance()
{
    static QPointer<Navigator> navigator;
    return navigator;
}
} // namespace

Navigator::Navigator(QStackedWidget* stack, QObject* parent) : QObject(parent), m_stack(stack)
{
    if (!stack)
        return;
    // Only while a screen is pushed, so Escape stays free for the first screen's own use.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), stack, this, &Navigator::pop,
                             Qt::WindowShortcut);
    m_escape->setEnabled(false);
}

void Navigator::changed()
{
    if (m_escape)
        m_escape->setEnabled(m_stack && m_stack->count() > 1);
    emit currentChanged(m_stack ? m_stack->currentWidget() : nullptr);
}

Navigator* Navigator::instance()
{
    return current_instance();
}

void Navigator::setInstance(Navigator* navigator)
{
    current_instance() = navigator;
}

void Navigator::registerScreen(const QString& name, Factory factory)
{
    m_factories.insert(name, std::move(factory));
}

QStringList Navigator::screenNames() const
{
    QStringList names = m_factories.keys();
    names.sort();
    return names;
}

QWidget* Navigator::create(const QString& name, const QVariantMap& args) const
{
    const auto it = m_factories.constFind(name);
    if (it == m_factories.cend()) {
        qWarning("navigator: no screen named %s", qUtf8Printable(name));
        return nullptr;
    }
    return (*it)(args);
}

namespace {
constexpr char kFocusBeneath[] = "shopFocusBeforePush";
constexpr char kClosesBeneath[] = "shopClosesBeneath";
} // namespace

void Navigator::push(QWidget* screen)
{
    if (!screen || !m_stack)
        return;
    // Where the keys were on the screen beneath, to give them back when this one closes.
    if (QWidget* beneath = m_stack->currentWidget()) {
        QWidget* focus = QApplication::focusWidget();
        beneath->setProperty(kFocusBeneath,
                             QVariant::fromValue(QPointer<QObject>(
                                 focus && beneath->isAncestorOf(focus) ? focus : nullptr)));
    }
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    changed();
}

void Navigator::pushAsWayBack(QWidget* screen)
{
    if (!screen)
        return;
    screen->setProperty(kClosesBeneath, true);
    push(screen);
}

void Navigator::pop()
{
    if (!m_stack || m_stack->count() <= 1)
        return;
    QWidget* top = m_stack->widget(m_stack->count() - 1);
    // A screen opened as the way back from the one beneath takes that one along, unless it
    // is the last: back from it never leads to the screen whose back arrow opened it.
    const bool withBeneath = top->property(kClosesBeneath).toBool() && m_stack->count() > 2;
    m_stack->removeWidget(top);
    top->deleteLater();
    if (withBeneath) {
        QWidget* beneath = m_stack->widget(m_stack->count() - 1);
        m_stack->removeWidget(beneath);
        beneath->deleteLater();
    }
    m_stack->setCurrentIndex(m_stack->count() - 1);
    giveKeysBack(m_stack->currentWidget());
    changed();
}

void Navigator::giveKeysBack(QWidget* screen)
{
    // Hiding the closed screen left the keys on whatever came next in the window's focus
    // order (the app bar's first button, often): they go back to the screen's home field, or
    // to where they were before the push.
    if (!screen || giveKeyboardHome(screen))
        return;
    const auto before = screen->property(kFocusBeneath).value<QPointer<QObject>>();
    if (auto* widget = qobject_cast<QWidget*>(before.data()); widget && widget->isVisible())
        widget->setFocus(Qt::OtherFocusReason);
}

void Navigator::replace(QWidget* screen)
{
    if (!screen || !m_stack)
        return;
    QWidget* old = m_stack->count() > 0 ? m_stack->widget(m_stack->count() - 1) : nullptr;
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    if (old) {
        m_stack->removeWidget(old);
        old->deleteLater();
    }
    changed();
}

void Navigator::setRoot(QWidget* screen)
{
    if (!screen || !m_stack)
        return;
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    while (m_stack->count() > 1) {
        QWidget* old = m_stack->widget(0);
        m_stack->removeWidget(old);
        old->deleteLater();
    }
    changed();
}

QDialog* Navigator::showAsDialog(QWidget* screen, const QString& title)
{
    if (!screen)
        return nullptr;
    auto* dialog = new QDialog(m_stack ? m_stack->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    dialog->setModal(true);
    openDialog(dialog, {}, DialogOpening::Modeless);
    return dialog;
}

QWidget* Navigator::push(const QString& name, const QVariantMap& args)
{
    QWidget* screen = create(name, args);
    push(screen);
    return screen;
}

QWidget* Navigator::pushAsWayBack(const QString& name, const QVariantMap& args)
{
    QWidget* screen = create(name, args);
    pushAsWayBack(screen);
    return screen;
}

QWidget* Navigator::replace(const QString& name, const QVariantMap& args)
{
    QWidget* screen = create(name, args);
    replace(screen);
    return screen;
}

QWidget* Navigator::setRoot(const QString& name, const QVariantMap& args)
{
    QWidget* screen = create(name, args);
    setRoot(screen);
    return screen;
}

QDialog* Navigator::showAsDialog(const QString& name, const QVariantMap& args, const QString& title)
{
    return showAsDialog(create(name, args), title);
}

QWidget* Navigator::current() const
{
    return m_stack ? m_stack->currentWidget() : nullptr;
}

int Navigator::depth() const
{
    return m_stack ? m_stack->count() : 0;
}

} // namespace shop
