#pragma once

#include "sales/textindex.h"

#include <QList>
#include <QStringView>

namespace shop::dash {

// The active lots as the current stock reads them: which sale lines are their own, and their
// prices. A lot is named by its barcode and its id together (ids are not unique across
// barcodes). The texts are kept numbered side by side, not as a string per lot: a pass over
// every sale line looks each line up here, and a large catalogue has some twenty thousand
// lots. Copies share their tables; read-only once filled, it may be read from many threads.
class ActiveLots
{
public:
    struct Prices {
        double prixt = 0, prixg = 0, prixg2 = 0;
        bool operator==(const Prices&) const = default;
    };

    // Room for this many lots before the tables grow.
    explicit ActiveLots(qsizetype lots = 0);

    // Adds a lot after those already there.
    void append(QStringView codebar, QStringView id, const Prices& prices);

    qsizetype size() const { return m_prices.size(); }
    QStringView codebar(qsizetype lot) const { return m_codes.text(m_codeOf[lot]); }
    QStringView id(qsizetype lot) const { return m_ids.text(m_idOf[lot]); }
    const Prices& prices(qsizetype lot) const { return m_prices[lot]; }

    // The first lot of a barcode, -1 when none: the look-up a line's id then goes on from.
    qsizetype firstOf(QStringView codebar) const { return firstLotOf(m_codes.find(codebar)); }
    // The same with the hash prefetch gave, a few lines before.
    qsizetype firstOf(QStringView codebar, quint32 hash) const
    {
        return firstLotOf(m_codes.find(codebar, hash));
    }
    // The lot a line belongs to, from the first lot of its barcode: the last of that barcode's
    // lots with the line's id; -1 when none has it.
    qsizetype lotOf(qsizetype first, QStringView id) const
    {
        qsizetype lot = -1;
        for (qsizetype i = first; i >= 0; i = m_nextLot[i]) {
            if (sameText(id, m_ids.text(m_idOf[i])))
                lot = i;
        }
        return lot;
    }
    // Starts bringing in the slot of a barcode that will be looked up soon; gives its hash.
    quint32 prefetch(QStringView codebar) const { return m_codes.prefetch(codebar); }

    // The same lots, in the same order.
    bool operator==(const ActiveLots& other) const;

private:
    qsizetype firstLotOf(qsizetype code) const { return code < 0 ? -1 : m_firstLot[code]; }

    TextIndex m_codes;
    TextIndex m_ids{16};                 // few: the lots of a barcode are mostly numbered alike
    QList<qint32> m_firstLot, m_lastLot; // by barcode
    QList<qint32> m_nextLot, m_codeOf, m_idOf; // by lot
    QList<Prices> m_prices;
};

} // namespace shop::dash
