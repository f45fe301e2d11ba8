/*
 * Paints a picture that covers the widget and keeps placed children at fractions of its size,
 * recomputed on each resize. A picture of several frames is played by a QMovie whose frames
 * replace m_picture; the movie starts on show and pauses on hide. A single-frame picture is loaded
 * as a plain pixmap instead.
 */
#include "backdrop.h"

#include <QMovie>
#include <QPainter>

namespace shop {

Backdrop::Backdrop(const QString& picture, QWidget* parent) : QWidget(parent)
{
    // A file the movie cannot read, or one with a single frame, is dropped and loaded as a pixmap;
    // a file neither can read leaves a null pixmap, painted as the window colour.
    auto* movie = new QMovie(picture, QByteArray(), this);
    if (movie->isValid() && movie->frameCount() > 1) {
        m_movie = movie;
        m_movie->setCacheMode(QMovie::CacheAll);
        connect(m_movie, &QMovie::frameChanged, this, [this] {
            m_picture = m_movie->currentPixmap();
            update();
        });
        // The first frame is taken now, so the backdrop has a picture before it is first shown.
        m_movie->jumpToFrame(0);
        m_picture = m_movie->currentPixmap();
    } else {
        delete movie;
        m_picture = QPixmap(picture);
    }
}

void Backdrop::place(QWidget* child, const QRectF& fractions)
{
    child->setParent(this);
    m_places.append({child, fractions});
    layoutChildren();
}

void Backdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // Cover the whole area, cropping what overflows, as a background picture does.
    const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                       scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, m_picture);
}

void Backdrop::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void Backdrop::showEvent(QShowEvent*)
{
    if (m_movie)
        m_movie->start();
}

void Backdrop::hideEvent(QHideEvent*)
{
    if (m_movie)
        m_movie->setPaused(true);
}

void Backdrop::layoutChildren()
{
    for (const Place& place : std::as_const(m_places)) {
        if (!place.child)
            continue; // a child deleted since it was placed
        const QRectF& f = place.fractions;
        // A height fraction of 0 or less keeps the child's own size-hint height.
        const int h =
            f.height() > 0 ? qRound(f.height() * height()) : place.child->sizeHint().height();
        place.child->setGeometry(qRound(f.x() * width()), qRound(f.y() * height()),
                                 qRound(f.width() * width()), h);
    }
}

} // namespace shop
