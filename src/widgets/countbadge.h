#pragma once

#include <QTimer>
#include <QWidget>

namespace shop {

// A count in a red circle at the top-start corner of an app-bar button. Until a count is
// taken it shows a small spinning arc. A count of several digits keeps their readable size and
// the circle grows sideways into a pill, its start corner where it was.
class CountBadge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 18;
    // Pixels: the digits' size, never smaller.
    static constexpr int kDigits = 11;

    explicit CountBadge(QWidget* parent = nullptr);
    // Spinning until the next turn of the event loop, which shows `count`.
    void showCountSoon(qsizetype count);
    bool isBusy() const { return m_busy; }
    qsizetype count() const { return m_count; }

signals:
    // The count is shown.
    void counted(qsizetype count);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFont digitsFont() const;
    // As wide as its digits, at the start corner of its button.
    void fit();

    bool m_busy = true;
    qsizetype m_count = 0;
    int m_angle = 0;
    QTimer m_spin;
};

} // namespace shop
