#include "counter/cartrecording.h"

#include "platform/cloudstore.h"
#include "records/cartrules.h"
#include "records/clock.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/localserver.h"
#include "widgets/language.h"

#include <QLoggingCategory>

#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {

CartRecorder::CartRecorder(CounterSale counter, QObject* parent)
    : QObject(parent), m_counter(std::move(counter))
{
}

namespace {

qint64 quantityOf(const ServerRow& line)
{
    return parseWhole(line.value(u"qt")).valueOr(0);
}

QString formValue(const FormFields& form, QStringView key)
{
    for (const auto& [name, value] : form) {
        if (name == key)
            return value;
    }
    return {};
}

// The credit row the server made of that posted form (its renamed keys read back).
bool madeOf(const ServerRow& row, const FormFields& form)
{
    static const std::pair<const char16_t*, const char16_t*> keys[] = {
        {u"nom", u"nom"},       {u"nomproduit", u"nomproduit"}, {u"prixt", u"prixt"},
        {u"prixg", u"prixg"},   {u"numbon", u"numbon"},         {u"cridi", u"cridii"},
        {u"qut", u"qt"}};
    for (const auto& [posted, read] : keys) {
        if (row.value(read) != formValue(form, posted))
            return false;
    }
    return true;
}

void unmark(ServerRow& line)
{
    line.insert(QStringLiteral("cridi"), QStringLiteral("0"));
    line.insert(QStringLiteral("verssement"), QStringLiteral("0"));
}

} // namespace

QString CartRecorder::lineKey(const ServerRow& line)
{
    return cart::lineKey(line);
}

qsizetype CartRecorder::findLine(const QList<ServerRow>& cart, const QString& key)
{
    for (qsizetype i = 0; i < cart.size(); ++i) {
        if (lineKey(cart.at(i)) == key)
            return i;
    }
    return -1;
}

bool CartRecorder::holdsPurchase() const
{
    if (!m_recorded.isEmpty() || m_creditPosted)
        return true;
    for (const Held& held : m_held) {
        if (!held.pending.isEmpty() || held.doubt)
            return true;
    }
    return false;
}

bool CartRecorder::keepsBon() const
{
    return !m_numbon.isEmpty() && (!m_counter.cart->isEmpty() || holdsPurchase());
}

qint64 CartRecorder::heldPieces(const ServerRow& line) const
{
    const auto found = m_held.constFind(lineKey(line));
    if (found == m_held.cend())
        return 0;
    qint64 pieces = found->pieces;
    for (const Post& post : found->pending)
        pieces += quantityOf(post.line);
    return pieces;
}

bool CartRecorder::mayChangeQuantity(const ServerRow& line, qint64 quantity)
{
    const qint64 held = heldPieces(line);
    const auto found = m_held.constFind(lineKey(line));
    // A line on credit stays in the cart, with at least the pieces its credit row covers.
    const qint64 credited = found != m_held.cend() && found->credit
                                ? std::max<qint64>(found->credit->pieces, 1)
                                : 0;
    // A quantity below 0 is the cart's own rule to refuse, with its own message.
    if (quantity < 0 || (quantity >= held && quantity >= credited))
        return true;
    if (quantity < held) {
        tellHeld(line);
        return false;
    }
    const Language& language = m_counter.language;
    const QString count = QString::number(std::max<qint64>(credited, 1));
    m_counter.tell(language.pick(u"Produit à crédit", u"منتج بالدين"),
                   language.pick(u"Un crédit de " + count +
                                     u" pièce(s) de ce produit est enregistré sur ce bon : la "
                                     u"ligne ne peut pas descendre en dessous. Un nouveau "
                                     u"crédit de la ligne remplace l'ancien.",
                                 u"دين " + count +
                                     u" قطعة من هذا المنتج مسجل في هذا الوصل: لا يمكن أن ينزل "
                                     u"السطر تحت ذلك. دين جديد للسطر يعوض القديم."));
    return false;
}

bool CartRecorder::mayTakeOne(const ServerRow& line)
{
    const Result<qint64> quantity = parseWhole(line.value(u"qt"));
    return !quantity || mayChangeQuantity(line, std::max<qint64>(*quantity - 1, 0));
}

