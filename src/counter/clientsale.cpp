/*
 * Handles a sale to a known client beyond the cart itself: it finds a client row by phone, opens
 * the two dialogs that choose the client, and posts the purchase. Each dialog writes the chosen
 * name and phone into strings the caller owns, then runs its callback. postPurchase builds one
 * form per cart line with clientPurchaseForm and keeps the counts of pending, refused and
 * unanswered posts in one shared PurchasePosts. unfinished turns those counts into the message
 * shown while the purchase is incomplete, and keepTicketLines keeps the preview's lines in step
 * with the cart.
 */
#include "counter/clientsale.h"

#include "records/cartrules.h"

#include "records/clock.h"
#include "records/datepatterns.h"
#include "widgets/language.h"

#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/suggestionfield.h"
#include "widgets/suggestionrows.h"
#include "widgets/theme.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop::clientsale {

// A linear scan that returns the first match. text() gives an optional, so a row lacking
// numtelephone never matches, while a present but empty number does match an empty phone.
qsizetype findClient(const QList<ServerRow>& clients, const QString& phone)
{
    for (qsizetype i = 0; i < clients.size(); ++i) {
        if (clients.at(i).text(u"numtelephone") == phone)
            return i;
    }
    return -1;
}

Result<FormFields> clientPurchaseForm(const ServerRow& line, const QString& client,
                                      const QString& phone, const QDateTime& now)
{
    FormFields form;
    // The six product values go in the server's order. The first missing one fails the whole form
    // and drops the fields already appended: a line without codebar fails as "the line has no
    // codebar". An empty value counts as present and is sent.
    for (const char* key : {"id", "nomproduit", "prixg", "prixt", "priixbini", "codebar"}) {
        const QString name = QString::fromLatin1(key);
        const std::optional<QString> value = line.text(name);
        if (!value)
            return Failure{QStringLiteral("the line has no ") + name};
        form.append({name, *value});
    }
    // Date, name and phone follow, making nine fields. Only the date part of `now` is sent, in the
    // weekday-month-day pattern.
    form.append({QStringLiteral("time"), formatDate(now.date(), DatePattern::WeekdayMonthDay)});
    form.append({QStringLiteral("user"), client});
    form.append({QStringLiteral("phone"), phone});
    return form;
}

namespace {

// A code scanned into a client's field is no phone: its Enter refuses it under the field,
// the field goes back to what the hand typed before it, and the code goes to the cart as a
// scan with no dialog open would.
void refuseScans(QLineEdit* field, QBoxLayout* layout, const Language& language,
                 CounterPrompt::ScanGuard guard)
{
    auto* message = new QLabel;
    message->setObjectName(QStringLiteral("scanRefused"));
    message->setWordWrap(true);
    followReadableText(message, QColor(0xd32f2f));
    message->hide();
    layout->addWidget(message);
    auto* watch = new ScanWatch(field, guard.product);
    // Only %2 is filled here. The first arg puts a literal "%1" back in place of %1, so the
    // template keeps a slot for the product or code of each refusal.
    const QString refusal =
        language.pick(u"« %1 » est un code-barres, pas %2", u"«%1» رمز شريطي وليس %2")
            .arg(QStringLiteral("%1"), guard.answer);
    QObject::connect(
        field, &QLineEdit::returnPressed, field,
        [field, message, watch, refusal, handOver = std::move(guard.handOver)] {
            const std::optional<ScanWatch::Scan> scan = watch->scanned();
            // An Enter with no scan behind it came from the hand and is left to the dialog.
            if (!scan)
                return;
            // setText fires textChanged, so in the phone dialog the kept phone also returns to the
            // hand's text; the watch then forgets the scan.
            field->setText(scan->kept);
            watch->forget();
            message->setText(refusal.arg(scan->product.isEmpty() ? scan->code : scan->product));
            message->show();
            // Named again once the server's catalogue has told its product.
            if (handOver)
                handOver(scan->code,
                         [message = QPointer(message), refusal](bool, const QString& product) {
                             if (message && !product.isEmpty())
                                 message->setText(refusal.arg(product));
                         });
        });
}

} // namespace

