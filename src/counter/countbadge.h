#pragma once

#include <QLabel>

#include <optional>

namespace shop {

// A count on a red circle at the top-start corner of an app-bar button. While the count is
// being taken it shows an hourglass instead of a number.
class CountBadge : public QLabel
{
    Q_OBJECT
public:
    // Placed over `button`, which keeps its own size.
    explicit CountBadge(QWidget* button);

    void setBusy();
    void setCount(qsizetype count);
    bool busy() const { return !m_count; }
    std::optional<qsizetype> count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    std::optional<qsizetype> m_count;
};

} // namespace shop
