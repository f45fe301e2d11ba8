#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace shop {

// A round button showing the shop logo, or a shop icon while no readable picture is set.
class LogoButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit LogoButton(QWidget* parent = nullptr);

    // Shows the picture in that file; a path that names no readable picture shows none.
    void setPicture(const QString& path);
    bool hasPicture() const { return !m_picture.isNull(); }
    void setFill(const QColor& colour)
    {
        m_fill = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    QColor m_fill = QColor(255, 255, 255, 6);
};

} // namespace shop
