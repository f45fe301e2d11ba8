#pragma once

#include "records/clouddocument.h"
#include "records/serverrow.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace shop::uploads {

// A sale line as a document of the cloud collection `vente`: 11 text fields, the shop phone
// among them. The line's stored `unm` travels unchanged; a line whose `unm` is not a whole
// number is skipped (none).
std::optional<CloudDocument> saleDocument(const ServerRow& line, const QString& phone);
// A lot as a document of `stock`: 15 text fields and `caseSearch`, the prefixes of its name.
CloudDocument stockDocument(const ServerRow& lot, const QString& phone, const QString& shop);

struct Counts {
    int added = 0;
    int failed = 0;
    int skipped = 0;
    // Every line counted once: when the upload ends, the number of lines it was given.
    int settled() const { return added + failed + skipped; }
};

// Adds one document per row to a cloud collection, at most kInFlight at a time from a queue:
// half a million additions at once would exhaust memory and sockets. Documents are made as
// their turn comes, so memory stays flat beyond the rows themselves. finished() comes once
// every addition has settled.
class Uploader : public QObject
{
    Q_OBJECT
public:
    using Mapping = std::function<std::optional<CloudDocument>(const ServerRow&)>;
    static constexpr int kInFlight = 8;

    Uploader(const QString& collection, QList<ServerRow> rows, Mapping mapping,
             QObject* parent = nullptr);

    void start();
    bool running() const { return m_running; }
    int peakInFlight() const { return m_peak; }
    qsizetype total() const { return m_rows.size(); }

signals:
    // Lines added, failed or skipped so far, of the total.
    void progressed(qsizetype settled, qsizetype total);
    void finished(const shop::uploads::Counts& counts);

private:
    void pump();

    QString m_collection;
    QList<ServerRow> m_rows;
    Mapping m_mapping;
    qsizetype m_next = 0;
    int m_inFlight = 0;
    int m_peak = 0;
    bool m_running = false;
    Counts m_counts;
};

// "11 lignes : 7 ajoutés, 3 échoués" and the skipped count when there is one.
QString summary(const Counts& counts, bool french);

} // namespace shop::uploads

Q_DECLARE_METATYPE(shop::uploads::Counts)
