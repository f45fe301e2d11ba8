#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace shop {

// A horizontal bar filled from the leading edge to a fraction of its length, with a label in
// its middle. A new fraction is reached over 1000 ms. Fractions outside 0 to 1 are clamped.
class PercentBar : public QWidget
{
    Q_OBJECT
public:
    explicit PercentBar(const QColor& fill, QWidget* parent = nullptr);

    void setFraction(double fraction);
    void setLabel(const QString& label);

    double fraction() const { return m_target; } // where the fill is going
    double shown() const { return m_shown; }     // where it is now
    QString label() const { return m_label; }

    QSize sizeHint() const override { return {200, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QString m_label;
    double m_target = 0;
    double m_shown = 0;
    QVariantAnimation* m_animation;
};

} // namespace shop
