/*
 * Registered fields sit in one process-wide list of guarded pointers, which turn null when a field
 * is destroyed. giveKeyboardHome focuses the earliest registered field that is shown, enabled, in
 * `within`'s window and inside `within`.
 */
#include "widgets/keyboardhome.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace shop {
namespace {

QList<QPointer<QWidget>>& homes()
{
    static QList<QPointer<QWidget>> fields;
    return fields;
}

} // namespace

void setKeyboardHome(QWidget* field)
{
    if (!field || isKeyboardHome(field))
        return;
    homes().removeAll(nullptr);
    homes().append(field);
}

bool isKeyboardHome(const QWidget* widget)
{
    return widget && homes().contains(widget);
}

bool giveKeyboardHome(QWidget* within)
{
    if (!within)
        return false;
    // Destroyed fields are pruned first, so the loop below can read each home unchecked.
    homes().removeAll(nullptr);
    for (const QPointer<QWidget>& home : homes()) {
        // A screen held beneath another (a pushed page, a closed page's remains) is hidden.
        if (!home->isVisible() || !home->isEnabled() || home->window() != within->window())
            continue;
        if (home != within && !within->isAncestorOf(home))
            continue;
        home->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

} // namespace shop
