#include "counter/cartrecording.h"

#include "platform/cloudstore.h"
#include "records/cartrules.h"
#include "records/clock.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/localserver.h"
#include "widgets/language.h"

#include <QLoggingCategory>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {

CartRecorder::CartRecorder(CounterSale counter, QObject* parent)
    : QObject(parent), m_counter(std::move(counter))
{
}

bool CartRecorder::stored(const ServerRow& line) const
{
    const auto found = m_stored.constFind(line.value(u"codebar"));
    return found != m_stored.cend() && *found == line;
}

void CartRecorder::record(const CartPost& post, const QStringList& unset,
                          std::function<void(const RecordedSale&)> after)
{
    const Language& language = m_counter.language;
    const RecordedSale sale{*m_counter.cart, post.seller.bonNumber};
    // A price or quantity that is not a whole number would record a line that no total,
    // ticket or statistic can read: nothing of the cart is sent.
    if (const Result<bool> amounts = sale::checkAmounts(sale.lines); !amounts) {
        qCWarning(lcCounter).noquote() << "sale not recorded:" << amounts.error();
        m_counter.tell(notRecordedTitle(language),
                       language.pick(u"Le prix ou la quantité d'une ligne n'est pas un nombre "
                                     u"entier : rien n'a été enregistré.",
                                     u"سعر أو كمية أحد الأسطر ليس عددا صحيحا: لم يسجل أي شيء."));
        return;
    }
    if (!unset.isEmpty()) {
        qCWarning(lcCounter).noquote()
            << "sale not recorded: preference(s) not set:" << unset.join(u", ");
        m_counter.tell(notRecordedTitle(language),
                       language.pick(u"Le vendeur ou le téléphone de la boutique n'est pas réglé "
                                     u": rien n'a été enregistré, le panier est gardé.",
                                     u"البائع أو هاتف المحل غير محدد: لم يسجل أي شيء، بقيت السلة."));
        return;
    }

    struct Pending {
        int remaining = 0;
        QStringList recorded, failed; // barcodes
    };
    auto pending = std::make_shared<Pending>();
    const auto answered = [this, pending, sale, after] {
        if (--pending->remaining == 0)
            finish(sale, pending->recorded, pending->failed, after);
    };
    m_busy = true;
    pending->remaining = 1; // held until every post has started
    const QDateTime now = Clock::now();
    for (qsizetype i = 0; i < sale.lines.size(); ++i) {
        const ServerRow& line = sale.lines.at(i);
        if (stored(line))
            continue; // a later command never posts it again
        const QString codebar = line.value(u"codebar");
        const qint64 lineNumber = i + 1;
        const std::optional<QString> size = sale::recordedSize(line, post.clothing, post.f1);
        const Result<FormFields> form =
            size ? sale::saleLineForm(line, lineNumber, *size, post.seller, now)
                 : Result<FormFields>(Failure{QStringLiteral("the line has no size")});
        if (!form) {
            qCWarning(lcCounter).noquote()
                << "sale line" << lineNumber << "not sent:" << form.error();
            pending->failed.append(codebar);
            continue;
        }
        ++pending->remaining;
        LocalServer::write(
            QString::fromLatin1(sale::kScript), *form, m_keys.keyFor(line), this,
            [this, pending, line, codebar, lineNumber, answered](const WriteResult& answer) {
                if (answer.ok) {
                    pending->recorded.append(codebar);
                    m_keys.forget(codebar);
                    m_stored.insert(codebar, line);
                    if (m_counter.recorded)
                        m_counter.recorded(line, lineNumber);
                } else {
                    qCWarning(lcCounter).noquote()
                        << "sale line" << lineNumber << "not recorded:" << answer.error;
                    pending->failed.append(codebar);
                }
                answered();
            });
    }
    answered();
}

void CartRecorder::finish(const RecordedSale& sale, const QStringList& recorded,
                          const QStringList& failed,
                          const std::function<void(const RecordedSale&)>& after)
{
    m_busy = false;
    // The reload of the sale lines runs once every post has answered, so that it holds the
    // lines just stored (the next scan's last-piece warning counts them).
    m_counter.reloadSales();
    emit finished();
    if (failed.isEmpty()) {
        after(sale);
        return;
    }
    // Nothing is lost: the lines the server took leave the cart, the others stay for a new
    // try, and no ticket says the sale was made.
    QList<ServerRow> taken;
    for (const ServerRow& line : sale.lines) {
        if (recorded.contains(line.value(u"codebar")))
            taken.append(line);
    }
    leave(taken);
    m_counter.redraw();
    m_counter.tell(notRecordedTitle(m_counter.language),
                   notRecordedText(m_counter.language, failed.size()));
}

void CartRecorder::leave(const QList<ServerRow>& sale)
{
    QList<ServerRow>& cart = *m_counter.cart;
    for (const ServerRow& line : sale) {
        const QString codebar = line.value(u"codebar");
        forget(codebar);
        const qsizetype at = cart::findProduct(cart, codebar);
        if (at < 0)
            continue;
        // A product scanned again while the sale was recorded raised its line: what was added
        // stays in the cart as a line of the next sale.
        const Result<qint64> now = parseWhole(cart.at(at).value(u"qt"));
        const Result<qint64> sold = parseWhole(line.value(u"qt"));
        if (now && sold && *now > *sold)
            cart[at].insert(QStringLiteral("qt"), formatWhole(*now - *sold));
        else
            cart.removeAt(at);
    }
}

void CartRecorder::forget(const QString& codebar)
{
    m_stored.remove(codebar);
    m_keys.forget(codebar);
}

void CartRecorder::clear()
{
    m_stored.clear();
    m_keys.clear();
}

void copyToCloud(const ServerRow& line, qint64 lineNumber, bool clothing, const QString& user,
                 const QString& shopPhone, QObject* context)
{
    const QString size =
        clothing ? line.text(u"taille").value_or(QStringLiteral("null")) : QStringLiteral("null");
    const Result<CloudDocument> document =
        sale::cloudSaleDoc(line, lineNumber, user, size, shopPhone, Clock::now());
    if (!document) {
        qCWarning(lcCounter).noquote() << "cloud copy not made:" << document.error();
        return;
    }
    CloudStore::add(QString::fromLatin1(sale::kCloudCollection), *document, context);
}

QString notRecordedTitle(const Language& language)
{
    return language.pick(u"Vente non enregistrée", u"لم يتم تسجيل البيع");
}

QString notRecordedText(const Language& language, qsizetype failed)
{
    const QString count = QString::number(failed);
    return language.pick(u"Le serveur local n'a pas enregistré " + count +
                             u" ligne(s) : elles restent dans le panier. Vérifiez le serveur "
                             u"puis refaites la vente.",
                         u"لم يسجل الخادم المحلي " + count +
                             u" سطر: بقيت في السلة. تحقق من الخادم ثم أعد البيع.");
}

QString unreadableLineTitle(const Language& language)
{
    return language.pick(u"Ligne illisible", u"سطر غير مقروء");
}

QString unreadableLineText(const Language& language)
{
    return language.pick(
        u"Le prix ou la quantité de ce produit n'est pas un nombre entier : rien n'a été changé.",
        u"سعر أو كمية هذا المنتج ليس عددا صحيحا: لم يتغير شيء.");
}

} // namespace shop
