#pragma once

#include "records/localserver.h"
#include "records/result.h"
#include "records/salerecord.h"
#include "records/serverrow.h"
#include "widgets/counterprompt.h"
#include "widgets/language.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop {

namespace manual {

// The sale line of something with no catalogue row: a product kind sold once at typed prices,
// its profit the price less the cost (negative when sold below cost), every other value "0".
// Fails when no kind is chosen or a price is not a whole number from 0 to kMostPrice.
Result<ServerRow> saleLine(const QString& kind, const QString& cost, const QString& price);
// The highest price typed by hand: a longer number is a code or a slip of the hand, never a
// thing sold over the counter.
inline constexpr qint64 kMostPrice = 9999999;
// Whether a typed price reads as a whole number above kMostPrice.
bool aboveBound(const QString& price);

} // namespace manual

// The manual entry of a counter: a kind from the shop's list and two prices; "Manuelle" posts
// one sale line straight to the local server and closes once it is stored. Nothing of the cart,
// the totals or the bon number changes. The kind chosen outlives the dialog (the counter keeps
// it); the prices open empty, so that no text left there, a scanned code least of all, waits
// for the next Enter. A code scanned into a price is refused: the field goes back to what the
// hand typed, and the code goes to the counter's `guard`, which adds it to the cart.
class ManualEntry : public QDialog
{
    Q_OBJECT
public:
    struct Kept {
        QString kind;
        QByteArray key;  // the write key of the line last sent, resent while it is the same
        FormFields sent; // that line
    };

    // `kept` belongs to the counter, which outlives the dialog.
    ManualEntry(QWidget* parent, const Language& language, const QStringList& kinds, Kept* kept,
                const sale::Seller& seller,
                std::optional<CounterPrompt::ScanGuard> guard = std::nullopt);

    QComboBox* kindBox() const { return m_kind; }
    QLineEdit* costField() const { return m_cost; }
    QLineEdit* priceField() const { return m_price; }
    QPushButton* recordButton() const { return m_record; }
    QString message() const;

signals:
    // The line is stored and the dialog closes.
    void recorded();

private:
    void record();
    // A code scanned into a price: refused with a message, and handed to the guard. True
    // when one was.
    bool refuseScans();

    Language m_language;
    Kept* m_kept;
    sale::Seller m_seller;
    QComboBox* m_kind = nullptr;
    QLineEdit* m_cost = nullptr;
    QLineEdit* m_price = nullptr;
    QLabel* m_chosen = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_record = nullptr;
    std::optional<CounterPrompt::ScanGuard> m_guard;
    QList<std::pair<QLineEdit*, ScanWatch*>> m_watched;
};

} // namespace shop
