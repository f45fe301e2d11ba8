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
            for (const auto& then : waiting)
                then(answer.ok());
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
            // A list answered "not modified" is the very list held: its counts stand.
            QList<ServerRow>& sales = *m_lists.sales;
            const bool same = answer.rows.constData() == sales.constData() &&
                              answer.rows.size() == sales.size();
            sales = answer.rows;
            if (!same && m_lists.sold)
                *m_lists.sold = cart::soldCounts(sales);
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
