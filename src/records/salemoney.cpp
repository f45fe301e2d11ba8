#include "records/salemoney.h"

#include "records/numbers.h"

#include <algorithm>
#include <tuple>

namespace shop::sale {
namespace {

// Pairs each return line with the marked line of its lot it records, walking the lines in
// order (a return line is stored after the line it takes back).
class Pairing
{
public:
    explicit Pairing(qsizetype size) : m_bits(size) {}
    void line(qsizetype place, LineKind kind, QStringView codebar, QStringView id)
    {
        if (kind == LineKind::Sale)
            return;
        // The two texts, apart: no barcode ends inside an id.
        QString lot;
        lot.reserve(codebar.size() + id.size() + 1);
        lot.append(codebar).append(QChar(0x1F)).append(id);
        if (kind == LineKind::Returned) {
            m_waiting[lot].append(place);
            return;
        }
        const auto marked = m_waiting.find(lot);
        if (marked != m_waiting.end() && !marked->isEmpty())
            m_bits.setBit(marked->takeFirst());
    }
    const QBitArray& bits() const { return m_bits; }

private:
    QHash<QString, QList<qsizetype>> m_waiting; // marked lines not paired yet, by lot
    QBitArray m_bits;
};

const QString kRetour = QStringLiteral("retour");

} // namespace

// A return line carries the product's barcode as its bon number; a sold line a drawn bon
// number.
LineKind lineKind(double retour, std::optional<QStringView> numbon, std::optional<QStringView> codebar)
{
    if (!(retour > 0))
        return LineKind::Sale;
    const bool returnLine = numbon && codebar && !codebar->isEmpty() && *numbon == *codebar;
    return returnLine ? LineKind::ReturnLine : LineKind::Returned;
}

LineKind lineKind(const ServerRow& line, double retour)
{
    if (!(retour > 0))
        return LineKind::Sale;
    qsizetype bonHint = 0, codebarHint = 0;
    return lineKind(retour, line.findText(u"numbon", bonHint), line.findText(u"codebar", codebarHint));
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

LineCount lineCount(LineKind kind, double retour, double prixt, bool recordedElsewhere)
{
    // A return price above the sale price gives back the sale, never more.
    const double share = prixt > 0 ? std::min(1.0, retour / prixt) : 1.0;
    switch (kind) {
    case LineKind::Sale:
        return {};
    case LineKind::ReturnLine:
        return {kind, false, share, true};
    case LineKind::Returned:
        if (recordedElsewhere)
            return {kind, true, 0.0, false};
        // The mark retour.php leaves is the whole price: the pieces came back. A lower price
        // typed in the line edit gives part of the money back and the client keeps them.
        return {kind, true, share, !(retour < prixt)};
    }
    return {};
}

double paid(const LineNumbers& n)
{
    return n.verssement > 0 || n.cridi > 0 ? n.verssement : n.prixt * n.qt;
}

LineMoney lineMoney(const LineCount& count, const LineNumbers& numbers)
{
    const double sale = paid(numbers);
    return {count, count.sold ? sale : 0.0, count.back * sale};
}

Result<LineMoney> lineMoney(const ServerRow& line, bool recordedElsewhere)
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
    return lineMoney(lineCount(kind, n.retour, n.prixt, recordedElsewhere), n);
}

ReturnRecords::ReturnRecords(const QList<ServerRow>& lines) : m_lines(lines) {}

bool ReturnRecords::elsewhere(const ServerRow& line) const
{
    if (const RowStore* store = line.store()) {
        if (store != m_store) {
            m_bits = of(*store);
            m_store = store;
        }
        const qsizetype place = line.position();
        return place < m_bits->size() && m_bits->testBit(place);
    }
    // A row of the list given is found by its place in it (the list is shared, not copied),
    // another by its idd.
    const ServerRow* first = m_lines.constData();
    const bool inList = &line >= first && &line < first + m_lines.size();
    if (!m_built) {
        // The rows the program built, paired among themselves.
        m_built.emplace();
        Pairing pairing(m_lines.size());
        for (qsizetype r = 0; r < m_lines.size(); ++r) {
            const ServerRow& row = m_lines[r];
            const Result<double> retour = row.store() ? Result<double>(0.0) : parseReal(row.value(kRetour));
            if (retour)
                pairing.line(r, lineKind(row, *retour), row.value(u"codebar"), row.value(u"id"));
        }
        m_builtPlaces = pairing.bits();
        for (qsizetype r = 0; r < m_lines.size(); ++r) {
            const QString idd = m_lines[r].value(u"idd");
            if (pairing.bits().testBit(r) && !idd.isEmpty())
                m_built->insert(idd, true);
        }
    }
    if (inList)
        return m_builtPlaces.testBit(&line - first);
    return m_built->value(line.value(u"idd"), false);
}

std::shared_ptr<const QBitArray> ReturnRecords::of(const RowStore& store)
{
    return store.attached<QBitArray>(QStringLiteral("sale::ReturnRecords"), [&store] {
        Pairing pairing(store.rowCount());
        const qsizetype retour = store.column(kRetour);
        if (retour < 0)
            return pairing.bits();
        const qsizetype numbon = store.column(u"numbon"), codebar = store.column(u"codebar"),
                        id = store.column(u"id");
        const QList<QList<RowStore::Number>>& numbers = store.numbers(retour);
        const auto textAt = [&store](quint32 chunk, const quint32* cells,
                                     qsizetype column) -> std::optional<QStringView> {
            if (column < 0 || cells[column] >= RowStore::kNotText)
                return std::nullopt;
            return store.view(chunk, cells[column]);
        };
        for (quint32 k = 0; k < quint32(store.chunks.size()); ++k) {
            const QList<RowStore::Number>& returned = numbers[k];
            for (quint32 r = 0; r < store.chunks[k].rows; ++r) {
                // Returns are few: most lines end here.
                const RowStore::Number& n = returned[r];
                if (!(n.flags & RowStore::Number::Real) || !(n.value > 0))
                    continue;
                const quint32* cells = store.cells(k, r);
                const std::optional<QStringView> code = textAt(k, cells, codebar);
                pairing.line(store.firstRow(k) + r, lineKind(n.value, textAt(k, cells, numbon), code),
                             code.value_or(QStringView()),
                             textAt(k, cells, id).value_or(QStringView()));
            }
        }
        return pairing.bits();
    });
}

} // namespace shop::sale
