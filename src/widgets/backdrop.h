#pragma once

#include <QList>
#include <QPointer>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

namespace shop {

// A picture that fills the window, with children placed at fractions of its size (a card 30 %
// of the width wide, 35 % from the left, ...). The places follow every resize.
class Backdrop : public QWidget
{
    Q_OBJECT
public:
    explicit Backdrop(const QString& picture, QWidget* parent = nullptr);

    // Places a child: x, y, width and height as fractions of the backdrop; a height of 0 lets
    // the child keep its own height.
    void place(QWidget* child, const QRectF& fractions);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    QPixmap m_picture;
    struct Place {
        QPointer<QWidget> child;
        QRectF fractions;
    };
    QList<Place> m_places;
};

} // namespace shop
