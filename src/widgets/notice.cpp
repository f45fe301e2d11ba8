#include "widgets/notice.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace shop {
namespace {

constexpr int kShownMs = 8000; // long enough to read twice

} // namespace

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
    layout->addWidget(body);
    m_button = new QPushButton(button);
    m_button->setObjectName(QStringLiteral("noticeButton"));
    // A click closes it without taking the keyboard from the screen's field.
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_button, 0, Qt::AlignRight);
    connect(m_button, &QPushButton::clicked, this, &QObject::deleteLater);
    QTimer::singleShot(kShownMs, this, &QObject::deleteLater);
    screen->installEventFilter(this);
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
    adjustSize();
    move((screen->width() - width) / 2, std::min(16, screen->height() / 20));
}

} // namespace shop
