#pragma once

#include "platform/barcode.h"
#include "records/serverrow.h"
#include "widgets/daypicker.h"
#include "widgets/figurecard.h"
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

class QLabel;
class QLineEdit;
class QPushButton;

namespace shop {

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

// A field for a whole number (dinars, pieces): digits go in as typed, and so do a point and a
// comma, which `message` then explains cannot be taken (`why`), so that "9999999.99" is never
// read as 999999999 without a word. The form's own check refuses such a text.
void wholeNumberField(QLineEdit* edit, QLabel* message, const QString& why);
// Whether a text holds a decimal point or comma.
bool hasDecimalSeparator(const QString& text);

} // namespace shop
