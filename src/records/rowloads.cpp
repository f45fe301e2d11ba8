#include "records/rowloads.h"

#include "records/cartrules.h"
#include "records/localserver.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLoads, "shop.loads")

namespace shop {

void loadRows(const QString& script, QObject* owner, QList<ServerRow>* list)
{
    // The answer is tied to the owner, so the list it fills is still there when it comes.
    LocalServer::read(script, owner, [script, list](const ReadResult& answer) {
        if (!answer.ok()) {
            qCWarning(lcLoads).noquote() << script << "not loaded:" << answer.error;
            return;
        }
        *list = answer.rows;
    });
}

CatalogueLoads::CatalogueLoads(QObject* owner, Lists lists) : m_owner(owner), m_lists(lists) {}

std::optional<QString> CatalogueLoads::productOf(const QString& code) const
{
    const qsizetype at = m_lists.barcodes->value(code, -1);
    if (at < 0 || at >= m_lists.catalogue->size())
        return std::nullopt;
    return m_lists.catalogue->at(at).value(u"nomproduit");
}

void CatalogueLoads::loadCatalogue(std::function<void(bool ok)> then)
{
    if (then)
        m_catalogueNext.append(std::move(then));
    if (m_catalogueLoading) {
        m_catalogueAgain = true;
        return;
    }
    m_catalogueLoading = true;
    m_catalogueAgain = false;
    LocalServer::read(
        QStringLiteral("vessale.php"), m_owner,
        [this, waiting = std::exchange(m_catalogueNext, {})](const ReadResult& answer) {
            m_catalogueLoading = false;
            if (!answer.ok()) {
                // The screen goes on with the catalogue it holds.
                qCWarning(lcLoads).noquote() << "vessale.php not loaded:" << answer.error;
            } else {
                *m_lists.catalogue = answer.rows;
                // Every keystroke looks its text up: an index, not a pass over the catalogue.
                if (m_lists.barcodes)
                    *m_lists.barcodes = cart::barcodeIndex(*m_lists.catalogue);
                loadSales();
            }
            if (m_catalogueAgain || !m_catalogueNext.isEmpty())
                loadCatalogue();
            for (const auto& waiter : waiting)
                waiter(answer.ok());
            if (catalogueAnswered)
                catalogueAnswered(answer.ok());
        });
}

void CatalogueLoads::loadSales()
{
    // The sale-line list is the program's largest answer: while one load is on its way, a
    // further request waits for it and is made once.
    if (m_salesLoading) {
        m_salesAgain = true;
        return;
    }
    m_salesLoading = true;
    LocalServer::read(QStringLiteral("venteh.php"), m_owner, [this](const ReadResult& answer) {
        m_salesLoading = false;
        if (answer.ok()) {
            *m_lists.sales = answer.rows;
            if (m_lists.sold) {
                const auto counted = [this](const QList<ServerRow>& rows) {
                    return rows.constData() == m_counted.constData() &&
                           rows.size() == m_counted.size();
                };
                // A list answered "not modified" is the very list counted: its counts stand.
                // Lines appended to it: only they are counted.
                if (!answer.extends.isEmpty() && counted(answer.extends)) {
                    const QHash<QString, qsizetype> added =
                        cart::soldCounts(answer.rows.sliced(answer.extends.size()));
                    for (auto it = added.cbegin(); it != added.cend(); ++it)
                        m_countedSold[it.key()] += it.value();
                } else if (!counted(answer.rows)) {
                    m_countedSold = cart::soldCounts(answer.rows);
                }
                m_counted = answer.rows;
                *m_lists.sold = m_countedSold;
            }
        } else {
            qCWarning(lcLoads).noquote() << "venteh.php not loaded:" << answer.error;
        }
        if (std::exchange(m_salesAgain, false)) {
            loadSales();
            return;
        }
        if (salesAnswered)
            salesAnswered(answer.ok());
    });
}

} // namespace shop
