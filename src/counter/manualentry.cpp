/*
 * Builds the single sale line of a product with no catalogue row and runs the dialog that posts
 * it. The dialog's fields feed `record`, which first turns away any barcode scanned into a price
 * (`refuseScans`), then checks the typed values through `manual::saleLine`, turns the row into a
 * form with `sale::saleLineForm` and writes it to the local server. `Kept` belongs to the counter
 * and carries the chosen kind and the pending write key from one dialog to the next. On a stored
 * answer the dialog clears its prices, emits `recorded` and closes.
 */
#include "counter/manualentry.h"

#include "records/clock.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {

namespace manual {

// Checks run in order: kind, then price, then cost, then sign and bound. So an empty kind is
// reported even when both prices are bad. Example: cost "1200", price "1500" gives profit "300";
// cost "1500", price "1200" gives "-300".
Result<ServerRow> saleLine(const QString& kind, const QString& cost, const QString& price)
{
    if (kind.isEmpty())
        return Failure{QStringLiteral("no product kind chosen")};
    const Result<qint64> sale = parseWhole(price);
    if (!sale)
        return Failure{sale.error()};
    const Result<qint64> purchase = parseWhole(cost);
    if (!purchase)
        return Failure{purchase.error()};
    // `aboveBound` parses again here; both values already parsed, so it only rejects numbers past
    // kMostPrice.
    if (*sale < 0 || *purchase < 0 || aboveBound(price) || aboveBound(cost))
        return Failure{QString::fromUtf16(invalidNumber)};
    qint64 profit = 0;
    // Both values lie between 0 and kMostPrice at this point, and the difference is still refused
    // if it cannot fit a qint64.
    if (__builtin_sub_overflow(*sale, *purchase, &profit))
        return Failure{QString::fromUtf16(invalidNumber)};
    const QString zero = QStringLiteral("0");
    return ServerRow{{QStringLiteral("id"), zero},
                     {QStringLiteral("nomproduit"), kind},
                     {QStringLiteral("prixg"), formatWhole(*purchase)},
                     {QStringLiteral("prixt"), formatWhole(*sale)},
                     {QStringLiteral("priixbini"), formatWhole(profit)},
                     {QStringLiteral("prixbini2"), zero},
                     {QStringLiteral("codebar"), zero},
                     {QStringLiteral("verssement"), zero},
                     {QStringLiteral("cridi"), zero},
                     {QStringLiteral("qt"), QStringLiteral("1")},
                     {QStringLiteral("prixg2"), zero}};
}

// Text that does not parse as a whole number is not "above": it returns false, and saleLine's
// parse check reports it instead.
bool aboveBound(const QString& price)
{
    const Result<qint64> value = parseWhole(price);
    return value && *value > kMostPrice;
}

} // namespace manual

