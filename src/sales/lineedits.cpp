#include "sales/lineedits.h"

#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/salemoney.h"

#include <QDate>

#include <memory>

namespace shop::history {

Result<FormFields> lineEditForm(const QString& idd, const EditTexts& texts, EditField* bad)
{
    const auto refuse = [bad](EditField field, const QString& why) -> Result<FormFields> {
        if (bad)
            *bad = field;
        return Failure{why};
    };
    const Result<qint64> purchase = parseWhole(texts.purchase);
    if (!purchase)
        return refuse(EditField::Purchase, purchase.error());
    const Result<qint64> sale = parseWhole(texts.sale);
    if (!sale)
        return refuse(EditField::Sale, sale.error());
    const Result<qint64> retour = parseWhole(texts.retour);
    if (!retour || *retour < 0)
        return refuse(EditField::Return, QString::fromUtf16(invalidNumber));
    const Result<qint64> quantity = parseWhole(texts.quantity);
    if (!quantity || *quantity < 0)
        return refuse(EditField::Quantity, QString::fromUtf16(invalidNumber));
    return FormFields{{QStringLiteral("id"), idd},
                      {QStringLiteral("prixg"), texts.purchase},
                      {QStringLiteral("prixt"), texts.sale},
                      {QStringLiteral("priixbini"), formatReal(double(*sale) - double(*purchase))},
                      {QStringLiteral("stock"), texts.quantity},
                      {QStringLiteral("retour"), texts.retour}};
}

bool givenBackAlready(const ServerRow& line)
{
    const Result<sale::LineKind> kind = sale::lineKind(line);
    if (!kind || *kind != sale::LineKind::Returned)
        return false;
    const Result<double> retour = parseReal(line.value(u"retour"));
    const Result<double> price = parseReal(line.value(u"prixt"));
    return retour && price && sale::piecesBack(*retour, *price);
}

bool refusesReturnPrice(const EditTexts& texts, const ServerRow& line)
{
    if (!givenBackAlready(line))
        return false;
    const Result<double> typed = parseReal(texts.retour);
    const Result<double> own = parseReal(line.value(u"retour"));
    // 0 (no price given back), its own mark, or the new sale price the mark follows, change
    // nothing: the line stays given back.
    return !(typed && own && (*typed == 0 || *typed == *own || texts.retour == texts.sale));
}

FormFields forLine(FormFields form, const ServerRow& line)
{
    const Result<sale::LineKind> kind = sale::lineKind(line);
    const bool returnLine = kind && *kind == sale::LineKind::ReturnLine;
    const bool givenBack = givenBackAlready(line);
    if (!returnLine && !givenBack)
        return form;
    QString sale;
    for (const auto& [key, value] : form) {
        if (key == u"prixt")
            sale = value;
    }
    for (auto& [key, value] : form) {
        if (key == u"retour")
            value = returnLine ? line.value(u"retour") : sale;
    }
    return form;
}

Result<FormFields> redateForm(const QString& idd, const QString& day)
{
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
              std::function<void(const QStringList& failed)> done)
{
    if (posts.isEmpty()) {
        done({});
        return;
    }
    struct Batch {
        qsizetype waiting = 0;
        QList<bool> failed;
    };
    auto batch = std::make_shared<Batch>();
    batch->waiting = posts.size();
    batch->failed.fill(false, posts.size());
    for (qsizetype i = 0; i < posts.size(); ++i) {
        LocalServer::write(script, posts[i].fields, LocalServer::newWriteKey(), context,
                           [batch, i, posts, done](const WriteResult& result) {
                               batch->failed[i] = !result.ok;
                               if (--batch->waiting > 0)
                                   return;
                               QStringList failed;
                               for (qsizetype k = 0; k < posts.size(); ++k) {
                                   if (batch->failed[k])
                                       failed.append(posts[k].idd);
                               }
                               done(failed);
                           });
    }
}

} // namespace shop::history
