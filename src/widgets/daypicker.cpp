#include "widgets/daypicker.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop {

DayPicker::DayPicker(QWidget* parent, const std::optional<QDate>& selection)
    : QDialog(parent), m_calendar(new QCalendarWidget),
      m_ok(new QPushButton(QStringLiteral("OK"))), m_cancel(new QPushButton(QStringLiteral("CANCEL"))),
      m_selection(selection)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    if (selection)
        m_calendar->setSelectedDate(*selection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate& day) {
        m_selection = day;
        emit selectionChanged(m_selection);
        emit chosen(day);
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_selection)
            emit chosen(*m_selection);
        else
            emit cleared();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_selection.reset();
        emit selectionChanged(m_selection);
    });
}

} // namespace shop
