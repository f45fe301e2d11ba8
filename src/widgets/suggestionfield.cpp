#include "widgets/suggestionfield.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace shop {
namespace {

enum Role {
    SubtitleRole = Qt::UserRole + 1,
    RowRole,
    // What the field shows while a row is highlighted or chosen: the text typed, unchanged.
    KeepTextRole,
};

// Title over a smaller grey subtitle.
class TwoLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        const QString title = base.text;
        base.text.clear();
        QStyle* style = base.widget ? base.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);

        const QRect area = option.rect.adjusted(8, 2, -8, -2);
        const int half = area.height() / 2;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(area.adjusted(0, 0, 0, -half), Qt::AlignVCenter | Qt::AlignLeading,
                          title);
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.85);
        painter->setFont(small);
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                                 : option.palette.color(QPalette::PlaceholderText));
        painter->drawText(area.adjusted(0, half, 0, 0), Qt::AlignVCenter | Qt::AlignLeading,
                          index.data(SubtitleRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(size.height() * 2 + 4);
        return size;
    }
};

// A press outside the open suggestion list closes it and still reaches what it was meant for,
// as a click (the completer alone swallows it: the search button beside the field took two
// presses).
class PassPressOutside : public QObject
{
public:
    PassPressOutside(QWidget* popup, QWidget* field)
        : QObject(popup), m_popup(popup), m_field(field)
    {
        popup->installEventFilter(this); // after the completer's own filter, so it runs first
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_popup || event->type() != QEvent::MouseButtonPress)
            return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        if (m_popup->rect().contains(press->position().toPoint()))
            return false;
        const QPointF global = press->globalPosition();
        m_popup->hide();
        // Only within the field's own window: another window's press is its own business.
        QWidget* window = m_field ? m_field->window() : nullptr;
        QWidget* target = nullptr;
        if (window && window->rect().contains(window->mapFromGlobal(global).toPoint())) {
            target = window->childAt(window->mapFromGlobal(global).toPoint());
            if (!target)
                target = window;
        }
        if (target && target->isEnabled()) {
            // The whole click: Qt drops the release of a press that closed a popup.
            const QPointF at = target->mapFromGlobal(global);
            QMouseEvent down(QEvent::MouseButtonPress, at, global, press->button(),
                             press->buttons(), press->modifiers());
            QApplication::sendEvent(target, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, at, global, press->button(),
                           press->buttons() & ~press->button(), press->modifiers());
            QApplication::sendEvent(target, &up);
        }
        return true;
    }

private:
    QWidget* m_popup;
    QPointer<QWidget> m_field;
};

} // namespace

SuggestionField::SuggestionField(QWidget* parent)
    : QLineEdit(parent), m_completer(new QCompleter(this)), m_model(new QStandardItemModel(this))
{
    m_completer->setModel(m_model);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCompletionRole(KeepTextRole);
    m_completer->setMaxVisibleItems(8);
    m_completer->popup()->setItemDelegate(new TwoLineDelegate(m_completer->popup()));
    new PassPressOutside(m_completer->popup(), this);
    setCompleter(m_completer);
    // The completer is the context, not the field: QLineEdit drops every connection from its
    // completer to itself when it loses the focus, and a pick after a click elsewhere would
    // then do nothing.
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), m_completer,
            [this](const QModelIndex& index) { choose(index.data(RowRole).toInt()); });
    connect(this, &QLineEdit::textEdited, this, &SuggestionField::ask);
}

void SuggestionField::choose(int row)
{
    if (row < 0 || row >= m_suggestions.size())
        return;
    emit picked(m_suggestions.at(row).value);
}

void SuggestionField::ask(const QString& text)
{
    if (!m_source)
        return;
    if (m_asking) {
        m_next = text;
        return;
    }
    m_asking = true;
    m_source(text, this, [this, text](const QList<Suggestion>& rows) { answered(text, rows); });
}

void SuggestionField::answered(const QString& text, const QList<Suggestion>& rows)
{
    m_asking = false;
    if (m_next) {
        ask(*std::exchange(m_next, std::nullopt));
        return;
    }
    if (text != this->text())
        return;
    m_suggestions = rows;
    m_model->clear();
    for (int i = 0; i < rows.size(); ++i) {
        auto* item = new QStandardItem(rows[i].title);
        item->setData(rows[i].subtitle, SubtitleRole);
        item->setData(i, RowRole);
        item->setData(text, KeepTextRole);
        item->setEditable(false);
        m_model->appendRow(item);
    }
    emit suggestionsChanged();
    if (hasFocus() && !rows.isEmpty())
        m_completer->complete();
    else if (rows.isEmpty())
        m_completer->popup()->hide();
}

} // namespace shop
