#pragma once

#include <QTimer>
#include <QWidget>

namespace shop {

// A count in a red circle at the top-start corner of an app-bar button. Until a count is
// taken it shows a small spinning arc.
class CountBadge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 18;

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

private:
    bool m_busy = true;
    qsizetype m_count = 0;
    int m_angle = 0;
    QTimer m_spin;
};

} // namespace shop
