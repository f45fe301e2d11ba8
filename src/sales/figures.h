#pragma once

#include "records/result.h"
#include "records/serverrow.h"
#include "sales/activelots.h"
#include "sales/textindex.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The dashboard's figures as plain rules over server rows. Each rule reads its rows in order
// and stops at the first value that does not parse: what it added before that row stays, and
// the failure says why it stopped, so the caller can end the handling of that answer.
//
// A sale counts on its own day and a return on the day it was made (sale::lineCount): a
// returned sale stays in its day's sums, units and bars, and what came back comes off the
// day of the return.
namespace shop::dash {

// A partial result: the value reached and, when a row stopped the rule, why.
template <class T> struct Partial {
    // Value-initialised rather than list-initialised: a figure type may hold a member whose
    // default constructor is explicit, which an empty brace list may not call.
    T value = T();
    QString error; // empty when every row was read
    bool ok() const { return error.isEmpty(); }
};

// One key read from the many rows of one answer: it remembers where the last row had the key,
// as the rows of one answer share their key order.
class Column
{
public:
    explicit Column(QString key) : m_key(std::move(key)) {}
    // Null when the key is missing or not text; valid until the next call.
    const QString* in(const ServerRow& row)
    {
        m_text = row.text(m_key, m_hint);
        return m_text ? &*m_text : nullptr;
    }
    // The same text, seen in place.
    std::optional<QStringView> view(const ServerRow& row) { return row.findText(m_key, m_hint); }
    // Starts bringing a row's value into the cache, for a row that will be read soon: rows the
    // program built lie apart in memory, and their loads overlap only when asked early. The
    // rows of an answer lie side by side already.
    void warm(const ServerRow& row)
    {
        if (row.store())
            return;
        if (const std::optional<QStringView> text = view(row))
            __builtin_prefetch(text->data());
    }
    Result<double> real(const ServerRow& row);  // "Invalid double" when missing or bad
    Result<qint64> whole(const ServerRow& row); // "Invalid number" when missing or bad
    // Whether a sale line is a returned sale or a return line (sale::lineKind); a line
    // without the key is a plain sale. For the `retour` column.
    Result<bool> isReturn(const ServerRow& line);
    // Whether the line is the record of a return ("…(R)"); a `retour` that does not read
    // makes it none.
    bool isReturnLine(const ServerRow& line);

private:
    QString m_key;
    qsizetype m_hint = 0;
    std::optional<QString> m_text;
};

// The sum over rows of a × b, both read as reals. With skipReturns, lines whose `retour` is
// above 0 add nothing.
struct ProductKeys {
    QString a;
    QString b;
};
Partial<QList<double>> sumProducts(const QList<ServerRow>& rows, const QList<ProductKeys>& keys,
                                   bool skipReturns);

// The catalogue figures: active rows ("treu") counted, then their stock valued at three
// prices. A row is counted before its prices are read.
struct CatalogueFigures {
    qint64 nbproduit = 0;
    double totalstock = 0;
    double grosstock = 0;
    double grosstock2 = 0;
    ActiveLots active; // the rows valued, in catalogue order
    // Names the decoded answer these were worked out from, among all the program has read; 0
    // for rows the program built.
    quint64 answer = 0;
};
Partial<CatalogueFigures> catalogueFigures(const QList<ServerRow>& catalogue);

// What the active lots sold themselves, valued at each lot's prixt, prixg and prixg2: the
// units of the sales that stand whose `codebar` and `id` are the lot's, as the stock screen
// takes them off a lot's stock. Lines of older lots and returned sales count nothing, so the
// stock less these is what the shelves hold. A matching line whose `qt` or `retour` does not
// read stops the sums there. `lotsAnswer`, when not 0, is the CatalogueFigures::answer the lots
// come from: the sums are then kept with the lines' answer for those lots.
Partial<QList<double>> activeLotSales(const ActiveLots& lots, const QList<ServerRow>& lines,
                                      quint64 lotsAnswer = 0);

// What clients still owe: the sum of `prixt` − `cridii`, both whole numbers; an overpaid row
// lowers it.
Partial<qint64> creditOwed(const QList<ServerRow>& credits);

// Units sold per barcode over one period, summed once, the barcodes numbered in the order
// the lines first name them (no string of their own per barcode: a year's answer names some
// twenty thousand). A barcode one of whose lines has a `qt` that is not a whole number (or
// whose sum leaves 64 bits) is marked bad: the seller walk stops at its catalogue row, as a
// walk that summed the lines row by row would have. Copies share their tables.
class Units
{
public:
    // Room for this many barcodes before the tables grow.
    explicit Units(qsizetype barcodes = 0) : m_barcodes(barcodes)
    {
        m_sold.reserve(barcodes);
        m_state.reserve(barcodes);
    }

