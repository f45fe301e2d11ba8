#pragma once

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QMovie;

namespace shop {

// A picture that fills the window, with children placed at fractions of its size (a card 30 %
// of the width wide, 35 % from the left, ...). The places follow every resize. A picture of
// several frames (an animated GIF) plays in a loop while the backdrop is shown.
class Backdrop : public QWidget
{
    Q_OBJECT
public:
    explicit Backdrop(const QString& picture, QWidget* parent = nullptr);

    // Places a child: x, y, width and height as fractions of the backdrop; a height of 0 lets
    // the child keep its own height.
    void place(QWidget* child, const QRectF& fractions);

    // The animation, when the picture has more than one frame.
    QMovie* movie() const { return m_movie; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layoutChildren();

    QPixmap m_picture;
    QMovie* m_movie = nullptr;
    struct Place {
        QPointer<QWidget> child;
        QRectF fractions;
    };
    QList<Place> m_places;
};

} // namespace shop
