#include "read_cache.h"

#include "database.h"
#include "database/schema_tables.h"
#include "endpoints.h"
#include "json_rows.h"

#include <QMutexLocker>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace shop::server {

ReadState ReadState::load(const Database& db)
{
    ReadState state;
    QSqlQuery id = db.exec(u"SELECT `id` FROM `database_identity` WHERE `slot` = 1"_s);
    if (id.next())
        state.m_databaseId = id.value(0).toString();
    // Whether each table holds a row: one look at the first key of each.
    static const QString versions = []() -> QString {
        QString cases;
        for (const Table& t : tablesV1())
            cases += u" WHEN '%1' THEN NOT EXISTS (SELECT 1 FROM `%1`)"_s.arg(t.name);
        return u"SELECT v.`name`, i.`inserts`, v.`changes`, CASE v.`name`"_s + cases +
               u" ELSE 0 END FROM `table_versions` v JOIN `table_inserts` i ON i.`name` = "
               "v.`name`"_s;
    }();
    QSqlQuery q = db.exec(versions);
    while (q.next())
        state.m_versions.insert(
            q.value(0).toString(),
            {q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toBool()});
    return state;
}

std::optional<TableVersion> ReadState::version(const QString& table) const
{
    const auto it = m_versions.constFind(table);
    if (it == m_versions.cend())
        return std::nullopt;
    return *it;
}

QByteArray ReadState::etag(const QStringList& tables, const QString& scope,
                           const QByteArray& serving) const
{
    if (m_databaseId.isEmpty() || tables.isEmpty() || serving.isEmpty())
        return {};
    QByteArray tag = '"' + m_databaseId.toLatin1() + '-' + serving;
    for (const QString& table : tables) {
        const auto v = version(table);
        if (!v)
            return {};
        tag += '-' + QByteArray::number(v->inserts) + '.' + QByteArray::number(v->changes);
        if (v->empty)
            tag += ".e";
    }
    return tag + '-' + scope.toLatin1() + '"';
}

namespace {

// The tags an If-None-Match header names, a weak one by its opaque part (our tags are strong).
QList<QByteArray> heldTags(const QByteArray& ifNoneMatch)
{
    QList<QByteArray> tags = ifNoneMatch.split(',');
    for (QByteArray& tag : tags) {
        tag = tag.trimmed();
        if (tag.startsWith("W/"))
            tag = tag.mid(2);
    }
    return tags;
}

} // namespace

bool etagMatches(const QByteArray& ifNoneMatch, const QByteArray& etag)
{
    if (etag.isEmpty())
        return false;
    for (const QByteArray& tag : heldTags(ifNoneMatch)) {
        if (tag == "*" || tag == etag)
            return true;
    }
    return false;
}

