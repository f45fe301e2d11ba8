#include "widgets/notice.h"

#include <algorithm>

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace shop {
namespace {

int shownMs = Notice::kShownMs;
int guardMs = Notice::kGuardMs;
// The pointer resting on a notice keeps it this much longer, again and again.
constexpr int kStayMs = 1500;
// The most of its screen's height a notice takes: a long text (a burst's names) scrolls
// inside it, and the screen's fields beneath stay in sight.
constexpr double kMostHeight = 0.4;
// A notice of this many lines is read in the usual time; each line past them adds a share
// of it. A line longer than kLineLetters counts as the lines it wraps to.
constexpr int kReadLines = 3;
constexpr int kLineShare = 6;
constexpr int kLineLetters = 60;

} // namespace

void Notice::setTimes(int shown, int guard)
{
    shownMs = shown;
    guardMs = guard;
}

int Notice::shownFor(const QString& text)
{
    qsizetype lines = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        lines += std::max<qsizetype>(1, (line.size() + kLineLetters - 1) / kLineLetters);
    const qsizetype more = std::max<qsizetype>(0, lines - kReadLines);
    return int(std::min<qint64>(shownMs + more * (shownMs / kLineShare), 10 * 60 * 1000));
}

Notice* Notice::show(QWidget* screen, const QString& title, const QString& text,
                     const QString& button)
{
    for (Notice* earlier : screen->findChildren<Notice*>(Qt::FindDirectChildrenOnly))
        delete earlier;
    auto* notice = new Notice(screen, title, text, button);
    notice->place();
    notice->QWidget::show();
    notice->raise();
    return notice;
}

Notice::Notice(QWidget* screen, const QString& title, const QString& text, const QString& button)
    : QFrame(screen)
{
    setObjectName(QStringLiteral("notice"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#notice { background: palette(base); border: 2px solid #ffb300;"
                                 " border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("noticeTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* body = new QLabel(text);
    body->setObjectName(QStringLiteral("noticeText"));
    body->setWordWrap(true);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("noticeScroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    // On the notice's own background (a scroll area fills its widget's by default).
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll);
    if (text.isEmpty())
        scroll->hide(); // a title that says it all
    m_button = new QPushButton(button);
    m_button->setObjectName(QStringLiteral("noticeButton"));
    // A click closes it without taking the keyboard from the screen's field.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    m_buttons->addWidget(m_button);
    layout->addLayout(m_buttons);
    connect(m_button, &QPushButton::clicked, this, &QObject::deleteLater);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Notice::expire);
    m_timer->start(shownFor(text));
    screen->installEventFilter(this);
}

QPushButton* Notice::addButton(const QString& text, std::function<void()> action)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("noticeAction"));
    button->setFocusPolicy(Qt::NoFocus);
    m_buttons->insertWidget(m_buttons->count() - 1, button);
    button->setVisible(true);
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        hide();
        deleteLater();
        if (action)
            action();
    });
    place();
    return button;
}

void Notice::setIcon(const QIcon& icon, int size)
{
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("noticeIcon"));
    picture->setPixmap(icon.pixmap(QSize(size, size), devicePixelRatioF()));
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, picture, 0, Qt::AlignHCenter);
    picture->setVisible(true);
    place();
}

void Notice::setText(const QString& text)
{
    if (m_guarding)
        return;
    auto* body = findChild<QLabel*>(QStringLiteral("noticeText"));
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("noticeScroll"));
    if (!body || !scroll)
        return;
    body->setText(text);
    scroll->setVisible(!text.isEmpty());
    place();
    m_timer->start(shownFor(text));
}

void Notice::expire()
{
    if (m_guarding) {
        deleteLater();
        return;
    }
    // The seller's pointer is on it, maybe on its way to the button: it stays.
    if (underMouse() || rect().contains(mapFromGlobal(QCursor::pos()))) {
        m_timer->start(kStayMs);
        return;
    }
    // Nothing shows any more, but its place takes the clicks for a moment. Renamed, so that
    // nobody takes it for a notice still shown.
    m_guarding = true;
    setObjectName(QStringLiteral("noticeGuard"));
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->hide();
    setStyleSheet(QString());
    setAttribute(Qt::WA_StyledBackground, false);
    setFrameShape(QFrame::NoFrame);
    update();
    m_timer->start(guardMs);
}

void Notice::mousePressEvent(QMouseEvent* event)
{
    // A click on the notice (or where it just was) stays here, never on the control beneath.
    event->accept();
}

void Notice::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void Notice::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void Notice::paintEvent(QPaintEvent* event)
{
    if (!m_guarding)
        QFrame::paintEvent(event);
}

bool Notice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void Notice::place()
{
    const QWidget* screen = parentWidget();
    const int width = std::min(screen->width(), std::max(320, screen->width() / 2));
    setFixedWidth(width);
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("noticeScroll"));
    if (scroll && !scroll->isHidden() && scroll->widget()) {
        // The body whole where it fits; else as much as the bound leaves, and it scrolls.
        const QWidget* body = scroll->widget();
        const QMargins margins = layout()->contentsMargins();
        const int inner = width - margins.left() - margins.right() - 2 * frameWidth();
        // (never below the label's own hint: the notice keeps the height it always had)
        const int whole = std::max(body->heightForWidth(inner), body->sizeHint().height());
        scroll->setFixedHeight(whole);
        adjustSize();
        const int most = int(screen->height() * kMostHeight);
        if (height() > most) {
            const int lines = 2 * body->fontMetrics().lineSpacing();
            scroll->setFixedHeight(std::max(lines, whole - (height() - most)));
        }
    }
    adjustSize();
    move((screen->width() - width) / 2, std::min(16, screen->height() / 20));
}

} // namespace shop
