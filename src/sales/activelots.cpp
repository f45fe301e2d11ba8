/*
 * Builds the lot tables: each barcode keeps a chain of its lots, first and last by barcode number,
 * and each lot links to its barcode's next lot, -1 ending it; equality compares lots in order by
 * their texts and prices.
 */
#include "sales/activelots.h"

namespace shop::dash {

ActiveLots::ActiveLots(qsizetype lots) : m_codes(lots)
{
    m_firstLot.reserve(lots);
    m_lastLot.reserve(lots);
    m_nextLot.reserve(lots);
    m_codeOf.reserve(lots);
    m_idOf.reserve(lots);
    m_prices.reserve(lots);
}

void ActiveLots::append(QStringView codebar, QStringView id, const Prices& prices)
{
    const qint32 lot = qint32(size());
    const qsizetype code = m_codes.insert(codebar);
    // A barcode not met before gets the next number and starts its chain; else the lot links after
    // its last one, e.g. barcodes A, B, A give lots 0, 1, 2 and m_nextLot[0] = 2.
    if (code == m_firstLot.size()) {
        m_firstLot.append(lot);
        m_lastLot.append(lot);
    } else {
        m_nextLot[m_lastLot[code]] = lot;
        m_lastLot[code] = lot;
    }
    m_nextLot.append(-1);
    m_codeOf.append(qint32(code));
    m_idOf.append(qint32(m_ids.insert(id)));
    m_prices.append(prices);
}

bool ActiveLots::operator==(const ActiveLots& other) const
{
    if (size() != other.size())
        return false;
    for (qsizetype lot = 0; lot < size(); ++lot) {
        if (codebar(lot) != other.codebar(lot) || id(lot) != other.id(lot) ||
            !(prices(lot) == other.prices(lot)))
            return false;
    }
    return true;
}

} // namespace shop::dash
