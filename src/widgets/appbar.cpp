/*
 * Builds the coloured bar at the top of a pushed screen, with its centred title after any leading
 * controls, and the back button that sits in it. makeAppBar's ink callback recolours the title and
 * any child button named "back" through setBackArrowInk. BackButton remembers its ink, so when its
 * layout direction changes later it redraws its arrow, mirrored, in the same colour. withBackBar
 * stacks such a bar, holding a back button and an empty title, over a screen.
 */
#include "widgets/appbar.h"

#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {

using namespace Qt::StringLiterals;

namespace {

// The back arrow points to where the screen beneath lies: the start of the reading direction,
// so to the right on an Arabic screen, and turns round with the screen's direction.
class BackButton : public QToolButton
{
public:
    // Stores the ink before drawing, so a later redraw for a direction change keeps it.
    void setInk(const QColor& ink)
    {
        m_ink = ink;
        drawArrow();
    }

protected:
    // Qt sends this when the button's direction changes, including one inherited from its parent;
    // the arrow is redrawn to point the new way.
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            drawArrow();
        QToolButton::changeEvent(event);
    }

private:
    void drawArrow()
    {
        setIcon(icons::icon(
            layoutDirection() == Qt::RightToLeft ? u"arrow_forward"_s : u"arrow_back"_s, m_ink));
    }

    QColor m_ink = Qt::white;
};

} // namespace

QWidget* makeAppBar(const QString& title, const QColor& colour, const QList<QWidget*>& leading)
{
    auto* bar = new QWidget;
    bar->setObjectName(u"appBar"_s);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, colour);
    bar->setPalette(palette);
    auto* layout = new QHBoxLayout(bar);
    // The leading widgets' width is added again after the title as spacing, so the title sits in
    // the bar's middle. For example, one 40-pixel back button with spacing 6 gives 46 pixels on
    // each side.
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
    // Run with the ink that reads on the bar's colour, and run again when the theme changes.
    followInk(bar, colour, [bar, label](const QColor& ink) {
        label->setStyleSheet(u"color: %1;"_s.arg(ink.name()));
        if (auto* back = bar->findChild<QToolButton*>(u"back"_s))
            setBackArrowInk(back, ink);
    });
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 1);
    layout->addSpacing(leadingWidth); // keeps the title centred on the bar
    return bar;
}

// A BackButton keeps the ink for later direction changes; any other tool button only gets an icon
// drawn for its present direction.
void setBackArrowInk(QToolButton* back, const QColor& ink)
{
    if (auto* ours = dynamic_cast<BackButton*>(back)) {
        ours->setInk(ink);
        return;
    }
    back->setIcon(icons::icon(
        back->layoutDirection() == Qt::RightToLeft ? u"arrow_forward"_s : u"arrow_back"_s, ink));
}

QToolButton* makeBackButton(std::function<void()> goBack)
{
    auto* back = new BackButton;
    back->setObjectName(u"back"_s);
    back->setInk(Qt::white);
    back->setAutoRaise(true);
    // Without a goBack, the click pops the navigator if one exists, and otherwise does nothing.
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
    // The bar reads in the screen's own direction: its arrow at the start of the line.
    if (screen->testAttribute(Qt::WA_SetLayoutDirection))
        holder->setLayoutDirection(screen->layoutDirection());
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeAppBar(QString(), colour, {makeBackButton()}));
    layout->addWidget(screen, 1);
    // Focus given to the holder goes on to the screen.
    holder->setFocusProxy(screen);
    return holder;
}

} // namespace shop