namespace {
bool acceptsIm(const QByteArray& aIm, QByteArrayView im)
{
    for (const QByteArray& item : aIm.split(',')) {
        const QByteArray name = item.split(';').first().trimmed();
        if (name.compare(im.toByteArray(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
} // namespace

bool acceptsAppendedRows(const QByteArray& aIm)
{
    return acceptsIm(aIm, kAppendedRows);
}

bool acceptsRowChanges(const QByteArray& aIm)
{
    return acceptsIm(aIm, kRowChanges);
}

namespace {
thread_local bool t_waitsForLists = true;
thread_local qint64 t_ticket = 0;
// Tickets of reads that carry none, behind every numbered one, in their own order.
constexpr qint64 kUnnumbered = qint64(1) << 62;
} // namespace

void KeptAnswers::setWaitsForLists(bool waits)
{
    t_waitsForLists = waits;
}

void KeptAnswers::setTicket(qint64 ticket)
{
    t_ticket = ticket;
}

std::optional<KeptAnswer> KeptAnswers::take(const QString& name)
{
    if (m_beforeTake)
        m_beforeTake();
    QMutexLocker lock(&m_mutex);
    if (t_waitsForLists) {
        // A thread that waits is never a read in line (the writes' thread, a read ahead).
        while (m_out.contains(name))
            m_back.wait(&m_mutex);
    } else {
        const qint64 ticket = t_ticket != 0 ? t_ticket : kUnnumbered + ++m_unnumbered;
        const qint64 turn = m_turns.value(name, 0);
        if (turn == ticket)
            m_turns.remove(name); // taken now, or back in line below
        if (m_out.contains(name) || (turn != 0 && turn != ticket)) {
            m_lines[name].try_emplace(ticket);
            throw ListBeingBuilt{this, name, ticket};
        }
    }
    m_out.insert(name);
    const auto it = m_answers.find(name);
    if (it == m_answers.end())
        return std::nullopt;
    KeptAnswer answer = std::move(*it);
    m_answers.erase(it);
    return answer;
}

namespace {
QByteArray newServing()
{
    return QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}
} // namespace

KeptAnswers::KeptAnswers() : m_serving(newServing()) {}

void KeptAnswers::clear()
{
    QMutexLocker lock(&m_mutex);
    m_answers.clear();
    m_serving = newServing();
}

QByteArray KeptAnswers::serving() const
{
    QMutexLocker lock(&m_mutex);
    return m_serving;
}

void KeptAnswers::keep(const QString& name, KeptAnswer answer)
{
    putBack(name, std::move(answer));
}

void KeptAnswers::giveBack(const QString& name)
{
    putBack(name, std::nullopt);
}

void KeptAnswers::putBack(const QString& name, std::optional<KeptAnswer> answer)
{
    std::function<void()> next;
    {
        QMutexLocker lock(&m_mutex);
        if (answer)
            m_answers.insert(name, std::move(*answer));
        m_out.remove(name);
        next = handOn(name);
        m_back.wakeAll();
    }
    if (next)
        next();
}

std::function<void()> KeptAnswers::handOn(const QString& name)
{
    const auto line = m_lines.find(name);
    if (line == m_lines.end())
        return {};
    qint64 turn = m_turns.value(name, 0);
    if (turn == 0) {
        turn = line->begin()->first;
        m_turns.insert(name, turn);
    }
    const auto first = line->find(turn);
    // Not in line: it is on its way already. No way to run it yet: whenTurn() runs it.
    if (first == line->end() || !first->second)
        return {};
    std::function<void()> then = std::move(first->second);
    line->erase(first);
    if (line->empty())
        m_lines.erase(line);
    return then;
}

void KeptAnswers::whenTurn(const QString& name, qint64 ticket, std::function<void()> then)
{
    {
        QMutexLocker lock(&m_mutex);
        auto& line = m_lines[name];
        if (m_out.contains(name) || m_turns.value(name, 0) != ticket) {
            line[ticket] = std::move(then);
            return;
        }
        line.erase(ticket);
        if (line.empty())
            m_lines.remove(name);
    }
    then();
}

void KeptAnswers::leaveLine(const QString& name, qint64 ticket)
{
    std::function<void()> next;
    {
        QMutexLocker lock(&m_mutex);
        if (const auto line = m_lines.find(name); line != m_lines.end()) {
            line->erase(ticket);
            if (line->empty())
                m_lines.erase(line);
        }
        if (m_turns.value(name, 0) == ticket) {
            m_turns.remove(name);
            if (!m_out.contains(name))
                next = handOn(name);
        }
    }
    if (next)
        next();
}

namespace {

// Every row from scratch.
void build(Context& c, const KeptList& list, KeptAnswer& k)
{
    if (list.refresh)
        list.refresh(c, k, true);
    k.body.clear();
    k.body.reserve(kWholeListReserve);
    k.body += '[';
    const auto [rows, last] = list.write(k.body, 0, true, k.extra);
    k.body += ']';
    k.rows = rows;
    k.lastKey = last;
}

// Rows changed since an answer was kept that are always patched rather than rebuilt, however
// short the list.
constexpr qint64 kMostPatched = 2000;

// The keys of the rows of `table` updated or deleted between its change counts `from` and `to`,
// in order, each once; none when more than `most` changes were made or the change log no
// longer reaches back that far.
std::optional<QList<qint64>> changedKeys(const Database& db, const QString& table, qint64 from,
                                         qint64 to, qint64 most)
{
    if (to - from > most)
        return std::nullopt;
    QSqlQuery q = db.select(u"SELECT `old_key`, `new_key` FROM `row_changes` WHERE `name` = ? "
                            "AND `change_no` > ? AND `change_no` <= ?"_s,
                            {table, from, to});
    QList<qint64> keys;
    qint64 logged = 0;
    while (q.next()) {
        ++logged;
        keys << q.value(0).toLongLong() << q.value(1).toLongLong();
    }
    if (logged != to - from)
        return std::nullopt;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// The rows of a kept answer: a JSON array of objects in key order, each opening with its key,
// `{"<key column>":"<digits>"`. Every quote inside a value is escaped, so that opening is
// found only where a row starts.
class KeptRows
{
public:
    KeptRows(const QByteArray& body, QByteArray marker) : m_body(body), m_marker(std::move(marker))
    {
    }

    // The opening of the first row of a JSON array of rows, or of one row alone.
    static QByteArray markerOf(QByteArrayView rows)
    {
        const qsizetype open = rows.indexOf('{');
        const qsizetype colon = open < 0 ? -1 : rows.indexOf("\":\"", open);
        return colon < 0 ? QByteArray() : rows.sliced(open, colon + 3 - open).toByteArray();
    }

    // Where the closing bracket is.
    qsizetype end() const { return m_body.size() - 1; }
    // The first row starting at or after `from`, or end().
    qsizetype rowFrom(qsizetype from) const
    {
        const qsizetype at = m_body.indexOf(m_marker, from);
        return at < 0 || at > end() ? end() : at;
    }
    // The end of the row starting at `row`: the comma after it, or end().
    qsizetype rowEnd(qsizetype row) const
    {
        const qsizetype next = rowFrom(row + 1);
        return next == end() ? end() : next - 1;
    }
    qint64 keyAt(qsizetype row) const
    {
        qint64 key = 0;
        for (qsizetype i = row + m_marker.size(); i < end() && m_body[i] >= '0' && m_body[i] <= '9';
             ++i)
            key = key * 10 + (m_body[i] - '0');
        return key;
    }
    // The first row whose key is `key` or above, or end(), by halving the body from `from`
    // (a row start, or 1), after a look at the few rows there: keys asked in order, often of
    // rows side by side, are found without halving.
    qsizetype rowAtOrAbove(qint64 key, qsizetype from = 1) const
    {
        qsizetype row = rowFrom(from);
        for (int step = 0; step < 4 && row != end(); ++step) {
            if (keyAt(row) >= key)
                return row;
            row = rowFrom(row + 1);
        }
        if (row == end())
            return row;
        qsizetype lo = row, hi = end();
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            const qsizetype at = rowFrom(mid);
            if (at == end() || keyAt(at) >= key)
                hi = mid;
            else
                lo = mid + 1;
        }
        return rowFrom(lo);
    }

private:
    const QByteArray& m_body;
    QByteArray m_marker;
};

// Makes `body` the JSON array of `pieces` (runs of rows, each a view into `body` itself or into
// other text) joined by commas. In place when no answer under way shares the body: a list of
// hundreds of megabytes copied into fresh memory takes a page fault every few KiB, seconds on a
// busy machine, where moving its runs within the memory it holds takes milliseconds.
void writePieces(QByteArray& body, const QList<QByteArrayView>& pieces)
{
    qsizetype size = 2 + std::max<qsizetype>(0, pieces.size() - 1);
    for (const QByteArrayView& piece : pieces)
        size += piece.size();
    if (!body.isDetached()) {
        QByteArray out;
        out.reserve(size);
        out += '[';
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                out += ',';
            out += pieces[i];
        }
        out += ']';
        body = std::move(out);
        return;
    }
    // Where each piece goes, and where it is now when it is a run of the body's own rows
    // (`from` -1 otherwise).
    struct Place {
        qsizetype to, from;
    };
    const char* const old = body.constData();
    const qsizetype oldSize = body.size();
    QList<Place> places;
    places.reserve(pieces.size());
    qsizetype at = 1;
    for (const QByteArrayView& piece : pieces) {
        if (!places.isEmpty())
            ++at; // the comma before it
        const bool own = piece.data() >= old && piece.data() < old + oldSize;
        places.append({at, own ? qsizetype(piece.data() - old) : -1});
        at += piece.size();
    }
    if (size > oldSize)
        body.resize(size);
    char* const data = body.data();
    // The runs moving towards the start in order, then those moving towards the end in
    // reverse order: as their places keep their order, none overwrites a run still to move.
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (places[i].from >= 0 && places[i].to < places[i].from)
            std::memmove(data + places[i].to, data + places[i].from, size_t(pieces[i].size()));
    for (qsizetype i = pieces.size() - 1; i >= 0; --i)
        if (places[i].from >= 0 && places[i].to > places[i].from)
            std::memmove(data + places[i].to, data + places[i].from, size_t(pieces[i].size()));
    // Then the new rows, the commas and the brackets, where no run goes.
    data[0] = '[';
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            data[places[i].to - 1] = ',';
        if (places[i].from < 0)
            std::memcpy(data + places[i].to, pieces[i].data(), size_t(pieces[i].size()));
    }
    data[size - 1] = ']';
    body.truncate(size);
}

// Brings the rows of `keys` (in order) in a kept answer up to date: each one written anew,
// taken out when the list no longer holds it, put in its place when it newly does, after the
// last kept row too. False when a row's text cannot be placed (a rebuild is needed).
bool patchRows(const KeptList& list, KeptAnswer& k, const QList<qint64>& keys)
{
    struct Edit {
        qsizetype from, to; // the kept row's text, or an empty place where a row goes
        QByteArrayView row; // its new text, empty when the row goes
    };
    // The rows of the keys the list holds now, read together: a restock rewrites thousands.
    QByteArray fresh = "[";
    list.writeKeys(fresh, keys, k.extra);
    fresh += ']';
    QByteArray marker = KeptRows::markerOf(k.body);
    if (marker.isEmpty())
        marker = KeptRows::markerOf(fresh);
    if (marker.isEmpty())
        return true; // nothing kept and nothing to add
    const KeptRows now(fresh, marker);
    const KeptRows rows(k.body, marker);
    QList<Edit> edits;
    qsizetype next = now.rowFrom(1);
    qsizetype from = 1;
    for (const qint64 key : keys) {
        if (next != now.end() && now.keyAt(next) < key)
            return false; // a row that was not asked for, or out of key order
        const bool listed = next != now.end() && now.keyAt(next) == key;
        QByteArrayView row;
        if (listed) {
            const qsizetype end = now.rowEnd(next);
            row = QByteArrayView(fresh).sliced(next, end - next);
            next = end == now.end() ? end : end + 1;
        }
        const qsizetype at = rows.rowAtOrAbove(key, from);
        from = at;
        const bool kept = at != rows.end() && rows.keyAt(at) == key;
        if (!kept && !listed)
            continue;
        if (!edits.isEmpty() && at < edits.last().to)
            return false; // the kept rows are not in key order
        edits.append({at, kept ? rows.rowEnd(at) : at, row});
        k.rows += int(listed) - int(kept);
        if (listed)
            k.lastKey = std::max(k.lastKey, key);
    }
    if (next != now.end())
        return false;
    if (edits.isEmpty())
        return true;
    // One row written anew in its place; otherwise the answer is written again from its pieces:
    // the runs of kept rows between the edits and the new rows, joined by commas.
    if (edits.size() == 1 && edits.first().to > edits.first().from &&
        !edits.first().row.isEmpty()) {
        const Edit& e = edits.first();
        k.body.replace(e.from, e.to - e.from, e.row);
        return true;
    }
    const auto trimmed = [](QByteArrayView run) {
        if (run.startsWith(','))
            run = run.sliced(1);
        if (run.endsWith(','))
            run.chop(1);
        return run;
    };
    QList<QByteArrayView> pieces;
    const auto add = [&](QByteArrayView piece) {
        if (!piece.isEmpty())
            pieces.append(piece);
    };
    qsizetype cursor = 1;
    for (const Edit& e : edits) {
        add(trimmed(QByteArrayView(k.body).sliced(cursor, e.from - cursor)));
        add(e.row);
        cursor = e.to;
    }
    add(trimmed(QByteArrayView(k.body).sliced(cursor, k.body.size() - 1 - cursor)));
    writePieces(k.body, pieces);
    return true;
}

// Brings a kept answer up to the current counters without rebuilding it: the new rows
// appended, the rows updated or deleted since patched in place. False when only a rebuild
// gives the right rows.
bool bringUpToDate(Context& c, const KeptList& list, KeptAnswer& k, const TableVersion& own,
                   const TableVersion& other, QList<qint64>& touched)
{
    // Emptied with no count moved: by a TRUNCATE, which says nothing of the rows it took.
    if (k.own.inserts > own.inserts ||
        (k.own.empty != own.empty && k.own.inserts == own.inserts && k.own.changes == own.changes))
        return false;
    std::optional<QList<qint64>> changed;
    if (k.own.changes != own.changes) {
        if (!list.writeKeys)
            return false;
        // Up to a quarter of the rows changed, bringing them up to date is quicker than a
        // rebuild (a restock rewrites thousands of a product's lines).
        changed = changedKeys(c.db, list.table, k.own.changes, own.changes,
                              std::max(kMostPatched, k.rows / 4));
        if (!changed)
            return false;
        touched = *changed;
    }
    if (k.other != other) {
        if (!list.refresh(c, k, false))
            return false;
        k.other = other;
    }
    const qint64 keptUpTo = k.lastKey;
    const qint64 inserted = own.inserts - k.own.inserts;
    if (inserted > 0) {
        k.body.chop(1); // the closing bracket
        const auto [rows, last] = list.write(k.body, k.lastKey, k.rows == 0, k.extra);
        // Fewer new rows above the kept ones than inserts counted: a row landed below them (an
        // insert committed out of key order, or a key given by hand).
        if (rows != inserted)
            return false;
        k.body += ']';
        k.rows += rows;
        if (rows > 0)
            k.lastKey = last;
    }
    if (changed) {
        // Rows appended were written as they are now, changed since or not. With none appended,
        // a row changed above the kept ones (dated into the list, its key raised by another
        // writer) is placed like any other.
        if (inserted > 0) {
            const auto above = std::upper_bound(changed->begin(), changed->end(), keptUpTo);
            changed->erase(above, changed->end());
        }
        if (!patchRows(list, k, *changed))
            return false;
    }
    k.own = own;
    return true;
}

// A row of a kept body by its key, with a digest of its text: what tells, after a rebuild,
// which rows the new body wrote otherwise than the old one.
struct RowDigest {
    qint64 key;
    size_t digest;
};

QList<RowDigest> digestsOf(const QByteArray& body)
{
    QList<RowDigest> out;
    const QByteArray marker = KeptRows::markerOf(body);
    if (marker.isEmpty())
        return out;
    const KeptRows rows(body, marker);
    for (qsizetype at = rows.rowFrom(1); at != rows.end();) {
        const qsizetype end = rows.rowEnd(at);
        out.append({rows.keyAt(at), qHash(QByteArrayView(body).sliced(at, end - at))});
        at = end == rows.end() ? end : end + 1;
    }
    return out;
}

// The keys whose rows differ between two bodies in key order: written otherwise, only in one.
QList<qint64> rowsBetween(const QList<RowDigest>& before, const QList<RowDigest>& after)
{
    QList<qint64> keys;
    qsizetype i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        if (j == after.size() || (i < before.size() && before[i].key < after[j].key)) {
            keys.append(before[i++].key);
        } else if (i == before.size() || after[j].key < before[i].key) {
            keys.append(after[j++].key);
        } else {
            if (before[i].digest != after[j].digest)
                keys.append(before[i].key);
            ++i;
            ++j;
        }
    }
    return keys;
}

// The integer key of one of our tables.
QString keyOf(const QString& table)
{
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> out;
        for (const Table& t : tablesV1())
            out.insert(t.name, t.key);
        return out;
    }();
    return keys.value(table);
}

// Rows taken out, as Rows-Gone carries them: runs of consecutive keys as "a-b".
QByteArray goneText(const QList<qint64>& keys)
{
    QByteArray out;
    for (qsizetype i = 0; i < keys.size();) {
        qsizetype j = i;
        while (j + 1 < keys.size() && keys[j + 1] == keys[j] + 1)
            ++j;
        if (!out.isEmpty())
            out += ',';
        out += QByteArray::number(keys[i]);
        if (j > i)
            out += '-' + QByteArray::number(keys[j]);
        i = j + 1;
    }
    return out;
}

// The rows of `keys` in a kept body as it is now, and those it no longer holds.
std::shared_ptr<const ChangedRows> changedRows(const KeptAnswer& k, const QList<qint64>& keys)
{
    auto changed = std::make_shared<ChangedRows>();
    changed->keys = keys;
    const QByteArray marker = KeptRows::markerOf(k.body);
    if (marker.isEmpty()) {
        changed->gone = keys;
        return changed;
    }
    const KeptRows rows(k.body, marker);
    qsizetype from = 1;
    for (const qint64 key : keys) {
        const qsizetype at = rows.rowAtOrAbove(key, from);
        from = at;
        if (at == rows.end() || rows.keyAt(at) != key) {
            changed->gone.append(key);
            continue;
        }
        if (!changed->rows.isEmpty())
            changed->rows += ',';
        changed->rows += QByteArrayView(k.body).sliced(at, rows.rowEnd(at) - at);
        if (changed->rows.size() >= k.body.size())
            break; // larger than the list: it goes whole
    }
    return changed;
}

// What changed in a kept body since an answer whose holder is told `since`: the rows of a
// kRowChanges answer and its Rows-Gone, or the rows appended alone.
struct Change {
    std::shared_ptr<const ChangedRows> changed; // null when rows were only appended
    QByteArray appended; // a copy: the kept body may be patched in place once handed back
    QByteArray gone;
    // The answer's body, written once the kept answer is handed back: the reads of ten tills
    // after a restock each write megabytes, side by side rather than one after the other.
    QByteArray body() const
    {
        const QByteArray& rows = changed ? changed->rows : QByteArray();
        QByteArray out;
        out.reserve(rows.size() + appended.size() + 3);
        out += '[';
        out += rows;
        if (!rows.isEmpty() && !appended.isEmpty())
            out += ',';
        out += appended;
        out += ']';
        return out;
    }
};
// None when the change is as large as the list itself.
std::optional<Change> changeOf(KeptAnswer& k, const ListHistory::Since& since)
{
    std::shared_ptr<const ChangedRows> changed;
    if (!since.keys.isEmpty()) {
        for (const auto& known : std::as_const(k.changed)) {
            if (known->keys == since.keys)
                changed = known;
        }
        if (!changed) {
            // A few encodings at a time: the tills that read since the last change.
            constexpr qsizetype kMostEncodings = 16;
            changed = changedRows(k, since.keys);
            if (k.changed.size() >= kMostEncodings)
                k.changed.removeFirst();
            k.changed.append(changed);
        }
    }
    QByteArrayView appended;
    if (const QByteArray marker = KeptRows::markerOf(k.body); !marker.isEmpty()) {
        const KeptRows rows(k.body, marker);
        const qsizetype at = rows.rowAtOrAbove(since.lastKey + 1);
        appended = QByteArrayView(k.body).sliced(at, rows.end() - at);
    }
    Change change;
    change.changed = changed;
    change.gone = changed ? goneText(changed->gone) : QByteArray();
    const qsizetype rows = changed ? changed->rows.size() : 0;
    const qsizetype size = rows + appended.size() + 3 + change.gone.size();
    // A header that long is refused by some clients: so many rows gone are read whole.
    constexpr qsizetype kMostGoneBytes = 32 * 1024;
    if (change.gone.size() > kMostGoneBytes || size >= k.body.size())
        return std::nullopt;
    change.appended = appended.toByteArray();
    return change;
}

// What changed since an answer whose tag the client holds, when that is remembered, the client
// takes such a change and it is smaller than the list; none when the list goes whole.
std::optional<Change> changeSince(Context& c, const KeptList& list, KeptAnswer& k)
{
    for (const QByteArray& held : heldTags(c.appendedSince)) {
        const std::optional<ListHistory::Since> since = k.history.since(held);
        if (!since || (since->keys.isEmpty() ? !c.takesAppendedRows && !c.takesRowChanges
                                             : !c.takesRowChanges))
            continue;
        std::optional<Change> change = changeOf(k, *since);
        if (!change)
            continue; // as large as the list
        if (!change->changed && c.takesAppendedRows) {
            c.deltaIm = kAppendedRows.toByteArray();
        } else {
            c.deltaIm = kRowChanges.toByteArray();
            c.rowsGone = change->gone;
            c.rowKey = keyOf(list.table).toLatin1();
        }
        c.appendedTo = held;
        return change;
    }
    return std::nullopt;
}

} // namespace

namespace {
// Reads that may be run again from a newer snapshot when the kept answer is ahead of theirs.
thread_local bool t_mayReadAgain = false;
// Thrown by serveKeptList() when another read brought the kept answer past this read's
// snapshot; answerRead() runs it again from a newer one. No std::exception, so that no error
// handler takes it.
struct SnapshotBehind {
};
} // namespace

QByteArray serveKeptList(Context& c, const KeptList& list)
{
    const std::optional<TableVersion> own = c.state ? c.state->version(list.table) : std::nullopt;
    const std::optional<TableVersion> other = list.dependsOn.isEmpty() ? TableVersion{}
                                              : c.state ? c.state->version(list.dependsOn)
                                                        : std::nullopt;
    if (!c.kept || !own || !other || c.state->databaseId().isEmpty()) {
        KeptAnswer k;
        build(c, list, k);
        return k.body;
    }
    std::optional<KeptAnswer> kept = c.kept->take(list.name);
    auto giveBack = qScopeGuard([&] { c.kept->giveBack(list.name); }); // when building fails
    // A read whose snapshot was taken before another read brought the answer further (a
    // thread held up between the two) finds rows the answer holds missing: built again at
    // that older state, the list was lost for every till for seconds. Such a read is run
    // again from a newer snapshot; the answer stays as it is.
    if (kept && t_mayReadAgain && kept->databaseId == c.state->databaseId() &&
        (kept->own.inserts > own->inserts || kept->own.changes > own->changes)) {
        giveBack.dismiss();
        c.kept->keep(list.name, std::move(*kept));
        throw SnapshotBehind{};
    }
    ListHistory history;
    const bool sameDatabase = kept && kept->databaseId == c.state->databaseId();
    if (sameDatabase)
        history = std::move(kept->history);
    QList<qint64> touched;
    if (!sameDatabase || kept->scope != list.scope ||
        !bringUpToDate(c, list, *kept, *own, *other, touched)) {
        // What the new body writes otherwise than the old tells the holders of older answers.
        const QList<RowDigest> before = sameDatabase ? digestsOf(kept->body) : QList<RowDigest>();
        const qint64 keptUpTo = sameDatabase ? kept->lastKey : 0;
        kept.reset(); // the old answer goes before the new one is built
        kept.emplace();
        kept->databaseId = c.state->databaseId();
        kept->scope = list.scope;
        kept->own = *own;
        kept->other = *other;
        c.kept->countBuild();
        build(c, list, *kept);
        touched = rowsBetween(before, digestsOf(kept->body));
        // A key the old rows reached is never taken as new again: an answer given then holds
        // every row up to it, and a row that comes in below (a key used again after the table
        // was emptied) must reach it as a row changed, which only a rebuild tells.
        kept->lastKey = std::max(kept->lastKey, keptUpTo);
    }
    kept->history = std::move(history);
    kept->history.touched(touched);
    if (!touched.isEmpty())
        kept->changed.clear();
    if (!c.etag.isEmpty())
        kept->history.remember(c.etag, kept->lastKey);
    std::optional<Change> change;
    if (!c.appendedSince.isEmpty() && !c.etag.isEmpty())
        change = changeSince(c, list, *kept);
    // The whole list shares the kept body; a change shares nothing of it, so that the next
    // read patches it in place.
    const QByteArray body = change ? QByteArray() : kept->body;
    giveBack.dismiss();
    c.kept->keep(list.name, std::move(*kept));
    return change ? change->body() : body;
}

namespace {
Response answerReadOnce(Context& c, const Endpoints::Endpoint& endpoint, const Request& request);
} // namespace

Response answerRead(Context& c, const Endpoints::Endpoint& endpoint, const Request& request)
{
    // A few times at most: should the counters ever run backwards, the list is built anew.
    constexpr int kAttempts = 4;
    const auto restore = qScopeGuard([was = t_mayReadAgain] { t_mayReadAgain = was; });
    for (int attempt = 1;; ++attempt) {
        t_mayReadAgain = attempt < kAttempts;
        try {
            return answerReadOnce(c, endpoint, request);
        } catch (const SnapshotBehind&) {
        }
    }
}

namespace {
Response answerReadOnce(Context& c, const Endpoints::Endpoint& endpoint, const Request& request)
{
    // The counters and the rows come from one snapshot; nothing is written, so the transaction
    // is simply dropped at the end.
    Transaction snapshot(c.db);
    const ReadState state = ReadState::load(c.db);
    struct StateScope {
        Context& c;
        ~StateScope() { c.state = nullptr; }
    } scope{c};
    c.state = &state;
    const QByteArray etag =
        state.etag(endpoint.tables, c.today(), c.kept ? c.kept->serving() : QByteArray());
    Response r;
    const QByteArray ifNoneMatch = request.header("If-None-Match");
    if (etagMatches(ifNoneMatch, etag)) {
        r.status = 304;
        r.contentType.clear();
    } else {
        // The context serves the next read too: what this one offered ends with it.
        const auto endDelta = qScopeGuard([&c] {
            c.appendedSince.clear();
            c.takesAppendedRows = c.takesRowChanges = false;
            c.etag.clear();
            c.appendedTo.clear();
            c.deltaIm.clear();
            c.rowsGone.clear();
            c.rowKey.clear();
        });
        c.etag = etag;
        const QByteArray aIm = request.header("A-IM");
        c.takesAppendedRows = acceptsAppendedRows(aIm);
        c.takesRowChanges = acceptsRowChanges(aIm);
        if (!etag.isEmpty() && (c.takesAppendedRows || c.takesRowChanges))
            c.appendedSince = ifNoneMatch;
        r = Response::json(endpoint.read(c));
        if (!c.appendedTo.isEmpty()) {
            r.status = 226;
            r.headers.append({"IM", c.deltaIm});
            r.headers.append({"Delta-Base", c.appendedTo});
            if (c.deltaIm == kRowChanges) {
                r.headers.append({"Row-Key", c.rowKey});
                if (!c.rowsGone.isEmpty())
                    r.headers.append({"Rows-Gone", c.rowsGone});
            }
        }
    }
    if (!etag.isEmpty())
        r.headers.append({"ETag", etag});
    // Which database answered: what a client keeps about one database (a payment it has not
    // finished, say) is never taken up against another one placed under the same address.
    if (!state.databaseId().isEmpty())
        r.headers.append({"Shop-Database", state.databaseId().toLatin1()});
    return r;
}

} // namespace

} // namespace shop::server
