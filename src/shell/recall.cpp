/*
 * Finds one of today's purchases by its bon number, then shows or reprints its ticket.
 * print_facture and the recall both gather a bon through sale::gatherBon. reprintBon reads the
 * credit rows afresh before it prints, and tells the user through a question dialog when that read
 * or the print fails. BonRecall keeps the sale lines and credit rows, and reloads them as a pair
 * under a pending count. Each keystroke in its entry dialog reloads and looks up; a bon with a
 * positive total and a whole-number text opens the ticket dialog, and its ok button clears the
 * kept state.
 */
#include "recall.h"

#include "documents/code.h"
#include "documents/rollticket.h"
#include "platform/questionseam.h"
#include "records/localserver.h"
#include "records/numbers.h"
#include "settings/preferencekeys.h"
#include "shell/screensize.h"
#include "widgets/dialogplacement.h"
#include "widgets/language.h"

#include <QDebug>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop {
sale::BonGathering print_facture(const QList<ServerRow>& venteau, const QList<ServerRow>& cridilist,
                                 const QString& numbon)
{
    return sale::gatherBon(venteau, cridilist, numbon);
}

namespace {

void notReprinted(QWidget* context, const Language& language)
{
    QuestionSeam::ask(context,
                      {language.pick(u"Ticket non imprimé", u"لم تتم طباعة التذكرة"),
                       language.pick(u"Le ticket de cet achat n'a pas pu être imprimé.",
                                     u"تعذرت طباعة تذكرة هذا الشراء."),
                       {QStringLiteral("ok")}},
                      [](int) {});
}

} // namespace

void reprintBon(const QList<ServerRow>& venteau, const QString& numbon, const ReprintShop& shop,
                QWidget* context, const Language& language, std::function<void()> afterSizes)
{
    LocalServer::read(
        QStringLiteral("crid1.php"), context,
        [venteau, numbon, shop, context, language,
         afterSizes = std::move(afterSizes)](const ReadResult& credits) {
            // A read that succeeds with any status other than 200 is treated as a failure too, so
            // nothing is printed from partial credit rows.
            if (!credits.ok() || credits.status != 200) {
                qWarning().noquote()
                    << "reprint not printed: credit rows not read:" << credits.status
                    << credits.error;
                notReprinted(context, language);
                return;
            }
            ReprintTicketState state;
            state.bon = print_facture(venteau, credits.rows, numbon);
            state.numbon = numbon;
            state.boutique = shop.boutique;
            state.facebook = shop.facebook;
            state.telephone = shop.telephone;
            state.logo = shop.logo;
            state.user = shop.user;
            const bool sizes = shop.typedeboutique == QLatin1String(values::shopClothing);
            // The print ends later, and the context widget may be gone by then. The failure
            // message is shown only while it still exists.
            QPointer<QWidget> guard(context);
            printReprintTicket(
                sizes, [state] { return state; }, context,
                [guard, sizes, language, afterSizes](const PrintService::Ended& ended) {
                    if (ended.outcome == PrintService::Outcome::Failed) {
                        qWarning().noquote() << "reprint not printed:" << ended.error;
                        if (guard)
                            notReprinted(guard, language);
                        return;
                    }
                    // The callback runs for any outcome but Failed. A shop of another type never
                    // runs afterSizes, even when one is given.
                    if (sizes && afterSizes)
                        afterSizes();
                });
        });
}

BonRecall::BonRecall(const Shop& shop, QWidget* home) : QObject(home), m_shop(shop), m_home(home) {}

void BonRecall::reload()
{
    // Reloads asked while one runs collapse into a single flag. Three requests during one reload
    // give exactly one more reload afterwards.
    if (m_pending > 0) {
        m_again = true;
        return;
    }
    m_again = false;
    // Two answers are awaited. Each callback calls loaded even when its read fails, keeping the
    // previous list, so the count always reaches zero.
    m_pending = 2;
    gedata2();
    getlistcridi();
}

void BonRecall::gedata2()
{
    LocalServer::read(QStringLiteral("venteh.php"), this, [this](const ReadResult& answer) {
        if (answer.ok())
            m_ventelist2 = answer.rows;
        loaded();
    });
}

