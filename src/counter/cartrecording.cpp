#include "counter/cartrecording.h"

#include "platform/cloudstore.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "widgets/language.h"

#include <QLoggingCategory>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {

void postCart(const CartPost& post, sale::LineKeys& keys, QObject* context,
              std::function<void(const ServerRow&, qint64)> recorded,
              std::function<void(const QStringList&, const QStringList&)> done)
{
    struct Pending {
        int remaining = 0;
        QStringList recorded, failed; // barcodes
    };
    auto pending = std::make_shared<Pending>();
    pending->remaining = int(post.lines.size());
    const QDateTime now = Clock::now();
    for (qsizetype i = 0; i < post.lines.size(); ++i) {
        const ServerRow& line = post.lines.at(i);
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
            --pending->remaining;
            continue;
        }
        LocalServer::write(
            QString::fromLatin1(sale::kScript), *form, keys.keyFor(line), context,
            [pending, line, codebar, lineNumber, recorded, done](const WriteResult& answer) {
                if (answer.ok) {
                    pending->recorded.append(codebar);
                    recorded(line, lineNumber);
                } else {
                    qCWarning(lcCounter).noquote()
                        << "sale line" << lineNumber << "not recorded:" << answer.error;
                    pending->failed.append(codebar);
                }
                if (--pending->remaining == 0)
                    done(pending->recorded, pending->failed);
            });
    }
    if (pending->remaining == 0)
        done(pending->recorded, pending->failed);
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
