#include "widgets/daypicker.h"

#include "records/clock.h"
#include "widgets/tapoutside.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop {

DayPicker::DayPicker(QWidget* parent, const std::optional<QDate>& selection)
    : QDialog(parent), m_calendar(new QCalendarWidget), m_ok(new QPushButton),
      m_cancel(new QPushButton), m_selection(selection ? *selection : Clock::today())
{
    setAttribute(Qt::WA_DeleteOnClose);
    // In the screen's language and direction: months, days and buttons in French, or in
    // Arabic laid right to left.
    const bool arabic = parent ? parent->layoutDirection() == Qt::RightToLeft
                               : QGuiApplication::layoutDirection() == Qt::RightToLeft;
    setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    m_calendar->setLocale(arabic ? QLocale(QLocale::Arabic, QLocale::Algeria)
                                 : QLocale(QLocale::French, QLocale::France));
    m_ok->setText(arabic ? QStringLiteral("موافق") : QStringLiteral("OK"));
    m_cancel->setText(arabic ? QStringLiteral("إلغاء") : QStringLiteral("Annuler"));
    closeOnTapOutside(this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // The calendar always shows one day as selected: that day is the selection.
    m_calendar->setSelectedDate(*m_selection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        m_selection = m_calendar->selectedDate();
        emit selectionChanged(m_selection);
    });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate& day) {
        if (m_selection != day) {
            m_selection = day;
            emit selectionChanged(m_selection);
        }
        emit chosen(day);
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_selection && m_selection->isValid())
            emit chosen(*m_selection);
        else
            emit cleared();
    });
    // Enter takes the marked day, as "OK" does: it is the default button, and the calendar,
    // which keeps Enter for itself, hands it on.
    m_ok->setDefault(true);
    connect(m_calendar, &QCalendarWidget::activated, m_ok, [this] {
        if (isVisible()) // a double click has already chosen the day and closed the picker
            m_ok->click();
    });
    // Cancel clears a range selection, which a one-day calendar does not use: nothing changes.
}

void DayPicker::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The picker takes the keyboard as it opens: without a window manager nothing gives a
    // modeless window the keys, and Enter would reach the screen beneath (its date field) in
    // place of "OK".
    activateWindow();
    // A selection the screen did not give (today's, marked by the calendar) is told now that
    // the screen listens.
    emit selectionChanged(m_selection);
}

} // namespace shop
