#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shop {

// A small dialog of the counters and the repair intake: one or more text fields, each with
// its label, a line under it that a message of its own replaces, a message line for the whole
// dialog, and one button. The button does not close the dialog by itself: the screen checks the
// texts, then closes it or shows a message and leaves it open. Opened window-modal without
// waiting (no nested event loop); deleted when closed.
class CounterPrompt : public QDialog
{
    Q_OBJECT
public:
    struct Field {
        QString label;
        QString text; // what the field holds when the dialog opens
        bool digitsOnly = false;
        QString hint{};   // the placeholder; the label when empty
        QString helper{}; // the line under the field; none when empty
        QString icon{};   // an icon-font name shown in front of the text; none when empty
    };

    CounterPrompt(QWidget* parent, const QString& name, const QString& title,
                  const QList<Field>& fields, const QString& button);

    QLineEdit* field(int i = 0) const { return m_fields.at(i); }
    QString text(int i = 0) const;
    QPushButton* button() const { return m_button; }
    // A message for the whole dialog, under the last field.
    void showMessage(const QString& message);
    // A message under field i, in place of its line; an empty one brings the line back.
    void showMessage(int i, const QString& message);
    // The dialog's message, or else the first field's message shown; empty when none shows.
    QString message() const;
    QString message(int i) const;
    // The text of the line under field i: its message when one shows, else its helper line.
    QString lineUnder(int i) const;
    // The button in that opaque colour with white text, `sides` pixels inside it left and right.
    void setButtonColour(const QColor& colour, int sides = 16);
    // The keyboard focus goes to field i when the dialog opens.
    void focusField(int i);

signals:
    void submitted();

private:
    struct Under {
        QLabel* line = nullptr;
        QString helper;
        QString message;
    };
    void showUnder(int i);

    QList<QLineEdit*> m_fields;
    QList<Under> m_under;
    QLabel* m_message;
    QPushButton* m_button;
};

class Language;
class ServerRow;

// The price dialogs' message for a refused price: empty, too large a number, or below the
// purchase price, each said as it is.
QString priceRefusalMessage(const ServerRow& line, QStringView typed, const Language& language);

// The size prompt of both counters: the typed size goes to `apply` when the button is pressed,
// then the prompt closes; an empty size is refused with a message and the prompt stays. A pick's button reads "oki" in both languages; a scan's is translated.
void openSizePrompt(QWidget* parent, const Language& language, bool picked,
                    std::function<void(const QString& size)> apply);

} // namespace shop