void BonRecall::getlistcridi()
{
    LocalServer::read(QStringLiteral("crid1.php"), this, [this](const ReadResult& answer) {
        if (answer.ok())
            m_cridilist = answer.rows;
        loaded();
    });
}

void BonRecall::loaded()
{
    // With m_pending at 2, the first answer leaves 1 and returns; the second reaches 0 and emits.
    if (--m_pending > 0)
        return;
    emit reloaded();
    // The reload asked meanwhile starts only after reloaded has been emitted for the finished one.
    if (m_again)
        reload();
}

void BonRecall::open(const Language& language)
{
    // The QPointer turns null once the dialog is deleted on close, so a new entry dialog can only
    // open after the old one is gone.
    if (m_entry)
        return;
    m_entry = new QDialog(m_home);
    m_entry->setObjectName(QStringLiteral("recallEntry"));
    m_entry->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(m_entry);
    auto* field = new QLineEdit(m_bonCode);
    field->setObjectName(QStringLiteral("bonCode"));
    field->setPlaceholderText(
        language.pick(u"enter le code bar de bon", u"أدخل الرمز الشريطي للقسيمة الشراء"));
    field->setMinimumHeight(qRound(screenSize().height() * 0.10));
    layout->addWidget(field);
    // The scanner types one character at a time: each one is a lookup.
    connect(field, &QLineEdit::textChanged, this, &BonRecall::lookup);
    openDialog(m_entry);
}

void BonRecall::lookup(const QString& text)
{
    m_bonCode = text;
    // The reload answers later, so this lookup searches the lines held from the previous load.
    reload();
    // The bon's lines through the index, so that a keystroke does not read every line held.
    QList<ServerRow> lines;
    for (const qsizetype at : m_byBon.positions(m_ventelist2, text))
        lines.append(m_ventelist2.at(at));
    m_last = sale::gatherBon(lines, m_cridilist, text);
    // A bon with nothing to pay, or not found, leaves the entry dialog open for more typing.
    if (m_last.total <= 0)
        return;
    // The ticket prints the bon as its barcode: a text that is not a whole number opens none.
    const Result<qint64> numbon = parseWhole(text);
    if (!numbon)
        return;
    if (m_entry)
        m_entry->close();
    showTicket(*numbon);
}

void BonRecall::showTicket(qint64 numbon)
{
    // Only one ticket is shown at a time; a new lookup replaces the previous ticket.
    if (m_ticket)
        m_ticket->close();
    const double paid = versementFor(m_last.total, m_last.credit);
    code* ticket = m_shop.typedeboutique == QLatin1String(values::shopClothing)
                       ? new codebou(m_shop.boutique, m_last.total, m_last.lines, paid,
                                     m_last.credit, m_last.client, {}, {}, numbon)
                       : new code(m_shop.boutique, m_last.total, m_last.lines, paid, m_last.credit,
                                  m_last.client, {}, {}, numbon);
    m_ticket = new QDialog(m_home);
    m_ticket->setObjectName(QStringLiteral("recallTicket"));
    m_ticket->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(m_ticket);
    // A box 15 % of the screen wide, but never too narrow or short to read the preview.
    ticket->setMinimumSize(std::max(qRound(screenSize().width() * 0.15), 360),
                           qRound(screenSize().height() * 0.6));
    layout->addWidget(ticket, 1);
    auto* okButton = new QPushButton(QStringLiteral("ok"));
    okButton->setObjectName(QStringLiteral("ok"));
    okButton->setMinimumSize(44, 44);
    okButton->setStyleSheet(QStringLiteral("background: red; color: white;"));
    layout->addWidget(okButton, 0, Qt::AlignRight);
    connect(okButton, &QPushButton::clicked, this, &BonRecall::ok);
    openDialog(m_ticket);
}

void BonRecall::ok()
{
    m_last = sale::BonGathering();
    // Until the reload answers, no lookup can find a bon. The credit rows are kept as they are.
    m_ventelist2.clear();
    reload();
    m_bonCode.clear();
    if (m_ticket)
        m_ticket->close();
}

} // namespace shop
