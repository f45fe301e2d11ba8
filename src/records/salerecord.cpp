/*
 * Builds the forms and documents that record a sale line, a return line, a return mark, a credit
 * row's closing and a defect, and sends them through LocalServer writes. A return of a credit line
 * takes several steps: withReturnedCredit reads the credit rows and finds the line's row with
 * returnedCredit, and closeCredit then closes that row. Those steps run one at a time through a
 * single process-wide queue, so each step must call its finish to let the next one start. Write
 * keys passed by reference are filled once and kept by the caller, so a later call with the same
 * variable sends the same key. gatherBon adds up one bon for its ticket, using the line-kind rules
 * of salemoney.
 */
#include "records/salerecord.h"

#include "records/cartrules.h"
#include "records/clock.h"
#include "records/datepatterns.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/salemoney.h"

#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <utility>

namespace shop::sale {
namespace {

// Turns a missing key into a Failure that names the key. A key that is present but holds empty
// text still succeeds.
Result<QString> textOf(const ServerRow& line, QStringView key)
{
    std::optional<QString> text = line.text(key);
    if (!text)
        return Failure{u"the line has no text under \"" + key + u'"'};
    return std::move(*text);
}

} // namespace

// Multiplies the line number by the minute, the year, the day and the month, in that order, and
// checks each product for overflow. The first overflow is returned as the failure. At minute 0
// every line's stamp is 0, whatever its number.
Result<qint64> lineStamp(qint64 lineNumber, const QDateTime& now)
{
    const QDate day = now.date();
    Result<qint64> stamp = lineNumber;
    for (const qint64 factor : {qint64(now.time().minute()), qint64(day.year()), qint64(day.day()),
                                qint64(day.month())}) {
        stamp = multiplyWhole(*stamp, factor);
        if (!stamp)
            return stamp;
    }
    return stamp;
}

// Only clothing reads the line's `taille`, and that gives nullopt when the line has none. Every
// other product records the fixed text "NO" or "null", chosen by f1.
std::optional<QString> recordedSize(const ServerRow& line, bool clothing, bool f1)
{
    if (clothing)
        return line.text(u"taille");
    return f1 ? QStringLiteral("NO") : QStringLiteral("null");
}

// Any failure from the stamp or from a missing line key stops the whole form, so no partial form
// is returned.
Result<FormFields> saleLineForm(const ServerRow& line, qint64 lineNumber, const QString& size,
                                const Seller& seller, const QDateTime& now, const QString& retour)
{
    const Result<qint64> stamp = lineStamp(lineNumber, now);
    if (!stamp)
        return Failure{stamp.error()};
    // `sent` is the form's field name and `read` is the line key it is copied from. The two can
    // differ, as with priixbini2, which is read from prixbini2.
    struct Key {
        const char16_t* sent;
        const char16_t* read; // the line's key; null for a value of the counter
        QString value;
    };
    const QList<Key> keys{
        {u"id", u"id", {}},
        {u"nomproduit", u"nomproduit", {}},
        {u"prixg", u"prixg", {}},
        {u"prixt", u"prixt", {}},
        {u"priixbini", u"priixbini", {}},
        {u"priixbini2", u"prixbini2", {}},
        {u"codebar", u"codebar", {}},
        {u"time", nullptr, formatDate(now.date(), DatePattern::WeekdayMonthDay)},
        {u"unm", nullptr, formatWhole(*stamp)},
        {u"user", nullptr, seller.user},
        {u"taille", nullptr, size},
        {u"numbon", nullptr, seller.bonNumber},
        {u"verssement", u"verssement", {}},
        {u"cridi", u"cridi", {}},
        {u"retour", nullptr, retour},
        {u"qt", u"qt", {}},
        {u"nom", nullptr, seller.nomvente},
        {u"telephone", nullptr, seller.telephonevente},
        {u"prixg2", u"prixg2", {}},
    };
    FormFields form;
    // Fields go out in the order of `keys`. Counter values are taken as given, and line values
    // must be present.
    for (const Key& key : keys) {
        if (!key.read) {
            form.append({QString::fromUtf16(key.sent), key.value});
            continue;
        }
        Result<QString> value = textOf(line, key.read);
        if (!value)
            return Failure{value.error()};
        form.append({QString::fromUtf16(key.sent), std::move(value).value()});
    }
    return form;
}

Result<FormFields> returnLineForm(const ServerRow& sold, qsizetype position, bool clothing,
                                  const Seller& seller, const QDateTime& now,
                                  std::optional<qint64> paidBack)
{
    // The sold line in the shape of a cart line: a sale line reads the purchase prices back
    // as prixbene and prixbene2, where a cart line holds them as priixbini and prixbini2.
    ServerRow line;
    for (const auto& [cartKey, soldKey] : {std::pair{u"id", u"id"},
                                           {u"prixg", u"prixg"},
                                           {u"prixt", u"prixt"},
                                           {u"priixbini", u"prixbene"},
                                           {u"prixbini2", u"prixbene2"},
                                           {u"codebar", u"codebar"},
                                           {u"verssement", u"verssement"},
                                           {u"cridi", u"cridi"},
                                           {u"qt", u"qt"},
                                           {u"prixg2", u"prixg2"},
                                           {u"nomproduit", u"nomproduit"}}) {
        Result<QString> value = textOf(sold, soldKey);
        if (!value)
            return Failure{value.error()};
        line.insert(QString::fromUtf16(cartKey), std::move(value).value());
    }
    // The "(R)" suffix is added after the copy loop, so the name always comes from the sold line.
    line.insert(QStringLiteral("nomproduit"), line.value(u"nomproduit") + u"(R)");
    // `paidBack` replaces the copied `verssement` with what the return gives back of a credit
    // line. Without it, the sold line's own `verssement` stays.
    if (paidBack) {
        line.insert(QStringLiteral("verssement"), formatWhole(*paidBack));
        // Nothing kept of a line on credit (its payments corrected down to 0): it still reads
        // as credit, with nothing paid, never as a cash sale whose price goes back.
        if (*paidBack <= 0 && !(parseReal(line.value(u"cridi")).valueOr(0) > 0))
            line.insert(QStringLiteral("cridi"), line.value(u"prixt"));
    }
    QString size = QStringLiteral("null");
    if (clothing) {
        Result<QString> taille = textOf(sold, u"taille");
        if (!taille)
            return Failure{taille.error()};
        size = std::move(taille).value();
    }
    // The return line carries the product's barcode where a sale carries its bon number, and
    // lineKind reads it that way.
    Seller returning = seller;
    returning.bonNumber = line.value(u"codebar");
    // Every piece of the line comes back: `retour` is their whole price, never one unit's.
    const Result<double> unit = parseReal(line.value(u"prixt"));
    const Result<double> pieces = parseReal(line.value(u"qt"));
    if (!unit || !pieces)
        return Failure{unit ? pieces.error() : unit.error()};
    const Result<qint64> wholeUnit = parseWhole(line.value(u"prixt"));
    const Result<qint64> wholePieces = parseWhole(line.value(u"qt"));
    const Result<qint64> wholePrice =
        wholeUnit && wholePieces ? multiplyWhole(*wholeUnit, *wholePieces) : Result<qint64>(0);
    // A line of one piece or fewer sends its unit price text as it stands. For more pieces, whole
    // values give a whole product: prixt 1500 and qt 2 send "3000". Other values give the real
    // product.
    const QString retour = !(*pieces > 1) ? line.value(u"prixt")
                           : wholeUnit && wholePieces
                               ? (wholePrice ? formatWhole(*wholePrice) : QString())
                               : formatReal(*unit * *pieces);
    // An empty `retour` can only come from the whole multiplication overflowing, so its error is
    // reported.
    if (retour.isEmpty())
        return Failure{wholePrice.error()};
    // The stamp counts positions from 1, so the line at position 0 is stamped with 1.
    const Result<FormFields> made = saleLineForm(line, position + 1, size, returning, now, retour);
    if (!made)
        return made;
    // The sold line it gives back, by the idd no edit changes.
    Result<QString> idd = textOf(sold, u"idd");
    if (!idd)
        return Failure{idd.error()};
    FormFields form = *made;
    form.append({QStringLiteral("rendu"), std::move(idd).value()});
    return form;
}

// When the form cannot be built, `done` is called with a failed result and nothing is written. The
// key is still left untouched in that case.
void postReturnLine(const ServerRow& sold, qsizetype position, bool clothing, const Seller& seller,
                    std::optional<qint64> paidBack, QByteArray& key, QObject* context,
                    LocalServer::WriteCallback done)
{
    const Result<FormFields> form =
        returnLineForm(sold, position, clothing, seller, Clock::now(), paidBack);
    if (!form) {
        done(WriteResult{false, 0, form.error()});
        return;
    }
    if (key.isEmpty())
        key = LocalServer::newWriteKey();
    LocalServer::write(QString::fromLatin1(kScript), *form, key, context, std::move(done));
}

void cri2(const QString& idd, QObject* context, LocalServer::WriteCallback done)
{
    // Marking a line returned twice leaves it as it was: no write key needs keeping.
    LocalServer::write(QString::fromLatin1(kReturnScript), {{QStringLiteral("nom"), idd}},
                       LocalServer::newWriteKey(), context, std::move(done));
}

// `par` tells the return script whether `nom` holds a line's unm or its idd. `ligne` "0" is sent
// only when no return line records this return.
FormFields markForm(const Mark& mark)
{
    FormFields form{
        {QStringLiteral("nom"), mark.value},
        {QStringLiteral("par"), mark.byUnm ? QStringLiteral("unm") : QStringLiteral("idd")}};
    if (!mark.lineRecorded)
        form.append({QStringLiteral("ligne"), QStringLiteral("0")});
    return form;
}

// This overload keeps the caller's key across calls, unlike the idd overload above, which uses a
// fresh key on each call.
void cri2(const Mark& mark, QByteArray& key, QObject* context, LocalServer::WriteCallback done)
{
    if (key.isEmpty())
        key = LocalServer::newWriteKey();
    LocalServer::write(QString::fromLatin1(kReturnScript), markForm(mark), key, context,
                       std::move(done));
}

bool closedByReturn(const ServerRow& creditRow)
{
    return creditRow.value(u"etat") == u"rendu";
}

// The row's `prixi` is used only on a row closed by a return, and only when it is not empty. Every
// other row gives its `prixt`.
QString creditPrice(const ServerRow& creditRow)
{
    const QString first = creditRow.value(u"prixi");
    return closedByReturn(creditRow) && !first.isEmpty() ? first : creditRow.value(u"prixt");
}

// Adds the cart line's barcode and size to a credit row's form, so that namesLine can later tie
// the row to its line.
FormFields namingLine(FormFields creditForm, const ServerRow& cartLine)
{
    creditForm.append({QStringLiteral("codebar"), cartLine.value(u"codebar")});
    creditForm.append({QStringLiteral("taille"), cartLine.value(u"taille")});
    return creditForm;
}

// A row without a barcode never names a line. A row with an empty size matches the line whatever
// its size.
bool namesLine(const ServerRow& credit, const ServerRow& line)
{
    const QString size = credit.value(u"taille");
    return !credit.value(u"codebar").isEmpty() &&
           credit.value(u"numbon") == line.value(u"numbon") &&
           credit.value(u"codebar") == line.value(u"codebar") &&
           (size.isEmpty() || size == line.value(u"taille"));
}

namespace {

// Bons of two clients can be equal (bon "0" of every sale made at second 0): a row of another
// client is never the line's. A line without a client name is matched as before.
bool sameClient(const ServerRow& credit, const ServerRow& line)
{
    const QString client = line.value(u"nom");
    return client.isEmpty() || credit.value(u"nom") == client;
}

} // namespace

// A line with neither a positive `verssement` nor a positive `cridi` is not on credit. Its result
// is returned with no row and 0 paid.
ReturnedCredit returnedCredit(const ServerRow& line, const QList<ServerRow>& credits)
{
    ReturnedCredit found;
    const qint64 paid = std::max<qint64>(0, parseWhole(line.value(u"verssement")).valueOr(0));
    const qint64 owed = parseWhole(line.value(u"cridi")).valueOr(0);
    found.credit = paid > 0 || owed > 0;
    found.paid = found.credit ? paid : 0;
    if (!found.credit)
        return found;
    // The row that names the line (its bon, barcode and size) is the line's. Rows made before
    // rows named their line are matched as before, by bon and product: of its quantity,
    // holding at least what was paid at the counter, and the nearest to it (two lines of one
    // product, one paid at the counter and one not); the first of equals. A row that names
    // another line is never taken.
    const ServerRow* row = nullptr;
    // The first row that names the line and whose `cridii` reads as a whole number is taken, and
    // the value-matching pass below is then skipped.
    for (const ServerRow& credit : credits) {
        if (namesLine(credit, line) && parseWhole(credit.value(u"cridii"))) {
            row = &credit;
            break;
        }
    }
    const QString bon = line.value(u"numbon");
    const QString name = line.value(u"nomproduit");
    const QString quantity = line.value(u"qt");
    std::tuple<bool, bool, qint64> best;
    for (const ServerRow& credit : credits) {
        // Ends the value-matching pass when the first loop has already found a row that names the
        // line.
        if (row && namesLine(*row, line))
            break;
        const Result<qint64> settled = parseWhole(credit.value(u"cridii"));
        if (!credit.value(u"codebar").isEmpty() || credit.value(u"numbon") != bon ||
            credit.value(u"nomproduit") != name || !parseWhole(credit.value(u"prixt")) ||
            !settled || !sameClient(credit, line))
            continue;
        // Tuples compare field by field: the same quantity first, then a paid total of at least
        // the counter's, then the nearest one. With 500 paid at the counter, rows of equal
        // quantity holding 400 and 700 give (true,false,-100) and (true,true,-200), so the 700 row
        // is taken.
        const std::tuple<bool, bool, qint64> fit{credit.value(u"qt") == quantity, *settled >= paid,
                                                 -std::abs(*settled - paid)};
        // `!row` makes the first candidate win over the default `best`. After that, only a
        // strictly better fit replaces the row, so the first of equal fits stays.
        if (!row || fit > best) {
            row = &credit;
            best = fit;
        }
    }
    if (!row)
        return found;
    found.row = row->value(u"id");
    found.rowPaid = row->value(u"cridii");
    found.closed = closedByReturn(*row);
    // Its paid total holds what was paid at the counter and every later payment; never more
    // than the row's price. The row that names the line says it all, a correction downwards
    // of what the counter took included; a row matched by its values never goes below the
    // counter's.
    const qint64 price = parseWhole(row->value(u"prixt")).valueOr(0);
    const qint64 settled = parseWhole(row->value(u"cridii")).valueOr(0);
    // The paid total is clamped to between 0 and the row's price. With a price of 3000 and a
    // `cridii` of 3500, the total is 3000. A negative price gives a cap of 0.
    const qint64 total = std::clamp<qint64>(settled, 0, std::max<qint64>(price, 0));
    found.paid = namesLine(*row, line) ? total : std::max(paid, total);
    return found;
}

namespace {

// Shared by every creditTurn call: `busy` is true while a step runs, and `waiting` holds the steps
// to start next, in the order they came.
struct Turns {
    bool busy = false;
    QList<std::function<void()>> waiting;
};

Turns& turns()
{
    static Turns kept;
    return kept;
}

// Starts the next waiting step inside the current call. When none is left, the queue is marked
// free.
void nextTurn()
{
    Turns& t = turns();
    if (t.waiting.isEmpty()) {
        t.busy = false;
        return;
    }
    t.waiting.takeFirst()();
}

} // namespace

// Runs `step` now if no credit step is running, and otherwise queues it behind the others. A step
// whose context is gone before its turn is skipped and passes the turn on.
void creditTurn(QObject* context, std::function<void(std::function<void()> finish)> step)
{
    auto start = [guard = QPointer<QObject>(context), step = std::move(step)] {
        if (!guard) {
            nextTurn();
            return;
        }
        // `finish` can be called both by the step and by the context's destroyed signal. The
        // shared flag lets only the first of these calls pass the turn on.
        auto over = std::make_shared<bool>(false);
        const auto finish = [over] {
            if (std::exchange(*over, true))
                return;
            nextTurn();
        };
        // A context gone before its step finished hands the turn on.
        QObject::connect(guard.data(), &QObject::destroyed, finish);
        step(finish);
    };
    Turns& t = turns();
    if (t.busy) {
        t.waiting.append(std::move(start));
        return;
    }
    t.busy = true;
    start();
}

void withReturnedCredit(
    const ServerRow& line, QObject* context,
    std::function<void(const Result<ReturnedCredit>& credit, std::function<void()> finish)> step)
{
    // With no credit rows passed, returnedCredit still tells whether the line is on credit. A line
    // that is not on credit runs its step at once, outside the queue, with a finish that does
    // nothing.
    const ReturnedCredit plain = returnedCredit(line, {});
    if (!plain.credit) {
        step(plain, [] {});
        return;
    }
    // Reading crid1.php inside the turn means each credit step works on rows read after the step
    // before it has finished. The step is given `finish` on success and on a read failure alike.
    creditTurn(context, [line, context, step = std::move(step)](std::function<void()> finish) {
        LocalServer::read(QStringLiteral("crid1.php"), context,
                          [line, step, finish](const ReadResult& answer) {
                              if (!answer.ok()) {
                                  step(Failure{answer.error}, finish);
                                  return;
                              }
                              step(returnedCredit(line, answer.rows), finish);
                          });
    });
}

// A line with no credit row found, or whose row a return already closed, reports success with
// status 200 and writes nothing.
void closeCredit(const ReturnedCredit& credit, QByteArray& key, QObject* context,
                 LocalServer::WriteCallback done)
{
    if (credit.row.isEmpty() || credit.closed) {
        done(WriteResult{true, 200, {}});
        return;
    }
    if (key.isEmpty())
        key = LocalServer::newWriteKey();
    LocalServer::write(QString::fromLatin1(kCreditDeleteScript),
                       {{QStringLiteral("nom"), credit.row},
                        {QStringLiteral("rendu"), formatWhole(credit.paid)},
                        {QStringLiteral("cridii"), credit.rowPaid}},
                       key, context, std::move(done));
}

// Copies the lot's name, barcode, price and supplier. The first of these that is missing fails the
// whole form.
Result<FormFields> defectForm(const ServerRow& lot)
{
    FormFields form;
    for (const char16_t* key : {u"nomproduit", u"codebar", u"prixg", u"nomfornuseur"}) {
        Result<QString> value = textOf(lot, key);
        if (!value)
            return Failure{value.error()};
        form.append({QString::fromUtf16(key), std::move(value).value()});
    }
    return form;
}

void addretour(const FormFields& form, QObject* context, LocalServer::WriteCallback done)
{
    LocalServer::write(QString::fromLatin1(kDefectScript), form, LocalServer::newWriteKey(),
                       context, std::move(done));
}

// Sale lines of the bon whose `prixt` or `qt` is missing or does not read as a number are left
// out, both from the total and from the ticket lines.
BonGathering gatherBon(const QList<ServerRow>& sales, const QList<ServerRow>& credits,
                       const QString& bon)
{
    BonGathering bonGathering;
    const auto amount = [](const ServerRow& row, QStringView key) -> std::optional<double> {
        const std::optional<QString> text = row.text(key);
        if (!text)
            return std::nullopt;
        const Result<double> value = parseReal(*text);
        return value ? std::optional(*value) : std::nullopt;
    };
    for (const ServerRow& line : sales) {
        if (line.value(u"numbon") != bon)
            continue;
        const std::optional<double> prixt = amount(line, u"prixt");
        const std::optional<double> qt = amount(line, u"qt");
        if (!prixt || !qt)
            continue;
        // A product taken back is no longer the client's: the ticket shows what was kept. A
        // price given back on kept pieces comes off their price.
        const std::optional<double> retour = amount(line, u"retour");
        double price = *prixt * *qt;
        if (retour && *retour > 0) {
            const LineKind kind = lineKind(line, *retour);
            // `recordedElsewhere` is passed as false because only the line's kind and whether its
            // pieces came back decide what the ticket shows.
            const LineCount count = lineCount(kind, *retour, *prixt, false);
            if (kind == LineKind::ReturnLine || count.piecesBack)
                continue;
            // A lower price typed on kept pieces comes off the line's price. With prixt 1000, qt 2
            // and retour 200, the line adds 2000 - 200 × 2 = 1600.
            price -= givenBackOf(count, {*retour, *prixt, *qt}, price);
        }
        bonGathering.total += price;
        bonGathering.lines.append(line);
    }
    for (const ServerRow& row : credits) {
        if (row.value(u"numbon") != bon)
            continue;
        const std::optional<double> prixt = amount(row, u"prixt");
        const std::optional<double> cridii = amount(row, u"cridii");
        if (!prixt || !cridii)
            continue;
        // When several credit rows carry the bon, the client's name is taken from the last one.
        // The credit adds up each row's price less what was paid on it.
        bonGathering.client = row.value(u"nom");
        bonGathering.credit += *prixt - *cridii;
    }
    return bonGathering;
}

// The line number is turned into `unm` exactly as in saleLineForm, so a sale's local form and its
// cloud document share one stamp for the same number and time.
Result<CloudDocument> cloudSaleDoc(const ServerRow& line, qint64 lineNumber, const QString& user,
                                   const QString& size, const QString& shopPhone,
                                   const QDateTime& now)
{
    const Result<qint64> stamp = lineStamp(lineNumber, now);
    if (!stamp)
        return Failure{stamp.error()};
    CloudDocument document;
    for (const char16_t* key :
         {u"id", u"nomproduit", u"prixg", u"prixt", u"priixbini", u"codebar"}) {
        const Result<QString> value = textOf(line, key);
        if (!value)
            return Failure{value.error()};
        document.addString(QString::fromUtf16(key), *value);
    }
    const QDate day = now.date();
    document.addString(QStringLiteral("date"), formatDate(day, DatePattern::YearMonthDay))
        .addString(QStringLiteral("yearr"), formatDate(day, DatePattern::Year))
        .addString(QStringLiteral("mois"), formatDate(day, DatePattern::YearMonth))
        .addString(QStringLiteral("telephone"), shopPhone)
        .addString(QStringLiteral("user"), user)
        .addString(QStringLiteral("unm"), formatWhole(*stamp))
        .addString(QStringLiteral("taille"), size);
    return document;
}

// Stops at the first `prixt` or `qt` that is missing or not whole. The message counts lines from 1
// and shows the text it read, or nothing when the key is absent.
Result<bool> checkAmounts(const QList<ServerRow>& cart)
{
    for (qsizetype i = 0; i < cart.size(); ++i) {
        for (const char16_t* key : {u"prixt", u"qt"}) {
            const std::optional<QString> text = cart[i].text(key);
            if (!text || !parseWhole(*text))
                return Failure{QStringLiteral("line %1: %2 \"%3\" is not a whole number")
                                   .arg(i + 1)
                                   .arg(QString::fromUtf16(key), text.value_or(QString()))};
        }
    }
    return true;
}

// The same key is given back only while the line under that identity is unchanged. A changed line
// gets a new key, which replaces the old one.
QByteArray LineKeys::keyFor(const ServerRow& line)
{
    const QString identity = cart::lineKey(line);
    const auto sent = m_sent.constFind(identity);
    if (sent != m_sent.cend() && sent->line == line)
        return sent->key;
    const QByteArray key = LocalServer::newWriteKey();
    m_sent.insert(identity, Sent{line, key});
    return key;
}

// After this, the next keyFor of the same identity makes a new key.
void LineKeys::forget(const ServerRow& line)
{
    m_sent.remove(cart::lineKey(line));
}

} // namespace shop::sale
