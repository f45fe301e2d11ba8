#include "records/salemoney.h"

#include "records/numbers.h"

#include <QMutex>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace shop::sale {
namespace {

// The values a return line copies from the sold line it records, and the day each is dated.
struct Copied {
    QStringView codebar, id, prixt, qt, cridi, taille, prixbene, date;
    double verssement = 0;
    QStringView idd, rendu;               // the line's own idd; on a return line, the idd it names
    QStringView prixbene2, prixg, prixg2; // read on a marked line, which a return may name
};

// A marked line as a return line naming it counts by it; none when a figure does not read
// (its own pass stops there). A line without average costs counts as having none.
std::optional<NamedLine> namedLine(const Copied& c)
{
    NamedLine n;
    const std::pair<QStringView, double*> figures[] = {
        {c.prixt, &n.prixt},         {c.qt, &n.qt},       {c.prixbene, &n.prixbene},
        {c.prixbene2, &n.prixbene2}, {c.prixg, &n.prixg}, {c.prixg2, &n.prixg2}};
    for (int i = 0; i < 6; ++i) {
        const auto& [text, into] = figures[i];
        if (i >= 3 && text.isEmpty())
            continue;
        const Result<double> value = parseReal(text.toString());
        if (!value)
            return std::nullopt;
        *into = *value;
    }
    return n;
}

bool readsAs(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    const Result<double> x = parseReal(a.toString()), y = parseReal(b.toString());
    return x && y && *x == *y;
}

// Pairs each return line with the sold line it records. A return line that names its sold
// line (`rendu`, its idd) takes that line, whatever either has become since. One made before
// lines were named takes, by the values it copies, a line marked returned at its whole price
// (a price typed in the line edit is no return of the pieces), stored before it and of an
// earlier day; among several, the newest: a return took back the most recent sale not yet
// returned. A line a return line names is never taken by values. The lines come in storage
// order, oldest first; finish() pairs them once all are seen.
class Pairing
{
public:
    explicit Pairing(qsizetype size) { m_pairs.elsewhere.resize(size); }
    void line(qsizetype place, LineKind kind, double retour, const Copied& c)
    {
        if (kind == LineKind::Sale)
            return;
        // The two texts, apart: no barcode ends inside an id.
        QString lot;
        lot.reserve(c.codebar.size() + c.id.size() + 1);
        lot.append(c.codebar).append(QChar(0x1F)).append(c.id);
        if (kind == LineKind::Returned) {
            if (!c.idd.isEmpty())
                m_marked.insert(c.idd.toString(), {place, namedLine(c)});
            const Result<double> price = parseReal(c.prixt.toString());
            if (price && retour >= *price)
                m_waiting[lot].append({place, c.prixt.toString(), c.qt.toString(),
                                       c.cridi.toString(), c.taille.toString(),
                                       c.prixbene.toString(), c.date.toString(), c.verssement});
            return;
        }
        if (!c.rendu.isEmpty()) {
            m_named.append({place, c.rendu.toString()});
            return;
        }
        m_unnamed.append(
            {place, lot,
             Waiting{place, c.prixt.toString(), c.qt.toString(), c.cridi.toString(),
                     c.taille.toString(), c.prixbene.toString(), c.date.toString(), c.verssement}});
    }
    ReturnPairs finish()
    {
        QSet<qsizetype> named;
        for (const auto& [place, idd] : std::as_const(m_named)) {
            const auto marked = m_marked.constFind(idd);
            if (marked != m_marked.cend()) {
                m_pairs.elsewhere.setBit(marked->place);
                named.insert(marked->place);
                if (marked->line)
                    m_pairs.named.insert(place, *marked->line);
            }
        }
        for (const Unnamed& r : std::as_const(m_unnamed))
            byValues(r, named);
        return std::move(m_pairs);
    }

private:
    struct Waiting {
        qsizetype place;
        QString prixt, qt, cridi, taille, prixbene, date;
        double verssement;
    };
    struct Unnamed {
        qsizetype place;
        QString lot;
        Waiting copied; // the return line's own values
    };

