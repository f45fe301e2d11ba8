#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shop {

// A small dialog of the counters and the repair intake: one or more text fields, each with
// its label, a message line, and one button. The button does not close the dialog by itself:
// the screen checks the texts, then closes it or shows a message and leaves it open. Opened
// window-modal without waiting (no nested event loop); deleted when closed.
class CounterPrompt : public QDialog
{
    Q_OBJECT
public:
    struct Field {
        QString label;
        QString text; // what the field holds when the dialog opens
        bool digitsOnly = false;
    };

    CounterPrompt(QWidget* parent, const QString& name, const QString& title,
                  const QList<Field>& fields, const QString& button);

    QLineEdit* field(int i = 0) const { return m_fields.at(i); }
    QString text(int i = 0) const;
    QPushButton* button() const { return m_button; }
    void showMessage(const QString& message);
    QString message() const;

signals:
    void submitted();

private:
    QList<QLineEdit*> m_fields;
    QLabel* m_message;
    QPushButton* m_button;
};

class Language;
class ServerRow;

// The price dialogs' message for a refused price: empty, too large a number, or below the
// purchase price, each said as it is.
QString priceRefusalMessage(const ServerRow& line, QStringView typed, const Language& language);

// The size prompt of both counters: the typed size goes to `apply` when the button is pressed,
// then the prompt closes. A pick's button reads "oki" in both languages; a scan's is translated.
void openSizePrompt(QWidget* parent, const Language& language, bool picked,
                    std::function<void(const QString& size)> apply);

} // namespace shop
