/*
 * Turns server rows into cloud documents and adds them to a cloud collection through a bounded
 * queue. saleDocument and stockDocument are the usual mappings. An Uploader holds the rows and a
 * mapping, and pump() builds each document only when a slot frees, counting every row as added,
 * failed or skipped. Each CloudStore::add answer refills the queue by calling pump() again, so
 * progress and the final counts flow back through the progressed and finished signals. summary()
 * turns those counts into the end text.
 */
#include "admin/uploads.h"

#include "platform/cloudstore.h"
#include "records/casesearch.h"
#include "records/numbers.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcUploads, "shop.uploads")

namespace shop::uploads {

using namespace Qt::StringLiterals;

namespace {

// A value as text; a key missing from the row reads "null", as the cloud copies always had it.
QString field(const ServerRow& row, QStringView key)
{
    return row.contains(key) ? row.value(key) : u"null"_s;
}

// An empty phone or shop name is sent as "null", the same text field() gives a missing key.
QString orNull(const QString& text)
{
    return text.isEmpty() ? u"null"_s : text;
}

} // namespace

std::optional<CloudDocument> saleDocument(const ServerRow& line, const QString& phone)
{
    const QString unm = field(line, u"unm");
    // The row's unm text travels as it is; it only has to parse as a whole number, otherwise no
    // document is made and the Uploader counts the line as skipped.
    if (!parseWhole(unm).ok())
        return std::nullopt;
    CloudDocument doc;
    doc.addString(u"id"_s, field(line, u"id"))
        .addString(u"nomproduit"_s, field(line, u"nomproduit"))
        .addString(u"prixg"_s, field(line, u"prixg"))
        .addString(u"prixt"_s, field(line, u"prixt"))
        .addString(u"priixbini"_s, field(line, u"prixbene"))
        .addString(u"codebar"_s, field(line, u"codebar"))
        .addString(u"date"_s, field(line, u"date"))
        .addString(u"yearr"_s, field(line, u"yearr"))
        .addString(u"mois"_s, field(line, u"mois"))
        .addString(u"telephone"_s, orNull(phone))
        .addString(u"unm"_s, unm);
    return doc;
}

CloudDocument stockDocument(const ServerRow& lot, const QString& phone, const QString& shop)
{
    CloudDocument doc;
    doc.addString(u"id"_s, field(lot, u"id"))
        .addString(u"nomproduit"_s, field(lot, u"nomproduit"))
        .addString(u"prixg"_s, field(lot, u"prixg"))
        .addString(u"prixt"_s, field(lot, u"prixt"))
        .addString(u"priixbini"_s, field(lot, u"priixbini"))
        .addString(u"codebar"_s, field(lot, u"codebar"))
        .addString(u"stock"_s, field(lot, u"stock"))
        .addString(u"time"_s, field(lot, u"time"))
        .addString(u"date"_s, field(lot, u"time"))
        .addString(u"yearr"_s, field(lot, u"anne"))
        .addString(u"mois"_s, field(lot, u"mois"))
        .addString(u"telephone"_s, orNull(phone))
        .addString(u"user"_s, orNull(shop))
        .addString(u"qt"_s, field(lot, u"stock"))
        .addString(u"etat"_s, field(lot, u"etat"))
        .addStringList(u"caseSearch"_s, caseSearch(lot.value(u"nomproduit")));
    return doc;
}

Uploader::Uploader(const QString& collection, QList<ServerRow> rows, Mapping mapping,
                   QObject* parent)
    : QObject(parent), m_collection(collection), m_rows(std::move(rows)),
      m_mapping(std::move(mapping))
{
}

void Uploader::start()
{
    if (m_running)
        return;
    m_running = true;
    m_next = 0;
    m_counts = {};
    // Pumping waits for the event loop, so even an empty row list reports finished only after
    // start() has returned.
    QTimer::singleShot(0, this, &Uploader::pump);
}

void Uploader::pump()
{
    // Fills free slots up to kInFlight; a skipped row takes no slot, so the loop goes straight on
    // to the next row. With 20 rows, the first call starts 8 additions and each answer starts one
    // more.
    while (m_inFlight < kInFlight && m_next < m_rows.size()) {
        const std::optional<CloudDocument> doc = m_mapping(m_rows.at(m_next++));
        if (!doc) {
            ++m_counts.skipped;
            emit progressed(m_counts.settled(), m_rows.size());
            continue;
        }
        ++m_inFlight;
        m_peak = qMax(m_peak, m_inFlight);
        CloudStore::add(m_collection, *doc, this, [this](const Result<QString>& created) {
            --m_inFlight;
            if (created.ok())
                ++m_counts.added;
            else
                ++m_counts.failed; // the store wrote the reason to the console
            emit progressed(m_counts.settled(), m_rows.size());
            // Refills the slot just freed; once nothing is left to start and this was the last
            // answer, the check below ends the run.
            pump();
        });
    }
    // m_running makes finished come once per start(); with no rows the first pump ends the run at
    // once with all counts zero.
    if (m_inFlight == 0 && m_next >= m_rows.size() && m_running) {
        m_running = false;
        qCInfo(lcUploads).noquote() << m_collection << "added" << m_counts.added << "failed"
                                    << m_counts.failed << "skipped" << m_counts.skipped;
        emit finished(m_counts);
    }
}

QString summary(const Counts& counts, bool french)
{
    QString text = french ? u"%1 lignes : %2 ajoutés, %3 échoués"_s.arg(counts.settled())
                                .arg(counts.added)
                                .arg(counts.failed)
                          : u"%1 سطر: تمت إضافة %2، فشل %3"_s.arg(counts.settled())
                                .arg(counts.added)
                                .arg(counts.failed);
    if (counts.skipped > 0)
        text +=
            french ? u", %1 ignorés"_s.arg(counts.skipped) : u"، تم تجاهل %1"_s.arg(counts.skipped);
    return text;
}

} // namespace shop::uploads
