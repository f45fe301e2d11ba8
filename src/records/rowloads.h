#pragma once

#include "records/serverrow.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace shop {

// A screen's plain load: the rows of `script` replace `*list`, a list of `owner`; a load that
// fails says so on the console and leaves the list as it was.
void loadRows(const QString& script, QObject* owner, QList<ServerRow>* list);

// The catalogue (vessale.php) and every sale line (venteh.php) of a screen that sells from the
// catalogue: both counters and the repair intake. The lists stay the screen's own; the loads
// fill them, with the barcode index and the last-piece counts that a scan reads. The sale lines
// are asked for again each time the catalogue is in, since the alert and last-piece rules read
// both. One load of each list is on its way at a time: whoever asks meanwhile gets the next
// one, made once when the current one has answered, so the latest state still arrives. A load
// that fails says so on the console and leaves the lists as they were.
class CatalogueLoads
{
public:
    struct Lists {
        QList<ServerRow>* catalogue = nullptr;
        QHash<QString, qsizetype>* barcodes = nullptr; // the first catalogue row of each barcode
        QList<ServerRow>* sales = nullptr;
        QHash<QString, qsizetype>* sold = nullptr; // sale lines counted by barcode
    };

    // The answers are tied to `owner`, which holds the lists and these loads.
    CatalogueLoads(QObject* owner, Lists lists);

    // After each catalogue answer, once the sale lines it asks for are on their way.
    std::function<void(bool ok)> catalogueAnswered;
    // After the last answer of the sale-line loads asked for meanwhile.
    std::function<void(bool ok)> salesAnswered;

    // `then` runs with the answer of the next catalogue load.
    void loadCatalogue(std::function<void(bool ok)> then = {});
    void loadSales();

    // The catalogue's name of the product of barcode `code`; nothing when it has none.
    std::optional<QString> productOf(const QString& code) const;

private:
    QObject* m_owner;
    Lists m_lists;
    bool m_catalogueLoading = false;
    bool m_catalogueAgain = false;
    QList<std::function<void(bool)>> m_catalogueNext; // waiting for the next catalogue
    bool m_salesLoading = false;
    bool m_salesAgain = false;
    // The last sale lines answered and their counts by barcode, whatever the screen has done
    // with its lists since: an answer that appends to them adds the new lines' counts.
    QList<ServerRow> m_counted;
    QHash<QString, qsizetype> m_countedSold;
};

} // namespace shop