    void byValues(const Unnamed& r, const QSet<qsizetype>& named)
    {
        const auto marked = m_waiting.find(r.lot);
        if (marked == m_waiting.end())
            return;
        const Waiting& c = r.copied;
        for (qsizetype i = marked->size() - 1; i >= 0; --i) {
            const Waiting& w = marked->at(i);
            if (w.place > r.place || named.contains(w.place))
                continue;
            // Older return lines carry "null" as their size whatever the sold line's.
            const bool size = c.taille == u"null" || c.taille == w.taille;
            // A return line of a line on credit gives back what was paid on it, at the counter
            // and later: at least the sold line's own payment.
            const Result<double> owed = parseReal(w.cridi);
            const bool credit = w.verssement > 0 || (owed && *owed > 0);
            const bool paid = credit ? c.verssement >= w.verssement : c.verssement == 0;
            if (w.date <= c.date && size && paid && readsAs(c.prixt, w.prixt) &&
                readsAs(c.qt, w.qt) && readsAs(c.cridi, w.cridi) &&
                readsAs(c.prixbene, w.prixbene)) {
                m_pairs.elsewhere.setBit(w.place);
                marked->removeAt(i);
                return;
            }
        }
    }

    struct Marked {
        qsizetype place;
        std::optional<NamedLine> line;
    };
    QHash<QString, QList<Waiting>> m_waiting; // marked lines not paired yet, by lot
    QHash<QString, Marked> m_marked;          // every marked line by its idd
    // The place of each named return line and the idd it gives back.
    QList<std::pair<qsizetype, QString>> m_named;
    QList<Unnamed> m_unnamed; // return lines made before lines were named
    ReturnPairs m_pairs;
};

const QString kRetour = QStringLiteral("retour");

} // namespace

// A return line carries the product's barcode as its bon number; a sold line a drawn bon
// number. Lines without a product (manual entries, repair deliveries) carry "0" as both: such
// a line is a return line only by its "(R)" name.
LineKind lineKind(double retour, std::optional<QStringView> numbon,
                  std::optional<QStringView> codebar, std::optional<QStringView> name)
{
    if (!(retour > 0))
        return LineKind::Sale;
    bool returnLine = numbon && codebar && !codebar->isEmpty() && *numbon == *codebar;
    if (returnLine && codebar->trimmed() == u"0")
        returnLine = name && name->endsWith(u"(R)");
    return returnLine ? LineKind::ReturnLine : LineKind::Returned;
}

LineKind lineKind(const ServerRow& line, double retour)
{
    if (!(retour > 0))
        return LineKind::Sale;
    qsizetype bonHint = 0, codebarHint = 0, nameHint = 0;
    return lineKind(retour, line.findText(u"numbon", bonHint),
                    line.findText(u"codebar", codebarHint), line.findText(u"nomproduit", nameHint));
}

Result<LineKind> lineKind(const ServerRow& line)
{
    if (!line.contains(kRetour))
        return LineKind::Sale; // older lines carry no return at all
    const Result<double> retour = parseReal(line.value(kRetour));
    if (!retour)
        return Failure{retour.error()};
    return lineKind(line, *retour);
}

bool piecesBack(double retour, double prixt)
{
    return retour > 0 && !(retour < prixt);
}

LineCount lineCount(LineKind kind, double retour, double prixt, bool recordedElsewhere,
                    const std::optional<NamedLine>& named)
{
    // A return price above the sale price gives back the sale, never more.
    const double share = prixt > 0 ? std::min(1.0, retour / prixt) : 1.0;
    switch (kind) {
    case LineKind::Sale:
        return {};
    case LineKind::ReturnLine:
        // A named return line gives back its whole sold line, whatever that line's price now.
        if (named)
            return {kind, false, 1.0, true, named};
        return {kind, false, share, true, std::nullopt};
    case LineKind::Returned:
        if (recordedElsewhere)
            return {kind, true, 0.0, false, std::nullopt};
        // The mark retour.php leaves is the whole price: the pieces came back. A lower price
        // typed in the line edit gives part of the money back and the client keeps them.
        return {kind, true, share, piecesBack(retour, prixt), std::nullopt};
    }
    return {};
}

double paid(const LineNumbers& n)
{
    // A payment line carries no price: what it brought in is its `verssement`, a downward
    // correction (below 0) included, so every figure takes it off alike.
    return n.verssement != 0 || n.cridi > 0 ? n.verssement : n.prixt * n.qt;
}

LineNumbers counted(const LineCount& count, const LineNumbers& own)
{
    if (!count.named)
        return own;
    return {count.named->prixt, count.named->prixt, count.named->qt, own.verssement, own.cridi};
}

double wholeDa(double amount)
{
    return double(std::llround(amount));
}

