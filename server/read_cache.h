#pragma once

#include "http_types.h"
#include "list_history.h"

#include <QAtomicInteger>
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace shop::server {

class Database;
struct Context;

// A table's counters, moved by the database's own triggers (see schema.cpp), and whether it
// holds no row. Any writer moves the counters, except one statement: MySQL's TRUNCATE empties a
// table without firing a trigger. An empty table is told apart by `empty`, so that what was
// kept or tagged of its rows is not taken as unchanged. What a TRUNCATE leaves unseen: rows
// inserted right after it with keys given by hand above every kept one, before any read.
struct TableVersion {
    qint64 inserts = 0;
    qint64 changes = 0; // updates and deletes
    bool empty = false;
    friend bool operator==(const TableVersion&, const TableVersion&) = default;
};

// The database's identity and every table's counters, read inside the read's transaction so
// that they describe exactly the rows the read sees.
class ReadState
{
public:
    static ReadState load(const Database& db);

    const QString& databaseId() const { return m_databaseId; }
    std::optional<TableVersion> version(const QString& table) const;
    // The ETag of an answer built from `tables` (and `scope`, the clock's day, for reads that
    // select by date) by the server serving `serving` (KeptAnswers::serving()); empty when the
    // database lacks an identity or a counter, so that such an answer is never taken as
    // unchanged.
    QByteArray etag(const QStringList& tables, const QString& scope,
                    const QByteArray& serving) const;

private:
    QString m_databaseId;
    QHash<QString, TableVersion> m_versions;
};

// Whether an If-None-Match header names `etag` (a list of tags, weak or strong, or "*").
bool etagMatches(const QByteArray& ifNoneMatch, const QByteArray& etag);

// The instance manipulation (RFC 3229 delta encoding) of a kept list: the rows appended since
// the answer whose tag the client names. A client that takes it says so with `A-IM`; the
// answer is then "226 IM Used" with `IM` naming it and `Delta-Base` the tag it extends.
inline constexpr QByteArrayView kAppendedRows = "appended-rows";
// Whether an A-IM header accepts kAppendedRows.
bool acceptsAppendedRows(const QByteArray& aIm);
// The instance manipulation that also tells rows changed in place and rows gone since the
// answer the client names: the body holds every row written anew or added since (each as it is
// now, in key order), `Row-Key` names the key column and `Rows-Gone` the keys of the rows taken
// out (decimal keys and ranges "a-b", comma-separated). The client puts each row of the body in
// the place of the kept row of the same key, or in key order among them, and drops the gone.
inline constexpr QByteArrayView kRowChanges = "row-changes";
bool acceptsRowChanges(const QByteArray& aIm);

// Rows of a kept list written anew or taken out since an answer given, encoded once for every
// client whose answer they are the change of (tills holding one tag, or tags apart only by rows
// appended since). They stay right while rows are only appended above them.
struct ChangedRows {
    QList<qint64> keys; // the rows asked for, ascending
    QByteArray rows;    // those the list holds now, as it writes them, comma-separated
    QList<qint64> gone; // the others
};

// A whole-list answer kept between reads with the table counters it was built from.
struct KeptAnswer {
    QByteArray body;
    QString databaseId;
    TableVersion own;   // the table the rows come from
    TableVersion other; // a second table the rows depend on, if any
    qint64 rows = 0;
    // The greatest row key `body` was written up to: no row above it was in the list then
    // (a row taken out since may have had it).
    qint64 lastKey = 0;
    QString scope;                     // the day, month or year the rows were selected for, if any
    std::shared_ptr<const void> extra; // what the rows were derived with from `other`
    // The answers given from this list and what changed since each.
    ListHistory history;
    // Rows changed since answers given, as encoded for the clients that held them; forgotten
    // when a row is written anew or the body rebuilt.
    QList<std::shared_ptr<const ChangedRows>> changed;
};

class KeptAnswers;

// Thrown by KeptAnswers::take() on a thread that must not wait (see waitsForLists()) when
// another read has the answer out, or when earlier reads are in line for it. The read is
// dropped unanswered, to be run again when its turn comes (see whenTurn()): its thread is
// free meanwhile for reads that need nothing being built. Deliberately no std::exception, so
// that no handler of errors takes it for one.
struct ListBeingBuilt {
    KeptAnswers* answers;
    QString name;
    qint64 ticket; // the read's place in the line for `name`
};

// Kept answers by name. Safe to use from several threads: a read takes its answer out (no
// other read sees it meanwhile, and appending to it copies nothing) and puts the new one back.
//
// Reads that must not wait line up for an answer that is out, in their order of arrival (the
// ticket their thread carries, see setTicket()): when it is back, the first in line has its
// turn, and no read that came later takes it before. Without the line, reads that keep
// arriving could take the answer again and again ahead of one that was put aside.
class KeptAnswers
{
public:
    KeptAnswers();

    // Waits while another read has the answer out: it is being brought up to date or built,
    // and waiting for it is quicker than building it a second time beside it. On a thread that
    // must not wait, throws ListBeingBuilt instead, with the read put in line. Every take() is
    // followed by keep() or giveBack().
    std::optional<KeptAnswer> take(const QString& name);
    void keep(const QString& name, KeptAnswer answer);
    // Ends a take() with nothing to keep (the answer could not be built).
    void giveBack(const QString& name);
    // Runs `then` once it is the turn of the read in line with `ticket` (from ListBeingBuilt):
    // at once (on the calling thread) if it is, otherwise on the thread that hands the turn on.
    void whenTurn(const QString& name, qint64 ticket, std::function<void()> then);
    // The read with `ticket` leaves the line for `name`, or gives up its turn (its client has
    // gone, or it ended without taking the answer): the next in line has it.
    void leaveLine(const QString& name, qint64 ticket);

    // Forgets every kept answer (the database was replaced); none may be out. Renews serving().
    void clear();

    // What the tags of this server are built from beside the database's identity and counters:
    // random, made at start and renewed by clear(). The file in place may be an older copy
    // put back (by hand while the server was stopped, or imported): its counters then count
    // again through numbers that named other rows, and only this tells the tags apart.
    QByteArray serving() const;

    // Whether take() on the calling thread waits (the default) or throws ListBeingBuilt.
    static void setWaitsForLists(bool waits);
    // The place of the read the calling thread runs now in the order reads arrived, for the
    // line; 0 when none (such a read goes behind every numbered one).
    static void setTicket(qint64 ticket);

    // How many answers were built from scratch so far (not appended to or patched): a seam
    // for tests.
    qint64 builds() const { return m_builds.loadRelaxed(); }
    void countBuild() { m_builds.fetchAndAddRelaxed(1); }
    // Runs `hook` as every take() starts (none when null), before any read takes; set while no
    // read runs: a seam for tests, standing for a read held up after its snapshot was taken.
    void setBeforeTake(std::function<void()> hook) { m_beforeTake = std::move(hook); }

private:
    void putBack(const QString& name, std::optional<KeptAnswer> answer);
    // Gives the turn for `name` (not out) to the first in line; returns what makes that read
    // run again, if it has asked to be run. Called with the mutex held.
    std::function<void()> handOn(const QString& name);

    mutable QMutex m_mutex;
    QWaitCondition m_back;
    QByteArray m_serving;
    QSet<QString> m_out;
    QHash<QString, KeptAnswer> m_answers;
    // Reads in line by answer name, by ticket, each with what runs it again (null until
    // whenTurn() gives it).
    QHash<QString, std::map<qint64, std::function<void()>>> m_lines;
    // The read whose turn it is to take an answer that is back.
    QHash<QString, qint64> m_turns;
    qint64 m_unnumbered = 0;
    QAtomicInteger<qint64> m_builds = 0;
    std::function<void()> m_beforeTake;
};

// A whole-table list served from a kept answer when it still holds: as kept when nothing
// changed, with the new rows appended when its table only received inserts, the rows written
// anew since patched in place, rebuilt otherwise. To a client that holds the tag of any answer
// still remembered (Context::heldTags), just what changed since, when that is smaller than the
// list: the rows appended, or with kRowChanges the rows changed and gone as well.
struct KeptList {
    QString name;  // name of the kept answer; reads with the same rows share it
    QString table; // where the rows come from; its integer key is the first column
    // Writes the rows whose key is above `after` (every row for 0), each after a comma unless
    // `first`; returns how many and the last key. `extra` is what refresh() derived.
    std::function<std::pair<qint64, qint64>(QByteArray& out, qint64 after, bool first,
                                            const std::shared_ptr<const void>& extra)>
        write;
    // For rows that also depend on `dependsOn`: checks that the kept rows still hold after a
    // change there, and brings `kept.extra` up to date. Null when the rows read one table.
    QString dependsOn;
    std::function<bool(Context&, KeptAnswer& kept, bool fresh)> refresh;
    // For rows selected by date: the day, month or year they are selected for. A kept answer
    // for another one is rebuilt.
    QString scope;
    // Writes the rows of `keys` (ascending) that the list holds now (they exist and are
    // selected) as `write` writes them, in key order, each after a comma unless it is the first.
    // With it, rows updated or deleted since an answer was kept are patched in that answer;
    // without it, any such change rebuilds it.
    std::function<void(QByteArray& out, const QList<qint64>& keys,
                       const std::shared_ptr<const void>& extra)>
        writeKeys;
};
QByteArray serveKeptList(Context& c, const KeptList& list);

} // namespace shop::server