bool CartRecorder::mayAdd(const ServerRow& line, QStringView typed)
{
    const Result<qint64> quantity = parseWhole(line.value(u"qt"));
    const Result<qint64> added = parseWhole(typed);
    return !quantity || !added || mayChangeQuantity(line, *quantity + *added);
}

bool CartRecorder::mayReprice(const ServerRow& line)
{
    if (heldPieces(line) > 0) {
        tellHeld(line);
        return false;
    }
    // The line's credit row is the line's, by its identity: it keeps its size and price.
    if (const auto found = m_held.constFind(lineKey(line));
        found != m_held.cend() && found->credit) {
        const Language& language = m_counter.language;
        m_counter.tell(language.pick(u"Produit à crédit", u"منتج بالدين"),
                       language.pick(u"Ce produit est à crédit sur ce bon : son prix et sa "
                                     u"taille restent ceux du crédit.",
                                     u"هذا المنتج بالدين في هذا الوصل: يبقى سعره وحجمه كما في "
                                     u"الدين."));
        return false;
    }
    return true;
}

void CartRecorder::tellHeld(const ServerRow& line)
{
    const Language& language = m_counter.language;
    const QString count = QString::number(heldPieces(line));
    const QString price = m_held.value(lineKey(line)).price;
    const QString at = price.isEmpty() ? line.value(u"prixt") : price;
    m_counter.tell(
        language.pick(u"Produit déjà enregistré", u"منتج مسجل مسبقا"),
        language.pick(u"Le serveur a déjà enregistré " + count + u" pièce(s) de ce produit à " +
                          at +
                          u" DA sur ce bon : ni moins de pièces, ni un autre prix, ni une "
                          u"autre taille. Un produit vendu se reprend par un retour (F3).",
                      u"سجل الخادم " + count + u" قطعة من هذا المنتج بسعر " + at +
                          u" دج في هذا الوصل: لا يمكن إنقاص القطع ولا تغيير السعر أو الحجم. "
                          u"المنتج المبيع يرجع بالإرجاع (F3)."));
}

