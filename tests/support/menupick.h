#pragma once

// Opens the pop-up menu behind a list cell as a person does, with a click on the cell, and
// clicks the menu entry whose text holds a given text. Header only: it needs the widgets
// library, which every screen test links.

#include "widgets/listtable.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace shop::testing {

inline void clickCell(ListTable* table, int row, int column)
{
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

// The menu runs its own loop: the entry is clicked from within it. A menu with no such entry
// is closed.
inline void pickFromMenu(ListTable* table, int row, int column, const QString& entry)
{
    QTimer::singleShot(0, table, [entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions()) {
            if (action->text().contains(entry)) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        menu->close();
    });
    clickCell(table, row, column);
}

} // namespace shop::testing