double givenBackOf(const LineCount& count, const LineNumbers& numbers, double amount)
{
    if (!(count.back > 0))
        return 0.0;
    // A price typed in the line edit gives that much back for each piece, never more than
    // the line brought in.
    if (count.kind == LineKind::Returned && !count.piecesBack)
        return wholeDa(std::min(numbers.retour * numbers.qt, amount));
    if (count.named)
        amount = std::min(amount, count.named->prixt * count.named->qt);
    return wholeDa(count.back * amount);
}

LineMoney lineMoney(const LineCount& count, const LineNumbers& own)
{
    const LineNumbers numbers = counted(count, own);
    const double sale = wholeDa(paid(numbers));
    return {count, count.sold ? sale : 0.0, givenBackOf(count, numbers, sale)};
}

Result<LineMoney> lineMoney(const ServerRow& line, bool recordedElsewhere,
                            const std::optional<NamedLine>& named)
{
    LineNumbers n;
    const auto read = [&line](QStringView key, double& into, bool optional) -> Result<bool> {
        const std::optional<QString> text = line.text(key);
        if (!text && optional)
            return true;
        const Result<double> value = parseReal(text.value_or(QString()));
        if (!value)
            return Failure{value.error()};
        into = *value;
        return true;
    };
    // Older lines carry no `retour` nor `cridi`: a sale, without credit.
    for (const auto& [key, into, optional] :
         {std::tuple<QStringView, double&, bool>{u"retour", n.retour, true},
          {u"prixt", n.prixt, false},
          {u"qt", n.qt, false},
          {u"verssement", n.verssement, false},
          {u"cridi", n.cridi, true}}) {
        if (const Result<bool> ok = read(key, into, optional); !ok)
            return Failure{ok.error()};
    }
    const LineKind kind = lineKind(line, n.retour);
    return lineMoney(lineCount(kind, n.retour, n.prixt, recordedElsewhere, named), n);
}

double givenBackOnCredit(const ServerRow& creditRow)
{
    if (creditRow.value(u"etat") != u"rendu")
        return 0.0;
    return parseReal(creditRow.value(u"rendu")).valueOr(0);
}

ReturnRecords::ReturnRecords(const QList<ServerRow>& lines) : m_lines(lines) {}

const ReturnPairs& ReturnRecords::pairsOf(const RowStore& store) const
{
    if (&store != m_store) {
        m_pairs = of(store);
        m_store = &store;
    }
    return *m_pairs;
}

void ReturnRecords::build() const
{
    // The rows the program built, paired among themselves.
    Pairing pairing(m_lines.size());
    for (qsizetype r = 0; r < m_lines.size(); ++r) {
        const ServerRow& row = m_lines[r];
        const Result<double> retour =
            row.store() ? Result<double>(0.0) : parseReal(row.value(kRetour));
        if (!retour || !(*retour > 0))
            continue;
        constexpr int kKeys = 13;
        QString texts[kKeys];
        const char16_t* keys[kKeys] = {u"codebar",   u"id",       u"prixt", u"qt",  u"cridi",
                                       u"taille",    u"prixbene", u"date",  u"idd", u"rendu",
                                       u"prixbene2", u"prixg",    u"prixg2"};
        for (int i = 0; i < kKeys; ++i)
            texts[i] = row.value(keys[i]);
        Copied c{texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                 texts[7], 0,        {},       {},       {},       {},       {}};
        c.verssement = parseReal(row.value(u"verssement")).valueOr(0);
        c.idd = texts[8];
        c.rendu = texts[9];
        c.prixbene2 = texts[10];
        c.prixg = texts[11];
        c.prixg2 = texts[12];
        pairing.line(r, lineKind(row, *retour), *retour, c);
    }
    m_built = pairing.finish();
    for (qsizetype r = 0; r < m_lines.size(); ++r) {
        const QString idd = m_lines[r].value(u"idd");
        if (idd.isEmpty())
            continue;
        if (m_built->recorded(r))
            m_builtByIdd.insert(idd, true);
        if (const std::optional<NamedLine> named = m_built->namedAt(r))
            m_namedByIdd.insert(idd, *named);
    }
}

bool ReturnRecords::elsewhere(const ServerRow& line) const
{
    if (const RowStore* store = line.store())
        return pairsOf(*store).recorded(line.position());
    // A row of the list given is found by its place in it (the list is shared, not copied),
    // another by its idd.
    if (!m_built)
        build();
    const ServerRow* first = m_lines.constData();
    if (&line >= first && &line < first + m_lines.size())
        return m_built->recorded(&line - first);
    return m_builtByIdd.value(line.value(u"idd"), false);
}