    // The units a barcode sold; 0 for one no line sold or took back, and for a period that
    // took back more than it sold.
    qint64 soldOf(QStringView codebar) const;
    // Why a barcode's units are bad; null when they are not.
    const QString* badOf(QStringView codebar) const;
    bool anyBad() const { return !m_bad.isEmpty(); }
    // Whether the pieces of some line of the barcode were counted (sold or taken back).
    bool counts(QStringView codebar) const;

    // For the passes that fill it: the number of a barcode, added when new.
    qsizetype number(QStringView codebar) { return added(m_barcodes.insert(codebar)); }
    // The same with the hash prefetch gave, a few lines before.
    qsizetype number(QStringView codebar, quint32 hash)
    {
        return added(m_barcodes.insert(codebar, hash));
    }
    quint32 prefetch(QStringView codebar) const { return m_barcodes.prefetch(codebar); }
    bool isBad(qsizetype number) const { return m_state[number] & Bad; }
    // Adds a line's pieces (its count, signed); false, with the barcode marked bad, when the
    // sum leaves 64 bits.
    bool addPieces(qsizetype number, qint64 pieces);
    void markBad(qsizetype number, const QString& why);

    // The same barcodes counted, with the same units, and the same bad ones, whatever their
    // numbers.
    bool operator==(const Units& other) const;
    // Whether both are copies of one count.
    bool isSharedWith(const Units& other) const { return m_sold.isSharedWith(other.m_sold); }

private:
    enum : quint8 { Sold = 1, Bad = 2 };
    qsizetype added(qsizetype number);
    TextIndex m_barcodes;
    QList<qint64> m_sold;            // by number
    QList<quint8> m_state;           // by number
    QHash<qsizetype, QString> m_bad; // by number: why
};
Units unitsByBarcode(const QList<ServerRow>& lines);

// A period's sale lines read in one pass: the units per barcode, and the profit
// (prixbene × qt) and turnover (prixt × qt) as sumProducts gives them.
struct PeriodFigures {
    Units units;
    Partial<QList<double>> sums; // profit, turnover
};
PeriodFigures periodFigures(const QList<ServerRow>& lines);

// One month or one year of the lines: those whose `key` ("mois", "yearr") reads `value`.
struct Period {
    QString key;
    QString value;
};
// The profit and turnover of the period's lines, read from every line: a return pairs with
// its sold line whatever month or year each lies in, as the sales history pairs them.
Partial<QList<double>> periodSums(const QList<ServerRow>& lines, const Period& period);

// A seller: its name and units. Names start as "No" (month) and "fff" (year best seller).
struct Seller {
    QString name;
    qint64 units = 0;
    bool operator==(const Seller&) const = default;
};

// The sellers walk the catalogue's rows, reading `codebar` in place and `nomproduit` of the
// sellers found.
// The best seller: the last catalogue row among those with the most units; with no sale, the
// last row. `current` is kept when the catalogue is empty; the error is set when a bad
// barcode stopped the walk, `value` then holds what was found before it.
Partial<Seller> bestSeller(const QList<ServerRow>& catalogue, const Units& units, Seller current);
// The least seller: the smallest count among the rows that sold, ties going to the later
// row; with no sale at all, the last row. A product with no sale is never the least seller
// of a month in which others sold.
Partial<Seller> leastSeller(const QList<ServerRow>& catalogue, const Units& units, Seller current);
// Both in one walk, each what its own rule gives: the error is where both stopped.
struct Sellers {
    Seller best, least;
};
Partial<Sellers> bestAndLeastSeller(const QList<ServerRow>& catalogue, const Units& units,
                                    Seller best, Seller least);

} // namespace shop::dash
