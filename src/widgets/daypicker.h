#pragma once

#include <QDate>
#include <QDialog>

#include <optional>

class QCalendarWidget;
class QPushButton;

namespace shop {

// The single-day month calendar shown as a dialog with "OK" and "CANCEL". The screen handles
// the chosen day: choosing a day or "OK" with one selected emit chosen(); "OK" with none
// selected emits cleared(); "CANCEL" clears the selection. The selection is the screen's, so
// it is given when the dialog opens.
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

private:
    QCalendarWidget* m_calendar;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    std::optional<QDate> m_selection;
};

} // namespace shop
