/*
 * Builds the bodies that the sales history posts for a sale line's edit, re-date and delete, and
 * posts them. `lineEditForm` checks the typed texts and builds the edit body from them. `forLine`
 * then fits that body to the stored line: it moves the average figures, adds `retour_lu` and pins
 * `retour` on returned lines. `returnPriceRefusal` judges a typed return price against the line as
 * read. `postEach` sends one body per line and reports, in the given order, which posts failed and
 * which the server refused as changed.
 */
#include "sales/lineedits.h"

#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/salemoney.h"

#include <QDate>

#include <algorithm>

#include <memory>

namespace shop::history {

Result<FormFields> lineEditForm(const QString& idd, const EditTexts& texts, EditField* bad)
{
    // Sets `bad` only when a pointer is given. Because the checks run purchase, sale, return,
    // quantity, `bad` names the first field in that order that fails.
    const auto refuse = [bad](EditField field, const QString& why) -> Result<FormFields> {
        if (bad)
            *bad = field;
        return Failure{why};
    };
    // A price below 0 would turn a sale into money paid out, or its cost into profit.
    const Result<qint64> purchase = parseWhole(texts.purchase);
    if (!purchase || *purchase < 0)
        return refuse(EditField::Purchase, QString::fromUtf16(invalidNumber));
    const Result<qint64> sale = parseWhole(texts.sale);
    if (!sale || *sale < 0)
        return refuse(EditField::Sale, QString::fromUtf16(invalidNumber));
    const Result<qint64> retour = parseWhole(texts.retour);
    if (!retour || *retour < 0)
        return refuse(EditField::Return, QString::fromUtf16(invalidNumber));
    const Result<qint64> quantity = parseWhole(texts.quantity);
    if (!quantity || *quantity < 0)
        return refuse(EditField::Quantity, QString::fromUtf16(invalidNumber));
    // `priixbini` comes from the parsed whole numbers, so "200" and "500" give
    // `formatReal(300.0)`. Every other field keeps the text exactly as typed.
    return FormFields{{QStringLiteral("id"), idd},
                      {QStringLiteral("prixg"), texts.purchase},
                      {QStringLiteral("prixt"), texts.sale},
                      {QStringLiteral("priixbini"), formatReal(double(*sale) - double(*purchase))},
                      {QStringLiteral("stock"), texts.quantity},
                      {QStringLiteral("retour"), texts.retour}};
}

bool givenBackAlready(const ServerRow& line)
{
    // If the kind, `retour` or `prixt` does not read, the answer is false. Only a line of kind
    // Returned whose two figures `sale::piecesBack` accepts counts as given back.
    const Result<sale::LineKind> kind = sale::lineKind(line);
    if (!kind || *kind != sale::LineKind::Returned)
        return false;
    const Result<double> retour = parseReal(line.value(u"retour"));
    const Result<double> price = parseReal(line.value(u"prixt"));
    return retour && price && sale::piecesBack(*retour, *price);
}

ReturnRefusal returnPriceRefusal(const EditTexts& texts, const ServerRow& line)
{
    const Result<double> typed = parseReal(texts.retour);
    const Result<double> sale = parseReal(texts.sale);
    // Runs before the kind is looked at, so it holds for every line. If either text does not
    // parse, this check lets the price through to the ones below.
    if (typed && sale && *typed > *sale)
        return ReturnRefusal::AboveSale;
    const Result<double> own = parseReal(line.value(u"retour"));
    const Result<sale::LineKind> kind = sale::lineKind(line);
    // A return record takes only 0 or its own stored `retour`. With a stored 300, typing 300 or 0
    // gives None and typing 150 gives ReturnRecord, as does a typed or stored value that does not
    // parse.
    if (kind && *kind == sale::LineKind::ReturnLine)
        return typed && own && (*typed == 0 || *typed == *own) ? ReturnRefusal::None
                                                               : ReturnRefusal::ReturnRecord;
    // On a line neither a return record nor given back, any price that passed the sale check is
    // accepted.
    if (!givenBackAlready(line))
        return ReturnRefusal::None;
    // 0 (no price given back), its own mark, or the new sale price the mark follows, change
    // nothing: the line stays given back.
    return typed && own && (*typed == 0 || *typed == *own || texts.retour == texts.sale)
               ? ReturnRefusal::None
               : ReturnRefusal::GivenBack;
}

bool refusesReturnPrice(const EditTexts& texts, const ServerRow& line)
{
    // Collapses every refusal kind into true; callers that need the reason use
    // `returnPriceRefusal`.
    return returnPriceRefusal(texts, line) != ReturnRefusal::None;
}

namespace {

// Gives the value of the first entry with that name, or an empty QString when none has it.
QString formValue(const FormFields& form, QStringView key)
{
    for (const auto& [name, value] : form) {
        if (name == key)
            return value;
    }
    return {};
}

// The line's average cost moves with a correction of its cost, by as much, and its average
// profit is its price less that average: the average figures follow the edit as the plain
// ones do. A line without an average cost (0: a manual entry, a repair) keeps none.
void followAverage(FormFields& form, const ServerRow& line)
{
    // Nothing is added when any of the four values does not parse or the stored average is 0 or
    // below. With `prixg2` 120, stored `prixg` 100, a new cost of 110 and a price of 200, `prixg2`
    // becomes 130 and `priixbini2` becomes 70.
    const Result<double> average = parseReal(line.value(u"prixg2"));
    const Result<double> oldCost = parseReal(line.value(u"prixg"));
    const Result<double> cost = parseReal(formValue(form, u"prixg"));
    const Result<double> price = parseReal(formValue(form, u"prixt"));
    if (!average || *average <= 0 || !oldCost || !cost || !price)
        return;
    // The clamp stops a large cost cut from driving the average below 0: an average of 20 with a
    // cost going from 100 to 50 gives 0, not -30.
    const double moved = std::max(0.0, *average + (*cost - *oldCost));
    form.append({QStringLiteral("prixg2"), formatReal(moved)});
    form.append({QStringLiteral("priixbini2"), formatReal(*price - moved)});
}

} // namespace

FormFields forLine(FormFields form, const ServerRow& line)
{
    followAverage(form, line);
    // Sends the stored `retour` only when the line has that key; the header describes the server's
    // use of it.
    if (line.contains(u"retour"))
        form.append({QStringLiteral("retour_lu"), line.value(u"retour")});
    const Result<sale::LineKind> kind = sale::lineKind(line);
    const bool returnLine = kind && *kind == sale::LineKind::ReturnLine;
    const bool givenBack = givenBackAlready(line);
    // Ordinary lines keep `retour` as typed, checked earlier by `returnPriceRefusal`.
    if (!returnLine && !givenBack)
        return form;
    // Taken from the body, so it is the sale text as typed. A given-back line's `retour` follows
    // it, and a return record gets its stored `retour` back, even when 0 was typed.
    const QString sale = formValue(form, u"prixt");
    // Every `retour` entry in the body is rewritten, not just the first.
    for (auto& [key, value] : form) {
        if (key == u"retour")
            value = returnLine ? line.value(u"retour") : sale;
    }
    return form;
}

Result<FormFields> redateForm(const QString& idd, const QString& day)
{
    // Year and month are the first 4 and 7 characters of the checked day: "2024-03-05" gives
    // `yearr` "2024" and `mois` "2024-03".
    const QString pattern = QStringLiteral("yyyy-MM-dd");
    const QDate date = QDate::fromString(day, pattern);
    // fromString also takes texts it would write differently; only the written form counts.
    if (!date.isValid() || date.toString(pattern) != day)
        return Failure{QStringLiteral("not a day written yyyy-MM-dd: ") + day};
    return FormFields{{QStringLiteral("id"), idd},
                      {QStringLiteral("yearr"), day.left(4)},
                      {QStringLiteral("mois"), day.left(7)},
                      {QStringLiteral("date"), day}};
}

FormFields deleteForm(const QString& idd)
{
    return {{QStringLiteral("nom"), idd}};
}

void postEach(const QString& script, const QList<LinePost>& posts, QObject* context,
              std::function<void(const QStringList& failed, const QStringList& changed)> done)
{
    // With no posts, `done` runs at once, before returning, with two empty lists.
    if (posts.isEmpty()) {
        done({}, {});
        return;
    }
    struct Batch {
        qsizetype waiting = 0;
        QList<WriteResult> results;
    };
    // Every callback holds this shared block, so the counter and results outlive `postEach` until
    // the last answer. Each answer lands in slot `i`, so the lists follow the order given, not the
    // order of arrival.
    auto batch = std::make_shared<Batch>();
    batch->waiting = posts.size();
    batch->results.resize(posts.size());
    for (qsizetype i = 0; i < posts.size(); ++i) {
        LocalServer::write(script, posts[i].fields, LocalServer::newWriteKey(), context,
                           [batch, i, posts, done](const WriteResult& result) {
                               batch->results[i] = result;
                               // Only the answer that brings the count to 0 builds the lists, so
                               // `done` runs exactly once.
                               if (--batch->waiting > 0)
                                   return;
                               QStringList failed, changed;
                               for (qsizetype k = 0; k < posts.size(); ++k) {
                                   if (batch->results[k].ok)
                                       continue;
                                   failed.append(posts[k].idd);
                                   // A 409 answer is listed in both `failed` and `changed`.
                                   if (batch->results[k].status == 409)
                                       changed.append(posts[k].idd);
                               }
                               done(failed, changed);
                           });
    }
}

} // namespace shop::history