void CartRecorder::record(const CartPost& post, const QStringList& unset,
                          std::function<void(const RecordedSale&)> after)
{
    const Language& language = m_counter.language;
    const QList<ServerRow> cart = *m_counter.cart;
    // A price or quantity that is not a whole number would record a line that no total,
    // ticket or statistic can read: nothing of the cart is sent.
    if (const Result<bool> amounts = sale::checkAmounts(cart); !amounts) {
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
    // Every post of the purchase carries the bon number of its first recording.
    if (m_numbon.isEmpty())
        m_numbon = post.seller.bonNumber;
    sale::Seller seller = post.seller;
    seller.bonNumber = m_numbon;

    struct Pending {
        int remaining = 0;
        QStringList failed; // line keys
    };
    auto pending = std::make_shared<Pending>();
    const auto answered = [this, pending, after] {
        if (--pending->remaining == 0)
            finish(pending->failed, after);
    };
    m_busy = true;
    pending->remaining = 1; // held until every post has started
    const QDateTime now = Clock::now();
    for (qsizetype i = 0; i < cart.size(); ++i) {
        const ServerRow& line = cart.at(i);
        const QString key = lineKey(line);
        Held& held = m_held[key];
        // What the line gained since the server last took it is a post of its own; a post
        // that did not answer goes again as it was, under its key.
        // A line is put on credit before the server holds any of its pieces: the pieces its
        // credit row covers are the first posted, with the line's credit terms, and pieces
        // added since are sold for cash, a post of their own without them.
        const qint64 posted = heldPieces(line);
        const qint64 quantity = quantityOf(line);
        const qint64 credited = held.credit ? std::min(held.credit->pieces, quantity) : 0;
        if (credited > posted) {
            ServerRow gain = line;
            gain.insert(QStringLiteral("qt"), formatWhole(credited - posted));
            held.pending.append({gain, LocalServer::newWriteKey()});
        }
        if (const qint64 from = std::max(posted, credited); quantity > from) {
            ServerRow gain = line;
            gain.insert(QStringLiteral("qt"), formatWhole(quantity - from));
            unmark(gain);
            held.pending.append({gain, LocalServer::newWriteKey()});
        }
        const qint64 lineNumber = i + 1;
        const QList<Post> sends = held.pending;
        for (const Post& send : sends) {
            const std::optional<QString> size =
                sale::recordedSize(send.line, post.clothing, post.f1);
            const Result<FormFields> form =
                size ? sale::saleLineForm(send.line, lineNumber, *size, seller, now)
                     : Result<FormFields>(Failure{QStringLiteral("the line has no size")});
            if (!form) {
                qCWarning(lcCounter).noquote()
                    << "sale line" << lineNumber << "not sent:" << form.error();
                pending->failed.append(key);
                // Never sent: the server cannot hold it.
                m_held[key].pending.removeIf(
                    [&send](const Post& p) { return p.key == send.key; });
                continue;
            }
            ++pending->remaining;
            LocalServer::write(
                QString::fromLatin1(sale::kScript), *form, send.key, this,
                [this, pending, key, send, lineNumber, answered](const WriteResult& answer) {
                    if (answer.ok) {
                        if (const auto found = m_held.find(key); found != m_held.end()) {
                            found->pending.removeIf(
                                [&send](const Post& p) { return p.key == send.key; });
                            found->pieces += quantityOf(send.line);
                            found->price = send.line.value(u"prixt");
                        }
                        m_recorded.append(send.line);
                        if (m_counter.recorded)
                            m_counter.recorded(send.line, lineNumber);
                    } else {
                        qCWarning(lcCounter).noquote()
                            << "sale line" << lineNumber << "not recorded:" << answer.error;
                        pending->failed.append(key);
                        // A refusal rolled the post back: the server keeps nothing of it, and
                        // the line may change again. Only a post that went without an answer,
                        // at this try or an earlier one, may be stored.
                        if (const auto found = m_held.find(key); found != m_held.end()) {
                            for (qsizetype p = 0; p < found->pending.size(); ++p) {
                                Post& post = found->pending[p];
                                if (post.key != send.key)
                                    continue;
                                if (answer.status == 0)
                                    post.unanswered = true;
                                else if (!post.unanswered)
                                    found->pending.removeAt(p);
                                break;
                            }
                        }
                    }
                    answered();
                });
        }
    }
    answered();
}

void CartRecorder::finish(const QStringList& failed,
                          const std::function<void(const RecordedSale&)>& after)
{
    m_busy = false;
    // The reload of the sale lines runs once every post has answered, so that it holds the
    // lines just stored (the next scan's last-piece warning counts them).
    m_counter.reloadSales();
    emit finished();
    if (failed.isEmpty()) {
        after(purchase());
        return;
    }
    // Nothing is lost: the lines the server holds whole leave the cart, the others stay for
    // a new try, and no ticket says the sale was made. The purchase keeps its bon number.
    QList<ServerRow>& cart = *m_counter.cart;
    for (qsizetype i = cart.size() - 1; i >= 0; --i) {
        const auto found = m_held.find(lineKey(cart.at(i)));
        if (found == m_held.end() || !found->pending.isEmpty() || found->pieces <= 0 ||
            found->pieces < quantityOf(cart.at(i)))
            continue;
        cart.removeAt(i);
        m_held.erase(found);
    }
    m_counter.redraw();
    m_counter.tell(notRecordedTitle(m_counter.language),
                   notRecordedText(m_counter.language, failed.size()));
}

RecordedSale CartRecorder::purchase() const
{
    // One ticket line for the pieces of one line and price, however many posts took them.
    RecordedSale sale{{}, m_numbon};
    QHash<QString, qsizetype> at;
    for (const ServerRow& line : m_recorded) {
        const QString key = lineKey(line) + QChar(0x1e) + line.value(u"prixt");
        if (const auto found = at.constFind(key); found != at.cend()) {
            ServerRow& merged = sale.lines[*found];
            merged.insert(QStringLiteral("qt"),
                          formatWhole(quantityOf(merged) + quantityOf(line)));
            continue;
        }
        at.insert(key, sale.lines.size());
        sale.lines.append(line);
    }
    return sale;
}

void CartRecorder::leave()
{
    QList<ServerRow>& cart = *m_counter.cart;
    for (qsizetype i = cart.size() - 1; i >= 0; --i) {
        const qint64 held = m_held.value(lineKey(cart.at(i))).pieces;
        const qint64 quantity = quantityOf(cart.at(i));
        if (quantity <= held) {
            cart.removeAt(i);
            continue;
        }
        if (held == 0)
            continue; // added after the recording: the next purchase
        // A product scanned again while the sale was recorded raised its line: what was
        // added stays in the cart as a line of the next sale, with no credit of this one.
        cart[i].insert(QStringLiteral("qt"), formatWhole(quantity - held));
        unmark(cart[i]);
    }
    clear();
}

void CartRecorder::clear()
{
    m_held.clear();
    m_recorded.clear();
    m_numbon.clear();
    m_creditPosted = false;
}

void CartRecorder::openCredit(int row, const QList<ServerRow>& catalogue,
                              const CreditHooks& hooks)
{
    hooks.focusScan();
    if (row < 0 || row >= m_counter.cart->size() || refuseCredit(m_counter.cart->at(row)))
        return;
    const ServerRow& line = m_counter.cart->at(row);
    const QString key = lineKey(line);
    const Result<CreditDialog*> opened = CreditDialog::open(
        m_counter.screen, m_counter.language, line, *m_counter.cart, catalogue, hooks.name,
        hooks.opening);
    if (!opened) {
        qCWarning(lcCounter).noquote() << "credit dialog not opened:" << opened.error();
        hooks.unreadable();
        return;
    }
    CreditDialog* dialog = *opened;
    if (hooks.nameChanged)
        connect(dialog, &CreditDialog::nameChanged, this, hooks.nameChanged);
    connect(dialog->cancelButton(), &QPushButton::clicked, this, hooks.focusScan);
    connect(dialog, &CreditDialog::confirmed, this,
            [this, dialog, key, hooks](const QString& name, const credit::Values& values,
                                       const QString& payment, qint64 rise) {
                hooks.focusScan();
                credit(dialog, key, name, values, payment, rise, hooks.bonNumber(), hooks.step);
            });
}

bool CartRecorder::refuseCredit(const ServerRow& line)
{
    const Language& language = m_counter.language;
    if (m_busy) {
        // The posts on their way carry the line's terms as they were.
        m_counter.tell(language.pick(u"Vente en cours d'enregistrement", u"البيع قيد التسجيل"),
                       language.pick(u"Attendez la fin de l'enregistrement de la vente, puis "
                                     u"refaites le crédit.",
                                     u"انتظر نهاية تسجيل البيع ثم أعد الدين."));
        return true;
    }
    // No post changes a stored line's terms: a line the server holds stays as it was sold.
    if (heldPieces(line) > 0) {
        tellHeld(line);
        return true;
    }
    return false;
}

void CartRecorder::credit(CreditDialog* dialog, const QString& key, const QString& name,
                          const credit::Values& values, const QString& payment, qint64 rise,
                          const QString& numbon, std::function<void(const CreditStep&)> step)
{
    const qsizetype at = findLine(*m_counter.cart, key);
    // The cart or the recording may have moved on while the dialog was open.
    if (at < 0 || refuseCredit(m_counter.cart->at(at))) {
        dialog->close();
        return;
    }
    const QString quantity = m_counter.cart->at(at).value(u"qt");
    const QString bon = m_numbon.isEmpty() ? numbon : m_numbon;
    LineCredit made{sale::namingLine(credit::creditForm(name, values, payment, bon, quantity),
                                     m_counter.cart->at(at)),
                    rise,
                    parseWhole(payment).valueOr(0), parseWhole(quantity).valueOr(0)};
    QPointer<CreditDialog> guard(dialog);
    auto post = [this, guard, key, made, payment, step] {
        if (guard)
            postCredit(guard, key, made, payment, step);
    };
    const Held held = m_held.value(key);
    // A row whose post did not answer is sent again as it was, under its dialog's key; a
    // changed one first takes that row off the server if it got there.
    if (held.doubt && !(held.doubt->form == made.form && dialog->writeKey() == held.doubt->key)) {
        dropCredit(dialog, key, false, std::move(post), step);
        return;
    }
    // A line is on credit once: a second credit takes the first one's row off the server.
    if (held.credit)
        dropCredit(dialog, key, true, std::move(post), step);
    else
        post();
}

void CartRecorder::postCredit(CreditDialog* dialog, const QString& key, const LineCredit& made,
                              const QString& payment,
                              const std::function<void(const CreditStep&)>& step)
{
    QPointer<CreditDialog> guard(dialog);
    dialog->post(
        made.form,
        [this, key, made, payment, step] {
            if (m_numbon.isEmpty())
                m_numbon = formValue(made.form, u"numbon");
            m_creditPosted = true;
            Held& held = m_held[key];
            held.credit = made;
            held.doubt.reset();
            if (const qsizetype at = findLine(*m_counter.cart, key); at >= 0) {
                unmark((*m_counter.cart)[at]);
                credit::markLine((*m_counter.cart)[at], payment);
            }
            step({made.rise, made.payment, formValue(made.form, u"nom")});
        },
        [this, key, made, guard](const WriteResult& answer) {
            // Without an answer the server may hold the row: the purchase keeps its bon and
            // the next credit of the line looks for that row first.
            if (answer.status != 0)
                return;
            LineCredit doubt = made;
            doubt.key = guard ? guard->writeKey() : QByteArray();
            m_held[key].doubt = doubt;
            if (m_numbon.isEmpty())
                m_numbon = formValue(made.form, u"numbon");
        });
}

void CartRecorder::dropCredit(CreditDialog* dialog, const QString& key, bool counted,
                              std::function<void()> then,
                              const std::function<void(const CreditStep&)>& step)
{
    const Held held = m_held.value(key);
    const LineCredit old = counted ? *held.credit : *held.doubt;
    QPointer<CreditDialog> guard(dialog);
    const auto failed = [this, guard](const QString& why) {
        qCWarning(lcCounter).noquote() << "earlier credit row not replaced:" << why;
        if (!guard)
            return;
        guard->setEnabled(true);
        guard->showMessage(m_counter.language.pick(
            u"Le crédit précédent de cette ligne n'a pas pu être remplacé : réessayez.",
            u"تعذر استبدال الدين السابق لهذا السطر: أعد المحاولة."));
    };
    // The row left the server: the counter forgets it.
    const auto gone = [this, key, counted, step, old] {
        if (const auto found = m_held.find(key); found != m_held.end()) {
            if (counted)
                found->credit.reset();
            else
                found->doubt.reset();
        }
        if (!counted)
            return;
        if (const qsizetype at = findLine(*m_counter.cart, key); at >= 0)
            unmark((*m_counter.cart)[at]);
        step({-old.rise, -old.payment, {}});
    };
    dialog->setEnabled(false); // one change at a time
    LocalServer::read(
        QStringLiteral("crid1.php"), this,
        [this, old, failed, gone, then = std::move(then)](const ReadResult& rows) {
            if (!rows.ok()) {
                failed(rows.error);
                return;
            }
            QString id;
            for (const ServerRow& row : rows.rows) {
                if (madeOf(row, old.form))
                    id = row.value(u"id"); // the last one: the latest made
            }
            // Not there: its post never reached the server, or its delete did and the
            // answer was lost.
            if (id.isEmpty()) {
                gone();
                then();
                return;
            }
            LocalServer::write(QStringLiteral("cridi3.php"), {{QStringLiteral("nom"), id}},
                               LocalServer::newWriteKey(), this,
                               [failed, gone, then](const WriteResult& answer) {
                                   if (!answer.ok) {
                                       failed(answer.error);
                                       return;
                                   }
                                   gone();
                                   then();
                               });
        });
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