void openPhoneDialog(QWidget* parent, const Language& language, PhoneDialog fields,
                     std::function<void()> taken, std::optional<CounterPrompt::ScanGuard> guard)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("phoneDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(parent->layoutDirection());
    // The dialog is at least a quarter of the window's width: a 1200-pixel window gives 300.
    dialog->setMinimumWidth(int(parent->window()->width() * 0.25));
    auto* layout = new QVBoxLayout(dialog);
    const QString label = language.pick(u"telephone", u"هاتف");
    layout->addWidget(new QLabel(label));
    auto* phone = new QLineEdit(*fields.kept);
    phone->setObjectName(QStringLiteral("clientPhone"));
    phone->setPlaceholderText(label);
    const QColor fill(0xffcdd2);
    phone->addAction(icons::icon(QStringLiteral("phone"), inkOn(fill)), QLineEdit::LeadingPosition);
    fillLineEdit(phone, fill,
                 QStringLiteral("border: 1px solid black; border-radius: 7px; padding: 4px;"));
    layout->addWidget(phone);
    if (guard)
        refuseScans(phone, layout, language, std::move(*guard));
    // The client is taken as soon as the text is a known phone, exactly.
    QObject::connect(phone, &QLineEdit::textChanged, dialog,
                     [dialog, fields, taken = std::move(taken)](const QString& typed) {
                         if (!dialog->isVisible())
                             return; // the client is already taken
                         *fields.kept = typed;
                         // Every keystroke is stored in kept, so a dialog opened later starts with
                         // it. Only an exact match takes the client: a prefix of a known phone
                         // does not. Name and phone are written before the dialog closes, so taken
                         // finds them set.
                         const qsizetype at = findClient(*fields.clients, typed);
                         if (at < 0)
                             return;
                         *fields.name = fields.clients->at(at).value(u"nom");
                         *fields.phone = fields.clients->at(at).value(u"numtelephone");
                         dialog->close();
                         taken();
                     });
    openDialog(dialog);
    phone->setFocus();
}

