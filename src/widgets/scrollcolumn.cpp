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
    outer->addWidget(scroll, 1);
    scroll->setWidget(body);
    return new QVBoxLayout(body);
}

} // namespace shop
