#include "counter/cartrecording.h"

#include "platform/cloudstore.h"
#include "records/bonclaim.h"
#include "records/bonnumber.h"
#include "records/cartrules.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "widgets/language.h"

#include <QLoggingCategory>

#include <QPointer>
#include <QPushButton>
#include <QSet>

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
        {u"nom", u"nom"},     {u"nomproduit", u"nomproduit"}, {u"prixt", u"prixt"},
        {u"prixg", u"prixg"}, {u"numbon", u"numbon"},         {u"cridi", u"cridii"},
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
    // A credit row in doubt may be on the server: it holds the line alike until known.
    const LineCredit* lineCredit = nullptr;
    if (found != m_held.cend())
        lineCredit = found->credit ? &*found->credit : found->doubt ? &*found->doubt : nullptr;
    const qint64 credited = lineCredit ? std::max<qint64>(lineCredit->pieces, 1) : 0;
    // A quantity below 0 is the cart's own rule to refuse, with its own message.
    if (quantity < 0 || (quantity >= held && quantity >= credited))
        return true;
    if (quantity < held) {
        tellHeld(line);
        return false;
    }
    if (!found->credit) {
        tellCreditChecking();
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
    // The line's credit row is the line's, by its identity: it keeps its size and price. A
    // row in doubt may be on the server naming them: the line keeps them until it is known,
    // or the lookup would no longer find its line and the row would stay, owed, beside it.
    const auto found = m_held.constFind(lineKey(line));
    if (found != m_held.cend() && found->doubt && !found->credit) {
        tellCreditChecking();
        return false;
    }
    if (found != m_held.cend() && found->credit) {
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

bool CartRecorder::inDoubt(const QString& key) const
{
    const auto found = m_held.constFind(key);
    return found != m_held.cend() && !found->pending.isEmpty();
}

void CartRecorder::tellHeld(const ServerRow& line)
{
    const Language& language = m_counter.language;
    const QString count = QString::number(heldPieces(line));
    if (inDoubt(lineKey(line))) {
        // The server has not said whether it holds them: never "recorded", never "not".
        m_counter.tell(language.pick(u"Produit en cours de vérification", u"منتج قيد التحقق"),
                       language.pick(u"Le serveur n'a pas encore dit s'il a enregistré " + count +
                                         u" pièce(s) de ce produit : elles restent sur ce bon, "
                                         u"telles quelles, jusqu'à la vérification.",
                                     u"لم يؤكد الخادم بعد تسجيل " + count +
                                         u" قطعة من هذا المنتج: تبقى في هذا الوصل كما هي حتى "
                                         u"التحقق."));
        return;
    }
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
    // The pieces this bon holds of a line that left the cart (recorded whole on an earlier
    // try) count in the line's bound with those of the line now: the ticket makes one line of
    // them, and a bon never takes more of a product than its stock.
    for (const ServerRow& line : cart) {
        const QString key = lineKey(line);
        qint64 before = 0;
        for (const ServerRow& recorded : std::as_const(m_recorded))
            before += lineKey(recorded) == key ? quantityOf(recorded) : 0;
        before -= m_held.value(key).pieces;
        if (before <= 0 || quantityOf(line) <= cart::quantityBound(line) - before)
            continue;
        const QString name = line.value(u"nomproduit");
        const QString most =
            QString::number(std::max<qint64>(0, cart::quantityBound(line) - before));
        qCWarning(lcCounter).noquote() << "sale not recorded: past the bound of" << key;
        m_counter.tell(notRecordedTitle(language),
                       language.pick(u"Ce bon compte déjà " + QString::number(before) +
                                         u" pièce(s) de " + name + u" : la ligne en prend " + most +
                                         u" au plus. Rien n'a été enregistré.",
                                     u"هذا الوصل يحتوي مسبقا على " + QString::number(before) +
                                         u" قطعة من " + name + u": يأخذ السطر " + most +
                                         u" على الأكثر. لم يسجل أي شيء."));
        return;
    }
    if (!unset.isEmpty()) {
        qCWarning(lcCounter).noquote()
            << "sale not recorded: preference(s) not set:" << unset.join(u", ");
        m_counter.tell(
            notRecordedTitle(language),
            language.pick(u"Le vendeur ou le téléphone de la boutique n'est pas réglé "
                          u": rien n'a été enregistré, le panier est gardé.",
                          u"البائع أو هاتف المحل غير محدد: لم يسجل أي شيء، بقيت السلة."));
        return;
    }
    // A line whose credit row went without an answer would be stored as cash beside a row
    // that may say it is owed: the row is looked up first, and the seller records again.
    if (m_settling > 0 || settleCredits()) {
        tellCreditChecking();
        return;
    }
    // Every post of the purchase carries the bon number of its first recording, which no
    // other till may hold. The cart posted is the one of the command: a product picked while
    // the bon is claimed is the next sale's, as one picked while the posts are on their way.
    if (m_numbon.isEmpty()) {
        claim(post.seller.bonNumber, [this, cart, post, after] { send(cart, post, after); });
        return;
    }
    send(cart, post, after);
}

void CartRecorder::send(const QList<ServerRow>& cart, const CartPost& post,
                        std::function<void(const RecordedSale&)> after)
{
    sale::Seller seller = post.seller;
    seller.bonNumber = m_numbon;

    auto pending = std::make_shared<Round>();
    const auto answered = [this, pending, after] {
        if (--pending->remaining == 0)
            finish(*pending, after);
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
                m_held[key].pending.removeIf([&send](const Post& p) { return p.key == send.key; });
                continue;
            }
            ++pending->remaining;
            checkedWrite(
                QString::fromLatin1(sale::kScript), *form, send.key, this,
                [this, pending] {
                    // Without an answer the server may hold the line: never "not recorded".
                    if (pending->checking)
                        return;
                    pending->checking = true;
                    m_counter.tell(checkingTitle(m_counter.language),
                                   checkingText(m_counter.language));
                },
                [this, pending, key, send, lineNumber, answered](const CheckedWrite& answer) {
                    if (answer.stored()) {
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
                            << "sale line" << lineNumber << "not recorded:" << answer.last.error;
                        pending->failed.append(key);
                        // A refusal rolled the post back: the server keeps nothing of it, and
                        // the line may change again. Only a post that went without an answer,
                        // at this try or an earlier one, may be stored.
                        if (const auto found = m_held.find(key); found != m_held.end()) {
                            for (qsizetype p = 0; p < found->pending.size(); ++p) {
                                Post& queued = found->pending[p];
                                if (queued.key != send.key)
                                    continue;
                                if (answer.unknown())
                                    queued.unanswered = true;
                                else if (!queued.unanswered)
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

void CartRecorder::finish(const Round& round, const std::function<void(const RecordedSale&)>& after)
{
    m_busy = false;
    // The reload of the sale lines runs once every post has answered, so that it holds the
    // lines just stored (the next scan's last-piece warning counts them).
    m_counter.reloadSales();
    emit finished();
    const Language& language = m_counter.language;
    if (round.failed.isEmpty()) {
        if (round.checking)
            m_counter.tell(language.pick(u"Vente enregistrée", u"تم تسجيل البيع"),
                           language.pick(u"Le serveur a répondu : la vente est enregistrée, "
                                         u"une seule fois.",
                                         u"رد الخادم: البيع مسجل مرة واحدة."));
        after(purchase());
        return;
    }
    // Nothing is lost: the lines the server holds whole leave the cart, the others stay for
    // a new try, and no ticket says the sale was made. The purchase keeps its bon number.
    QSet<QString> unknown, refused;
    for (const QString& key : round.failed) {
        if (inDoubt(key))
            unknown.insert(key);
        else
            refused.insert(key);
    }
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
    if (!unknown.isEmpty())
        m_counter.tell(uncheckedTitle(language),
                       uncheckedText(language, unknown.size(), refused.size()));
    else
        m_counter.tell(notRecordedTitle(language), notRecordedText(language, refused.size()));
}

void CartRecorder::claim(const QString& drawn, std::function<void()> then)
{
    const qint64 drawnSeed = bonSeedOf(drawn);
    if (drawnSeed <= 0) {
        m_numbon = drawn;
        then();
        return;
    }
    m_busy = true;
    claimBon(drawnSeed, this, [this, drawn, then](qint64 seed) {
        m_busy = false;
        const Result<QString> bon = seed > 0 ? bonNumber(seed) : Result<QString>(Failure{});
        if (!bon) {
            const Language& language = m_counter.language;
            m_counter.tell(notRecordedTitle(language),
                           language.pick(u"Le serveur n'a donné aucun numéro de bon libre : "
                                         u"rien n'a été enregistré, le panier est gardé. "
                                         u"Réessayez.",
                                         u"لم يعط الخادم أي رقم وصل متاح: لم يسجل أي شيء، بقيت "
                                         u"السلة. أعد المحاولة."));
            emit finished();
            return;
        }
        m_numbon = *bon;
        if (m_numbon != drawn && m_counter.bonClaimed)
            m_counter.bonClaimed(seed);
        then();
    });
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
            merged.insert(QStringLiteral("qt"), formatWhole(quantityOf(merged) + quantityOf(line)));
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

void CartRecorder::openCredit(int row, const QList<ServerRow>& catalogue, const CreditHooks& hooks)
{
    hooks.focusScan();
    if (row < 0 || row >= m_counter.cart->size() || refuseCredit(m_counter.cart->at(row)))
        return;
    const ServerRow& line = m_counter.cart->at(row);
    const QString key = lineKey(line);
    const Result<CreditDialog*> opened =
        CreditDialog::open(m_counter.screen, m_counter.language, line, *m_counter.cart, catalogue,
                           hooks.name, hooks.opening);
    if (!opened) {
        qCWarning(lcCounter).noquote() << "credit dialog not opened:" << opened.error();
        hooks.unreadable();
        return;
    }
    CreditDialog* dialog = *opened;
    dialog->setRecording([this] { return m_busy; });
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
    if (m_settling > 0) {
        tellCreditChecking();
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
    if (m_numbon.isEmpty()) {
        QPointer<CreditDialog> guard(dialog);
        claim(numbon, [=, this] {
            if (guard)
                credit(guard, key, name, values, payment, rise, m_numbon, step);
        });
        return;
    }
    const QString quantity = m_counter.cart->at(at).value(u"qt");
    const QString& bon = m_numbon;
    LineCredit made{sale::namingLine(credit::creditForm(name, values, payment, bon, quantity),
                                     m_counter.cart->at(at)),
                    rise, parseWhole(payment).valueOr(0), parseWhole(quantity).valueOr(0)};
    made.paid = payment;
    made.step = step;
    QPointer<CreditDialog> guard(dialog);
    auto post = [this, guard, key, made] {
        if (guard)
            postCredit(guard, key, made);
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

void CartRecorder::postCredit(CreditDialog* dialog, const QString& key, const LineCredit& made)
{
    // From the post on, until the server answers, the row may be on the server: a dialog
    // closed before its answer leaves the row in doubt, and the recording looks it up.
    const QByteArray writeKey = dialog->keyFor(made.form);
    Held& held = m_held[key];
    if (!held.doubt || held.doubt->key != writeKey) {
        LineCredit doubt = made;
        doubt.key = writeKey;
        held.doubt = doubt;
    }
    held.doubt->dialog = dialog;
    dialog->post(
        made.form, [this, key, writeKey] { creditStored(key, writeKey, false); },
        [this, key, writeKey](const CheckedWrite& answer) {
            const auto found = m_held.find(key);
            if (found == m_held.end() || !found->doubt || found->doubt->key != writeKey)
                return;
            if (answer.unknown()) {
                // The purchase keeps its bon, and the next credit of the line or the
                // recording looks for that row first.
                found->doubt->unanswered = true;
                if (m_numbon.isEmpty())
                    m_numbon = formValue(found->doubt->form, u"numbon");
            } else if (!found->doubt->unanswered) {
                found->doubt.reset(); // refused at once: the server holds nothing of it
            }
        });
}

void CartRecorder::creditStored(const QString& key, const QByteArray& writeKey, bool closeDialog)
{
    const auto found = m_held.find(key);
    // Taken once: the dialog's answer and a lookup of the same row may both say so.
    if (found == m_held.end() || !found->doubt || found->doubt->key != writeKey)
        return;
    const LineCredit made = *found->doubt;
    found->doubt.reset();
    found->credit = made;
    if (m_numbon.isEmpty())
        m_numbon = formValue(made.form, u"numbon");
    m_creditPosted = true;
    if (const qsizetype at = findLine(*m_counter.cart, key); at >= 0) {
        unmark((*m_counter.cart)[at]);
        credit::markLine((*m_counter.cart)[at], made.paid);
    }
    if (made.step)
        made.step({made.rise, made.payment, formValue(made.form, u"nom")});
    if (closeDialog && made.dialog)
        made.dialog->close();
}

bool CartRecorder::settleCredits()
{
    QStringList keys;
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        if (it->doubt && findLine(*m_counter.cart, it.key()) >= 0)
            keys << it.key();
    }
    for (const QString& key : keys) {
        const LineCredit& doubt = *m_held[key].doubt;
        ++m_settling;
        const QByteArray writeKey = doubt.key;
        // The row sent again as it was, under its key: a server that holds it answers as the
        // first time and stores nothing more; one that never got it stores it now, as the
        // seller confirmed it.
        checkedWrite(
            QString::fromLatin1(credit::kScript), doubt.form, writeKey, this, {},
            [this, key, writeKey](const CheckedWrite& answer) {
                --m_settling;
                if (const auto found = m_held.find(key);
                    found != m_held.end() && found->doubt && found->doubt->key == writeKey) {
                    if (answer.unknown())
                        found->doubt->unanswered = true;
                }
                if (answer.stored())
                    creditStored(key, writeKey, true);
                if (m_settling > 0)
                    return;
                bool settled = true;
                for (const Held& held : std::as_const(m_held))
                    settled = settled && !held.doubt;
                const Language& language = m_counter.language;
                if (settled)
                    m_counter.tell(language.pick(u"Crédit vérifié", u"تم التحقق من الدين"),
                                   language.pick(u"Le serveur a le crédit de la ligne : la "
                                                 u"vente peut être enregistrée.",
                                                 u"الخادم يحمل دين السطر: يمكن تسجيل البيع."));
                else
                    m_counter.tell(
                        language.pick(u"Crédit non vérifié", u"لم يتم التحقق من الدين"),
                        language.pick(u"Le serveur ne répond pas : le crédit d'une ligne n'est "
                                      u"pas vérifié et la vente n'est pas enregistrée. Refaites "
                                      u"la vente plus tard, ou refaites le crédit de la ligne.",
                                      u"الخادم لا يستجيب: لم يتم التحقق من دين أحد الأسطر ولم "
                                      u"يسجل البيع. أعد البيع لاحقا أو أعد دين السطر."));
            });
    }
    return !keys.isEmpty();
}

void CartRecorder::tellCreditChecking()
{
    const Language& language = m_counter.language;
    m_counter.tell(language.pick(u"Crédit en cours de vérification…", u"الدين قيد التحقق…"),
                   language.pick(u"Le serveur n'a pas répondu au crédit d'une ligne : le "
                                 u"comptoir le vérifie avant d'enregistrer la vente. Rien n'est "
                                 u"enregistré d'ici là.",
                                 u"لم يرد الخادم على دين أحد الأسطر: يتحقق البرنامج منه قبل "
                                 u"تسجيل البيع. لا يسجل شيء قبل ذلك."));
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
    LocalServer::read(QStringLiteral("crid1.php"), this,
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
                          LocalServer::write(QStringLiteral("cridi3.php"),
                                             {{QStringLiteral("nom"), id}},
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

QString checkingTitle(const Language& language)
{
    return language.pick(u"Vente en cours de vérification…", u"البيع قيد التحقق…");
}

QString checkingText(const Language& language)
{
    return language.pick(u"Le serveur n'a pas encore répondu : la vente est peut-être déjà "
                         u"enregistrée. Le comptoir la vérifie lui-même ; ne refaites pas la "
                         u"vente.",
                         u"لم يرد الخادم بعد: ربما سُجل البيع. يتحقق البرنامج منه بنفسه؛ لا "
                         u"تعد البيع.");
}

QString uncheckedTitle(const Language& language)
{
    return language.pick(u"Vente non vérifiée", u"لم يتم التحقق من البيع");
}

QString uncheckedText(const Language& language, qsizetype unknown, qsizetype refused)
{
    const QString count = QString::number(unknown);
    QString text = language.pick(
        u"Le serveur ne répond pas : " + count +
            u" ligne(s) sont peut-être déjà enregistrées. Elles restent dans le panier et ne "
            u"peuvent pas être vendues une seconde fois ; la prochaine commande de vente les "
            u"vérifie sans les enregistrer deux fois.",
        u"الخادم لا يستجيب: ربما سُجل " + count +
            u" سطر. تبقى في السلة ولا يمكن بيعها مرة ثانية؛ أمر البيع التالي يتحقق منها دون "
            u"تسجيلها مرتين.");
    if (refused > 0)
        text +=
            QLatin1Char(' ') + language.pick(QString::number(refused) +
                                                 u" autre(s) ligne(s) n'ont pas été enregistrées.",
                                             QString::number(refused) + u" سطر آخر لم يسجل.");
    return text;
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