void openClientDialog(QWidget* parent, const Language& language, const QList<ServerRow>* clients,
                      QString* name, QString* phone,
                      std::function<void(const QVariantMap& picked)> taken,
                      std::optional<CounterPrompt::ScanGuard> guard)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("clientDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(parent->layoutDirection());
    dialog->setMinimumWidth(int(parent->window()->width() * 0.25));
    auto* layout = new QVBoxLayout(dialog);
    auto* search = new SuggestionField;
    search->setObjectName(QStringLiteral("clientSearch"));
    search->setPlaceholderText(language.pick(u"Le Numèro de Telephone", u"رقم الهاتف"));
    search->addAction(icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    search->setSource(clientSuggestions(language));
    layout->addWidget(search);
    if (guard)
        refuseScans(search, layout, language, std::move(*guard));
    QObject::connect(
        search, &SuggestionField::picked, dialog,
        [dialog, clients, name, phone, taken = std::move(taken)](const QVariant& value) {
            const QVariantMap picked = value.toMap();
            // The phone always comes from the suggestion. The name comes from the list's row when
            // there is one, so the counter's list wins over the suggestion's name.
            const QString typed = picked.value(QStringLiteral("numtelephone")).toString();
            // A client the list does not hold yet is taken as the suggestion
            // names them, never left as the previous client.
            const qsizetype at = findClient(*clients, typed);
            *name = at >= 0 ? clients->at(at).value(u"nom")
                            : picked.value(QStringLiteral("nom")).toString();
            *phone = typed;
            dialog->close();
            taken(picked);
        });
    openDialog(dialog);
    search->setFocus();
}

std::shared_ptr<PurchasePosts> postPurchase(const QList<ServerRow>& cart, const QString& client,
                                            const QString& phone, sale::LineKeys* keys,
                                            QObject* context, std::function<void()> stored)
{
    // Shared with every answer callback, which outlive this call; the caller reads the same counts
    // through unfinished.
    auto posts = std::make_shared<PurchasePosts>();
    // Read once, so every form of the purchase carries the same date.
    const QDateTime now = Clock::now();
    for (const ServerRow& line : cart) {
        const Result<FormFields> form = clientPurchaseForm(line, client, phone, now);
        // A line that cannot be made into a form is never posted and counts as failed; the other
        // lines are still sent.
        if (!form) {
            qCWarning(lcCounter).noquote() << "client purchase line not sent:" << form.error();
            ++posts->failed;
            continue;
        }
        // Counted before the write starts, so the purchase shows as pending from the moment its
        // first post leaves.
        ++posts->remaining;
        checkedWrite(
            QString::fromLatin1(kScript), *form, keys->keyFor(line), context,
            [posts] { posts->checking = true; },
            [posts, keys, stored, line](const CheckedWrite& answer) {
                --posts->remaining;
                if (!answer.stored()) {
                    qCWarning(lcCounter).noquote()
                        << "client purchase line not stored:" << answer.last.error;
                    // An answer that never settled whether the line was stored counts as unknown;
                    // a refusal counts as failed.
                    ++(answer.unknown() ? posts->unknown : posts->failed);
                    return;
                }
                // The key is dropped only once the line is stored, so a line left unknown keeps
                // its key for the next attempt.
                keys->forget(line);
                stored();
            });
    }
    return posts;
}

void keepTicketLines(QList<ServerRow>& ticketLines, const QList<ServerRow>& cart)
{
    for (const ServerRow& line : cart) {
        // Two lines are the same when barcode and size both match. A match is replaced in place,
        // which keeps the ticket's order: a line held at quantity 1 that the cart now holds at 3
        // shows 3.
        const qsizetype at =
            cart::findLine(ticketLines, line.value(u"codebar"), line.value(u"taille"));
        if (at < 0)
            ticketLines.append(line);
        else
            ticketLines[at] = line;
    }
}

std::optional<std::pair<QString, QString>> unfinished(const PurchasePosts& posts,
                                                      const Language& language)
{
    if (posts.remaining == 0 && posts.failed == 0 && posts.unknown == 0)
        return std::nullopt;
    // Only a refusal says "not recorded": a post without an answer may be stored.
    if (posts.remaining > 0)
        return std::pair{
            posts.checking
                ? language.pick(u"Achat en cours de vérification…", u"الشراء قيد التحقق…")
                : language.pick(u"Achat en cours d'enregistrement", u"الشراء قيد التسجيل"),
            language.pick(u"Le serveur local n'a pas encore répondu : réessayez dans un instant.",
                          u"لم يرد الخادم المحلي بعد: أعد المحاولة بعد لحظة.")};
    // Pending posts are reported first, even when some have already failed. Among finished posts,
    // unknown outranks refused: remaining 0, unknown 1, failed 2 gives the not-verified message.
    if (posts.unknown > 0)
        return std::pair{
            language.pick(u"Achat non vérifié", u"لم يتم التحقق من الشراء"),
            language.pick(u"Le serveur local ne répond pas : une partie de l'achat est peut-être "
                          u"déjà enregistrée. Le panier est gardé ; refaire l'achat du client la "
                          u"vérifie sans l'enregistrer deux fois.",
                          u"الخادم المحلي لا يستجيب: ربما سُجل جزء من الشراء. بقيت السلة؛ إعادة "
                          u"شراء الزبون تتحقق منه دون تسجيله مرتين.")};
    return std::pair{language.pick(u"Achat non enregistré", u"لم يتم تسجيل الشراء"),
                     language.pick(u"Le serveur local n'a pas enregistré tout l'achat du client : "
                                   u"le panier est gardé.",
                                   u"لم يسجل الخادم المحلي كل مشتريات الزبون: بقيت السلة.")};
}

} // namespace shop::clientsale
