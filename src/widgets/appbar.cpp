#include "widgets/appbar.h"

#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {

using namespace Qt::StringLiterals;

QWidget* makeAppBar(const QString& title, const QColor& colour, const QList<QWidget*>& leading)
{
    auto* bar = new QWidget;
    bar->setObjectName(u"appBar"_s);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, colour);
    bar->setPalette(palette);
    auto* layout = new QHBoxLayout(bar);
    int leadingWidth = 0;
    for (QWidget* w : leading) {
        layout->addWidget(w);
        leadingWidth += w->sizeHint().width() + layout->spacing();
    }
    auto* label = new QLabel(title);
    label->setObjectName(u"title"_s);
    QFont font = label->font();
    font.setPixelSize(30);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    label->setFont(font);
    followInk(bar, colour, [bar, label](const QColor& ink) {
        label->setStyleSheet(u"color: %1;"_s.arg(ink.name()));
        if (auto* back = bar->findChild<QToolButton*>(u"back"_s))
            back->setIcon(icons::icon(u"arrow_back"_s, ink));
    });
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 1);
    layout->addSpacing(leadingWidth); // keeps the title centred on the bar
    return bar;
}

QToolButton* makeBackButton(std::function<void()> goBack)
{
    auto* back = new QToolButton;
    back->setObjectName(u"back"_s);
    back->setIcon(icons::icon(u"arrow_back"_s, Qt::white));
    back->setAutoRaise(true);
    QObject::connect(back, &QToolButton::clicked, back, [goBack = std::move(goBack)] {
        if (goBack)
            goBack();
        else if (Navigator* navigator = Navigator::instance())
            navigator->pop();
    });
    return back;
}

QWidget* withBackBar(QWidget* screen, const QColor& colour)
{
    auto* holder = new QWidget;
    holder->setObjectName(screen->objectName());
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeAppBar(QString(), colour, {makeBackButton()}));
    layout->addWidget(screen, 1);
    holder->setFocusProxy(screen);
    return holder;
}

} // namespace shop
