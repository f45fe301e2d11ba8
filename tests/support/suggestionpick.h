#pragma once

// Picks a row of a suggestion field's drop-down as a person does: a click into the field,
// the text typed, a click on the listed row. Header only: it needs the widgets library, which
// every screen test links.

#include "widgets/suggestionfield.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QSignalSpy>
#include <QTest>

namespace shop::testing {

// Clicks into the field, takes the focus away as a click elsewhere does, clicks into it again,
// types text (replacing what it holds), waits for the drop-down and clicks row `row`. Returns
// false (with a test warning) when no drop-down with that row showed.
inline bool pickSuggestion(SuggestionField* field, const QString& text, int row)
{
    QWidget* window = field->window();
    if (!window->isVisible())
        window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        qWarning("pickSuggestion: the field's window is not active");
        return false;
    }
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus(Qt::MouseFocusReason);
    field->clearFocus();
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QSignalSpy listed(field, &SuggestionField::suggestionsChanged);
    QTest::keyClicks(field, text);
    QAbstractItemView* popup = field->completer()->popup();
    // The list is replaced only by the answer for the text now in the field.
    if (!QTest::qWaitFor([&] {
            return !listed.isEmpty() && popup->isVisible() && popup->model()->rowCount() > row;
        })) {
        qWarning("pickSuggestion: no drop-down with row %d for \"%s\"", row, qUtf8Printable(text));
        return false;
    }
    const QRect place = popup->visualRect(popup->model()->index(row, 0));
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, place.center());
    return true;
}

} // namespace shop::testing
