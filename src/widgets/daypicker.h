#pragma once

#include <QDate>
#include <QDialog>

#include <optional>

class QCalendarWidget;
class QPushButton;

namespace shop {

// The single-day month calendar shown as a dialog with OK and Cancel, in the language and
// direction of the screen it opens over. The screen handles
// the chosen day: clicking a day, or "OK" (Enter), emit chosen() with the day shown as selected,
// whether it was marked by mouse or by keyboard; "OK" with no valid day emits cleared().
// Cancel leaves the marked day as it is (a one-day calendar has no range to clear). The
// selection is the screen's, so it is given when the dialog opens; with none, the calendar
// marks today, and the screen hears of it as the dialog shows. A tap outside closes it.
class DayPicker : public QDialog
{
    Q_OBJECT
public:
    DayPicker(QWidget* parent, const std::optional<QDate>& selection);
    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* ok() const { return m_ok; }
    QPushButton* cancel() const { return m_cancel; }
    std::optional<QDate> selection() const { return m_selection; }

signals:
    void chosen(const QDate& day);
    void cleared();
    void selectionChanged(const std::optional<QDate>& selection);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCalendarWidget* m_calendar;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    std::optional<QDate> m_selection;
};

} // namespace shop
