#include "widgets/scrollcolumn.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shop {

QVBoxLayout* scrollingColumn(QVBoxLayout* outer, QWidget* body)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column is the screen's ground, no control: a click on an empty spot of it (or on a
    // part of the screen that takes no focus, such as a list's empty rows) would otherwise give
    // it the keys, away from the field that had them. The wheel still scrolls it.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll, 1);
    scroll->setWidget(body);
    return new QVBoxLayout(body);
}

} // namespace shop
