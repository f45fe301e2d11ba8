#pragma once

#include <QCheckBox>

namespace shop {

// An on/off switch: a rounded track with a sliding knob, followed by its text (mirrored in a
// right-to-left screen). It is a check box underneath, so it toggles, clicks and reads
// exactly like one; only its look differs.
class Switch : public QCheckBox
{
    Q_OBJECT
public:
    explicit Switch(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The track's rectangle, on the leading side.
    QRect trackRect() const;
};

} // namespace shop
