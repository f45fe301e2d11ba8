/*
 * Reads credit rows' prixt and cridii strings, sums them, checks payments against them, and builds
 * the form fields a payment posts. Rows are read either as whole numbers, for somme, openRows and
 * the 64-bit overflow-checked sums, or as reals, for clientSums and owedText. A row that does not
 * parse stops the work and its error is reported. Paid sums use what the shop kept: cridii less
 * what a return of the row's line gave back, rounded. paidTotalForm nests the payment line under
 * vente_ keys so that the total and the line travel in one write.
 */
#include "accounts/creditrules.h"

#include "records/datepatterns.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/salemoney.h"
#include "records/salerecord.h"

#include <QtNumeric>

#include <cmath>

namespace shop::credit {
namespace {

using namespace Qt::StringLiterals;

// Names the row id, the raw text and the key, so that the reported error points to the exact cell.
QString unreadable(const ServerRow& row, QStringView key)
{
    return u"credit row "_s + row.value(u"id") + u": \""_s + row.value(key) + u"\" under "_s + key +
           u" is not a number"_s;
}

// A row's price and paid total, both read with the same rule: whole numbers where the sums
// are whole, reals where the screen shows them as reals; and what of the paid total stayed
// with the shop (`kept`): all of it, less what a return of its line gave back.
template <class T> struct Amounts {
    T prixt = 0;
    T cridii = 0;
    T kept = 0;
};
using WholePair = Amounts<qint64>;
using RealPair = Amounts<double>;

// parse is parseWhole or parseReal. kept rounds the given-back amount to the nearest whole before
// subtracting it, for both types: with cridii 500 and 200.4 given back, kept is 300.
template <class T> Result<Amounts<T>> amounts(const ServerRow& row, Result<T> (*parse)(QStringView))
{
    const Result<T> prixt = parse(row.value(u"prixt"));
    if (!prixt)
        return Failure{unreadable(row, u"prixt")};
    const Result<T> cridii = parse(row.value(u"cridii"));
    if (!cridii)
        return Failure{unreadable(row, u"cridii")};
    return Amounts<T>{*prixt, *cridii, *cridii - T(std::round(sale::givenBackOnCredit(row)))};
}

Result<WholePair> wholePair(const ServerRow& row)
{
    return amounts(row, &parseWhole);
}

Result<RealPair> realPair(const ServerRow& row)
{
    return amounts(row, &parseReal);
}

// Adds a row's owed and paid amounts to the sums; false when a sum would leave 64 bits.
bool addRow(qint64& outstanding, qint64& paid, const WholePair& row)
{
    // Owed is prixt minus cridii. Each of the three steps is overflow-checked, but && stops at the
    // first failure, so an earlier sum may already be changed. For prixt 1000, cridii 400 and kept
    // 300, outstanding grows by 600 and paid by 300.
    qint64 owed = 0;
    return !qSubOverflow(row.prixt, row.cridii, &owed) &&
           !qAddOverflow(outstanding, owed, &outstanding) && !qAddOverflow(paid, row.kept, &paid);
}

QString tooLarge(const ServerRow& row)
{
    return u"credit row "_s + row.value(u"id") + u": the sums leave 64 bits"_s;
}

} // namespace

AllTotals somme(const QList<ServerRow>& rows)
{
    AllTotals totals;
    for (const ServerRow& row : rows) {
        const Result<WholePair> pair = wholePair(row);
        // An unreadable row ends the loop; totals keep the sums of the rows before it, along with
        // the error.
        if (!pair) {
            totals.error = pair.error();
            break;
        }
        // Adding into a copy means a failing addRow leaves totals exactly at the last rows that
        // fitted.
        AllTotals next = totals;
        if (!addRow(next.outstanding, next.paid, *pair)) {
            totals.error = tooLarge(row);
            break;
        }
        totals = next;
    }
    return totals;
}

ClientChoice chooseClient(const QList<ServerRow>& rows, const QString& telephone)
{
    QList<ServerRow> hers;
    for (const ServerRow& row : rows) {
        if (row.value(u"telephone") == telephone)
            hers.append(row);
    }
    const ClientSums sums = clientSums(hers);
    ClientChoice choice;
    // Only the rows counted before the first unreadable one are kept, so rows and sums agree. The
    // name comes from the last of them and stays empty when none was counted.
    choice.rows = hers.first(sums.counted);
    choice.outstanding = sums.outstanding;
    choice.paid = sums.paid;
    choice.error = sums.error;
    if (!choice.rows.isEmpty())
        choice.name = choice.rows.last().value(u"nom");
    return choice;
}

ClientSums clientSums(const QList<ServerRow>& rows)
{
    ClientSums sums;
    for (const ServerRow& row : rows) {
        const Result<RealPair> pair = realPair(row);
        if (!pair) {
            sums.error = pair.error();
            break;
        }
        // Real sums have no overflow check.
        sums.outstanding += pair->prixt - pair->cridii;
        sums.paid += pair->kept;
        ++sums.counted;
    }
    return sums;
}

Result<OpenRows> openRows(const QList<ServerRow>& rows)
{
    OpenRows open;
    for (const ServerRow& row : rows) {
        const Result<WholePair> pair = wholePair(row);
        if (!pair)
            return Failure{pair.error()};
        // Rows paid off (cridii at or above prixt) are neither listed nor summed.
        if (pair->cridii >= pair->prixt)
            continue;
        // Unlike somme, any failure here discards everything read so far.
        if (!addRow(open.outstanding, open.paid, *pair))
            return Failure{tooLarge(row)};
        open.rows.append(row);
    }
    return open;
}

Result<QString> owedText(const ServerRow& row)
{
    const Result<RealPair> pair = realPair(row);
    if (!pair)
        return Failure{pair.error()};
    // With prixt 1000 and cridii 250, formatReal receives 750.
    return formatReal(pair->prixt - pair->cridii);
}

bool shownSettled(const ServerRow& row)
{
    // Compares the raw texts, so differently written equal numbers do not count as settled.
    return row.value(u"prixt") == row.value(u"cridii");
}

std::optional<Refusal> checkPayment(qint64 paidAtOpening, qint64 prixt, const QString& payment,
                                    qint64* newTotal)
{
    const Result<qint64> amount = parseWhole(payment);
    if (!amount)
        return Refusal{u"Le versement doit être un nombre entier."_s,
                       u"يجب أن يكون المبلغ عددا صحيحا."_s};
    qint64 total = 0;
    // The new total must stay within 0..prixt. With 300 already paid and prixt 1000, a payment of
    // 700 gives 1000 and is accepted; 800 gives 1100 and is refused. newTotal is written only on
    // acceptance.
    if (qAddOverflow(paidAtOpening, *amount, &total) || total < 0 || total > prixt)
        return Refusal{u"Le total versé doit rester entre 0 et "_s + formatWhole(prixt) + u"."_s,
                       u"يجب أن يبقى المبلغ المدفوع بين 0 و "_s + formatWhole(prixt) + u"."_s};
    if (newTotal)
        *newTotal = total;
    return std::nullopt;
}

std::optional<Refusal> checkOpen(const ServerRow& row)
{
    if (!sale::closedByReturn(row))
        return std::nullopt;
    return Refusal{u"Ce crédit est fermé : son produit a été retourné et ce qui était versé a "
                   "été rendu avec le retour. Il ne prend plus de versement."_s,
                   u"هذا الدين مغلق: أُرجع منتوجه ورُدّ ما دُفع عنه مع الإرجاع. لا يقبل أي دفع "
                   "بعد الآن."_s};
}

std::optional<Refusal> checkPaidTotal(qint64 prixt, const QString& total)
{
    const Result<qint64> amount = parseWhole(total);
    // Checks an absolute paid total, not an increment, against the same 0..prixt range.
    if (!amount || *amount < 0 || *amount > prixt)
        return Refusal{
            u"La somme versée doit être un nombre entier de 0 à "_s + formatWhole(prixt) + u"."_s,
            u"يجب أن يكون المبلغ الكلي عددا صحيحا من 0 إلى "_s + formatWhole(prixt) + u"."_s};
    return std::nullopt;
}

std::optional<ServerRow> settledRow(const QList<ServerRow>& rows, const QString& id,
                                    const QString& payment)
{
    for (const ServerRow& row : rows) {
        // Returns the first row with that id whose prixt text equals the payment text exactly, or
        // nothing otherwise.
        if (row.value(u"id") == id && row.value(u"prixt") == payment)
            return row;
    }
    return std::nullopt;
}

Result<FormFields> paymentLine(const QString& user, const QString& payment, const QDateTime& now,
                               const QString& rowId)
{
    const Result<qint64> stamp = sale::lineStamp(2, now);
    if (!stamp)
        return Failure{stamp.error()};
    // verssement carries the payment. CreditPayment's postName looks for this key to name the
    // post.
    FormFields line{
        {u"id"_s, u"Verrsement"_s},
        {u"nomproduit"_s, u"Verrsement"_s},
        {u"prixg"_s, u"0"_s},
        {u"prixt"_s, u"0"_s},
        {u"priixbini"_s, u"0"_s},
        {u"codebar"_s, u" 0"_s},
        {u"time"_s, formatDate(now.date(), DatePattern::WeekdayMonthDay)},
        {u"unm"_s, formatWhole(*stamp)},
        {u"user"_s, user},
        {u"taille"_s, u"null"_s},
        {u"numbon"_s, u"0012457545421"_s},
        {u"verssement"_s, payment},
        {u"cridi"_s, u"0"_s},
        {u"retour"_s, u"0"_s},
        {u"qt"_s, u"0"_s},
        {u"prixg2"_s, u"0"_s},
        {u"priixbini2"_s, u"0"_s},
    };
    // The credit key links the line to its row, and only when a row id is given.
    if (!rowId.isEmpty())
        line.append({u"credit"_s, rowId});
    return line;
}

FormFields paidTotalForm(const QString& rowId, const QString& total, const QString& paidRead,
                         const FormFields& line)
{
    // nom carries the row id, cridi the new total and cridii the paid total as read. Each line
    // field follows with a vente_ prefix, so verssement becomes vente_verssement.
    FormFields form{{u"nom"_s, rowId}, {u"cridi"_s, total}, {u"cridii"_s, paidRead}};
    for (const auto& [key, value] : line)
        form.append({u"vente_"_s + key, value});
    return form;
}

FormFields settledLine(const ServerRow& row, const QDateTime& now)
{
    // Copies the row's product fields into a sale line; the row's prixbene goes under priixbini,
    // and credit points back to the row id.
    return FormFields{
        {u"id"_s, u"0"_s},
        {u"nomproduit"_s, row.value(u"nomproduit")},
        {u"prixg"_s, row.value(u"prixg")},
        {u"prixt"_s, row.value(u"prixt")},
        {u"priixbini"_s, row.value(u"prixbene")},
        {u"time"_s, formatDate(now.date(), DatePattern::WeekdayMonthDay)},
        {u"credit"_s, row.value(u"id")},
    };
}

} // namespace shop::credit
