#pragma once

#include "records/clouddocument.h"
#include "records/serverrow.h"
#include "records/takeback.h"

#include <functional>
#include <optional>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

namespace shop {

// The home's today's sales: the cloud copies of this shop's lines sold today and the local
// server's lines of the day (`vent.php`), the search over the local ones, and the line return
// from either list. The panel shows it; loads and returns change it and say so through
// changed().
class TodaySales : public QObject
{
    Q_OBJECT
public:
    // The five keys the search offers.
    static const QStringList& searchKeys();

    TodaySales(const QString& shopPhone, QObject* parent = nullptr);

    const QList<CloudRecord>& cloud() const { return m_cloud; }
    bool cloudAnswered() const { return m_cloudAnswered; }
    const QList<ServerRow>& venteau() const { return m_venteau; }
    const QList<ServerRow>& fil() const { return m_fil; }
    QString searchKey() const { return m_key; }

    // Starts both loads (at each home refresh and when the panel opens). Each runs one at a
    // time; a load asked while one is on its way runs once more after it.
    void refresh();
    void getGroceries();
    void getdata();
    // The credit rows (crid1.php), which say what each line sold on credit still owes.
    void getCredits();

    // The panel opens: the key is "nomproduit" again and the list shows the whole day.
    void reset();
    // Choosing another key only records it; the list follows at the next change of the text.
    void setSearchKey(const QString& key);
    // The search, at every change of the text.
    void search(const QString& text);

    // Why a local line cannot be taken back. The server marks a returned line with its own
    // price: a line priced 0, such as a credit payment recorded by the credit screen, would
    // stay a sale and give nothing back, so it is not sent. A payment on a credit row that
    // its line's return closed went back to the client with that return.
    enum class Refusal { None, Payment, NoPrice, PaymentOfClosedCredit };
    static Refusal refusal(const ServerRow& row);
    // A line's part left on credit at its sale, whole DA: its price × quantity less what was
    // paid at the counter for a line sold on credit (the stored `cridi` says it only for a
    // line sold with nothing paid, and then for one piece), its `cridi` otherwise.
    static QString creditPart(const ServerRow& row);
    // What the line's client owes on it now, whole DA: what its credit row still owes after
    // every payment made since the sale (price less paid), or creditPart() while no credit row
    // names the line.
    QString owedNow(const ServerRow& row) const;

    // The line return of a local line (its `idd`): the line leaves both lists once the post
    // has succeeded. A line already on its way back is not sent again; a line that cannot be
    // taken back stays, and returnRefused() says why. A line sold on credit closes its
    // client's credit row; what she paid on that row after the sale goes back on a return line.
    void returnLocal(const ServerRow& row);
    // The line return of a cloud copy (its `unm`); the copy is deleted only once the post has
    // succeeded, and the list is asked again. The local line of the day with that `unm`, when
    // it was sold on credit, lowers its client's credit row.
    void returnCloud(const CloudRecord& document);
    bool isReturning(const QString& id) const { return m_returning.contains(id); }

signals:
    void changed();
    // The credit rows were read again: what each line owes now may have changed.
    void creditsChanged();
    // A return post was refused (the step that was): nothing left the lists, nothing was
    // deleted.
    void returnFailed(sale::TakeBack::Fault fault);
    // A return's step had no answer: it is being checked, and taken up again by itself.
    void returnBeingChecked();
    // That check gave up with no answer: the line stays, and taking it back again checks it
    // under the same keys, never storing it twice.
    void returnUnchecked();
    // A line was taken back, `handBack` given back to its client.
    void takenBack(const ServerRow& line, qint64 handBack);
    // A line that cannot be taken back was asked for: nothing was sent.
    void returnRefused(TodaySales::Refusal why);

private:
    struct Load {
        bool running = false;
        bool again = false;
    };
    // Runs start once now, or once more after the load on its way.
    static bool begin(Load& load);
    void deleteitems(const QString& id);
    // Takes back `line` (when known) by marking `marked` (its idd, or its unm) returned;
    // a line sold on credit closes its credit row. `done` says whether the mark was stored.
    void takeBack(const std::optional<ServerRow>& line, const QString& marked,
                  std::function<void(const sale::TakeBack&)> done);
    void returnChecked(const ServerRow& row, const QString& idd, int tries);

    QString m_shopPhone;
    QList<CloudRecord> m_cloud;
    bool m_cloudAnswered = false;
    QList<ServerRow> m_venteau;
    QList<ServerRow> m_credits;
    QList<ServerRow> m_fil;
    QString m_key;
    QString m_text; // the search typed since the panel opened
    QSet<QString> m_returning;
    sale::TakeBackKeys m_returnKeys; // the write keys of the returns under way
    Load m_cloudLoad;
    Load m_localLoad;
    Load m_creditLoad;
};

} // namespace shop