ManualEntry::ManualEntry(QWidget* parent, const Language& language, const QStringList& kinds,
                         Kept* kept, const sale::Seller& seller,
                         std::optional<CounterPrompt::ScanGuard> guard)
    : QDialog(parent), m_language(language), m_kept(kept), m_seller(seller),
      m_guard(std::move(guard))
{
    setObjectName(QStringLiteral("manualEntry"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setLayoutDirection(language.direction());
    setWindowTitle(language.pick(QStringLiteral("Manuellemrnt"), QStringLiteral("إضافة يدوية")));

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("kind"));
    m_kind->setPlaceholderText(language.pick(QStringLiteral("choix"), QStringLiteral("خيرات")));
    m_kind->addItems(kinds);
    // A kept kind not in `kinds` (or an empty one) gives index -1, so nothing is selected and the
    // placeholder shows. The label still shows the kept text.
    m_kind->setCurrentIndex(kinds.indexOf(kept->kind));
    m_chosen = new QLabel(QStringLiteral(" :") + kept->kind);
    connect(m_kind, &QComboBox::currentTextChanged, this, [this](const QString& kind) {
        // Written back at once so the counter keeps the kind even if the dialog closes without
        // recording.
        m_kept->kind = kind;
        m_chosen->setText(QStringLiteral(" :") + kind);
    });
    row->addWidget(m_kind, 1);
    row->addSpacing(10);
    row->addWidget(m_chosen);
    layout->addLayout(row);

    const auto priceField = [&](const QString& label) {
        auto* field = new QLineEdit;
        field->setPlaceholderText(label);
        field->setAccessibleName(label);
        // Only digits can be typed, so a sign never reaches saleLine from the keyboard. An empty
        // field passes the validator and fails parseWhole later.
        field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
        const QColor fill(0xffcdd2);
        field->addAction(icons::icon(QStringLiteral("attach_money"), inkOn(fill)),
                         QLineEdit::LeadingPosition);
        fillLineEdit(field, fill,
                     QStringLiteral("border: 1px solid black; border-radius: 7px; padding: 6px;"));
        // Each field gets a ScanWatch only when a guard was given. refuseScans walks only these,
        // so it never reaches `m_guard` without one.
        if (m_guard)
            m_watched.append({field, new ScanWatch(field, m_guard->product)});
        // Enter in a price is the button, as in a form.
        connect(field, &QLineEdit::returnPressed, this, &ManualEntry::record);
        layout->addWidget(new QLabel(label));
        layout->addWidget(field);
        return field;
    };
    m_cost =
        priceField(language.pick(QStringLiteral("sans bénéfice"), QStringLiteral("بدون فائدة")));
    m_price =
        priceField(language.pick(QStringLiteral("avec bénéfice"), QStringLiteral("مع فائدة")));
    m_message = new QLabel;
    m_message->setStyleSheet(QStringLiteral("color: red;"));
    m_message->setWordWrap(true);
    layout->addWidget(m_message);

    m_record =
        new QPushButton(language.pick(QStringLiteral("Manuelle"), QStringLiteral("إضافة يدوية")));
    m_record->setObjectName(QStringLiteral("manuelle"));
    m_record->setMinimumSize(44, 44);
    // Enter reaches `record` only through the price fields' returnPressed; the button is kept from
    // becoming the dialog's default.
    m_record->setAutoDefault(false);
    // Filled flat (the style's raised button would lighten the red under the white text),
    // white where white reads on it, else black.
    m_record->setStyleSheet(filledButtonSheet(QColor(0xe53935), Qt::white));
    connect(m_record, &QPushButton::clicked, this, &ManualEntry::record);
    layout->addWidget(m_record);
    // The keys go to the first price from the start: a code scanned before the seller clicks a
    // field is refused there and reaches the cart, never lost on the dialog's other widgets.
    setFocusProxy(m_cost);
    m_cost->setFocus();
}

QString ManualEntry::message() const
{
    return m_message->text();
}

bool ManualEntry::refuseScans()
{
    // Stops at the first field holding a scan. A scan in the other field is caught on the next
    // call to `record`.
    for (const auto& [field, watch] : std::as_const(m_watched)) {
        const std::optional<ScanWatch::Scan> scan = watch->scanned();
        if (!scan)
            continue;
        // Nothing of the code stays; what the hand typed before it does.
        field->setText(scan->kept);
        watch->forget();
        const QString refusal =
            m_language.pick(u"« %1 » est un code-barres, pas un prix", u"«%1» رمز شريطي وليس سعرا");
        // Names the product when the watch already knows it, else the raw code.
        m_message->setText(refusal.arg(scan->product.isEmpty() ? scan->code : scan->product));
        // Named again once the server's catalogue has told its product.
        if (m_guard->handOver)
            m_guard->handOver(scan->code,
                              [entry = QPointer(this), refusal](bool, const QString& product) {
                                  if (entry && !product.isEmpty())
                                      entry->m_message->setText(refusal.arg(product));
                              });
        return true;
    }
    return false;
}

void ManualEntry::record()
{
    // Runs first, so a scanned code is never sent as a price.
    if (refuseScans())
        return;
    const Result<ServerRow> line =
        manual::saleLine(m_kind->currentText(), m_cost->text(), m_price->text());
    if (!line) {
        qCWarning(lcCounter).noquote() << "manual line not sent:" << line.error();
        const bool above =
            manual::aboveBound(m_cost->text()) || manual::aboveBound(m_price->text());
        // Chooses one message. A missing kind comes first, then a number past the bound (cost
        // "12345678" gives the bound message). Anything else, empty or unreadable, gets the
        // generic text.
        m_message->setText(
            m_kind->currentText().isEmpty()
                ? m_language.pick(QStringLiteral("Choisissez le produit"),
                                  QStringLiteral("اختر المنتج"))
            : above
                ? m_language.pick(QStringLiteral("Le prix ne peut pas dépasser 9999999 DA"),
                                  QStringLiteral("لا يمكن أن يتجاوز السعر 9999999 دج"))
                : m_language.pick(QStringLiteral("Text est vide"), QStringLiteral("النص فارغ")));
        return;
    }
    // Line number 0: the stamp of a manual line is 0.
    const Result<FormFields> form =
        sale::saleLineForm(*line, 0, QStringLiteral("0"), m_seller, Clock::now());
    // A failed form is only logged; the message line stays as it was.
    if (!form) {
        qCWarning(lcCounter).noquote() << "manual line not sent:" << form.error();
        return;
    }
    // The same line sent again after a failure keeps its key: a lost answer is not stored twice.
    if (m_kept->key.isEmpty() || m_kept->sent != *form) {
        m_kept->key = LocalServer::newWriteKey();
        m_kept->sent = *form;
    }
    m_message->clear();
    // Stays disabled until the write's answer comes back, in either outcome.
    m_record->setEnabled(false);
    LocalServer::write(QString::fromLatin1(sale::kScript), *form, m_kept->key, this,
                       [this](const WriteResult& answer) {
                           m_record->setEnabled(true);
                           if (!answer.ok) {
                               qCWarning(lcCounter).noquote()
                                   << "manual line not recorded:" << answer.error;
                               m_message->setText(m_language.pick(
                                   QStringLiteral("La vente n'a pas été enregistrée : réessayez."),
                                   QStringLiteral("لم يسجل البيع: أعد المحاولة.")));
                               return;
                           }
                           // Key and form are dropped only on success, so the next line starts
                           // with a fresh key.
                           m_kept->key.clear();
                           m_kept->sent.clear();
                           m_cost->clear();
                           m_price->clear();
                           emit recorded();
                           // The dialog was set to delete on close, so it is gone after this
                           // returns.
                           close();
                       });
}

} // namespace shop
