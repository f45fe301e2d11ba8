#pragma once

#include "platform/barcode.h"
#include "records/serverrow.h"
#include "widgets/suggestionfield.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop {

// A small card with a caption and an icon above one figure, in a filled colour. The screens
// that show totals lay them out in rows.
class FigureCard : public QFrame
{
    Q_OBJECT
public:
    FigureCard(const QString& caption, const QString& icon, const QColor& iconColour,
               const QColor& fill, QWidget* parent = nullptr);
    void setFigure(const QString& figure);
    QString figure() const;

private:
    QLabel* m_figure;
};

// A Code 128 symbol drawn on screen with its text under it; nothing when the text cannot
// be encoded.
class BarcodeView : public QWidget
{
    Q_OBJECT
public:
    explicit BarcodeView(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::optional<barcode::Shape> m_shape;
};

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

// A dialog of text fields, each with its label and a message line under it, and one button
// that does not close the dialog by itself: the screen checks the texts, then closes it or
// shows a message. Opened window-modal without waiting; deleted when closed.
class FormPrompt : public QDialog
{
    Q_OBJECT
public:
    struct Field {
        QString label; // also the hint
        QString text;
        bool digitsOnly = false;
    };
    FormPrompt(QWidget* parent, const QString& title, const QList<Field>& fields,
               const QString& button);
    QLineEdit* field(int i = 0) const { return m_fields.at(i); }
    QString text(int i = 0) const;
    QPushButton* button() const { return m_button; }
    void showMessage(int i, const QString& message);
    QString message(int i = 0) const;

signals:
    void submitted();

private:
    QList<QLineEdit*> m_fields;
    QList<QLabel*> m_messages;
    QPushButton* m_button;
};

// The label sheet of one stored lot (one label, quantity 1) in a dialog closed by "anuler".
// A cosmetics shop prints the lot's expiry date.
QDialog* showLotLabel(QWidget* parent, const QString& nomproduit, const QString& exp,
                      const QString& codebar, const QString& prixt, bool cosmetics);

// The suggestions of the supplier search (a catalogue row per product whose supplier name
// holds the text): the supplier's name over its phone and the stock date. Each row hands back
// its supplier name, or, with productAndPhone, the list {codebar, numfornuseur}.
SuggestionField::Source supplierSuggestions(bool productAndPhone);

// Deletes a stored lot (suppro.php). When it is the active lot of its barcode, the newest
// other lot of the barcode in `lots` (oldest first) is turned on first (modeprod.php), so the
// product keeps one active lot. done gets whether the lot was deleted; a failure is written to
// the console.
void deleteLot(QObject* context, const QList<ServerRow>& lots, const ServerRow& lot,
               std::function<void(bool deleted)> done);

// Accepts typed digits only.
void digitsOnly(QLineEdit* edit);

} // namespace shop