std::optional<NamedLine> ReturnRecords::named(const ServerRow& line) const
{
    if (const RowStore* store = line.store())
        return pairsOf(*store).namedAt(line.position());
    if (!m_built)
        build();
    const ServerRow* first = m_lines.constData();
    if (&line >= first && &line < first + m_lines.size())
        return m_built->namedAt(&line - first);
    const auto found = m_namedByIdd.constFind(line.value(u"idd"));
    return found == m_namedByIdd.cend() ? std::nullopt : std::optional<NamedLine>(*found);
}

namespace {

// The pairing over every row of one decoded answer, by row place. A `retour` is parsed as it
// is read (what RowStore::numbers gives), a text neighbouring rows share once: returns are
// few, and keeping the column's numbers for half a million rows would cost 8 MB.
ReturnPairs pairedOver(const RowStore& store)
{
    Pairing pairing(store.rowCount());
    const qsizetype retour = store.column(kRetour);
    if (retour < 0)
        return pairing.finish();
    const qsizetype numbon = store.column(u"numbon"), name = store.column(u"nomproduit");
    constexpr int kKeys = 11;
    const char16_t* keys[kKeys] = {u"codebar",   u"id",     u"prixt",    u"qt",
                                   u"cridi",     u"taille", u"prixbene", u"date",
                                   u"prixbene2", u"prixg",  u"prixg2"};
    qsizetype columns[kKeys];
    for (int i = 0; i < kKeys; ++i)
        columns[i] = store.column(keys[i]);
    const qsizetype verssement = store.column(u"verssement");
    const qsizetype iddColumn = store.column(u"idd"), renduColumn = store.column(u"rendu");
    const auto textAt = [&store](quint32 chunk, const quint32* cells,
                                 qsizetype column) -> std::optional<QStringView> {
        if (column < 0 || cells[column] >= RowStore::kNotText)
            return std::nullopt;
        return store.view(chunk, cells[column]);
    };
    for (quint32 k = 0; k < quint32(store.chunks.size()); ++k) {
        quint32 lastCell = RowStore::kMissing;
        RowStore::Number n;
        for (quint32 r = 0; r < store.chunks[k].rows; ++r) {
            const quint32* cells = store.cells(k, r);
            const quint32 cell = cells[retour];
            // Returns are few: most lines end here.
            if (cell >= RowStore::kNotText)
                continue;
            if (cell != lastCell) {
                n = RowStore::parsed(store.view(k, cell));
                lastCell = cell;
            }
            if (!(n.flags & RowStore::Number::Real) || !(n.value > 0))
                continue;
            QStringView texts[kKeys];
            for (int i = 0; i < kKeys; ++i)
                texts[i] = textAt(k, cells, columns[i]).value_or(QStringView());
            Copied c{texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                     texts[7], 0,        {},       {},       {},       {},       {}};
            c.prixbene2 = texts[8];
            c.prixg = texts[9];
            c.prixg2 = texts[10];
            if (const std::optional<QStringView> paid = textAt(k, cells, verssement))
                c.verssement = parseReal(paid->toString()).valueOr(0);
            c.idd = textAt(k, cells, iddColumn).value_or(QStringView());
            c.rendu = textAt(k, cells, renduColumn).value_or(QStringView());
            pairing.line(store.firstRow(k) + r,
                         lineKind(n.value, textAt(k, cells, numbon), textAt(k, cells, columns[0]),
                                  textAt(k, cells, name)),
                         n.value, c);
        }
    }
    return pairing.finish();
}

// The pairing kept with its answer. It is worked out under a lock of its own, not under the
// store's lock for what it keeps: the other things kept with the answer (a search's numbered
// texts) are worked out meanwhile on other threads.
struct Paired {
    QMutex lock;
    std::shared_ptr<const ReturnPairs> pairs;
};
struct PairedHolder {
    std::shared_ptr<Paired> paired = std::make_shared<Paired>();
};

} // namespace

std::shared_ptr<const ReturnPairs> ReturnRecords::of(const RowStore& store)
{
    const std::shared_ptr<const PairedHolder> holder = store.attached<PairedHolder>(
        QStringLiteral("sale::ReturnRecords"), [] { return PairedHolder(); });
    Paired& paired = *holder->paired;
    QMutexLocker lock(&paired.lock);
    if (!paired.pairs)
        paired.pairs = std::make_shared<const ReturnPairs>(pairedOver(store));
    return paired.pairs;
}

} // namespace shop::sale
