#include "counter/creditdialog.h"

#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/numiro.h"
#include "widgets/counterprompt.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/suggestionfield.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {

namespace {

// A message as tall as its text up to `lines` lines; a longer one (a burst of scans names
// every product) scrolls inside, so that it never squeezes the fields nor pushes the buttons
// off the dialog.
class MessageBox : public QScrollArea
{
public:
    MessageBox(QLabel* label, int lines) : m_label(label)
    {
        setWidget(label);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        label->setAutoFillBackground(false);
        m_most = label->fontMetrics().lineSpacing() * lines;
    }

    QSize sizeHint() const override
    {
        const int width = viewport()->width() > 0 ? viewport()->width() : m_label->width();
        const int height = m_label->text().isEmpty() ? 0 : m_label->heightForWidth(width);
        return {QScrollArea::sizeHint().width(), qMin(qMax(height, 0), m_most)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QLabel* m_label;
    int m_most = 0;
};

} // namespace

namespace credit {
namespace {

Result<qint64> whole(const ServerRow& row, QStringView key)
{
    const QString text = row.value(key);
    const Result<qint64> value = parseWhole(text);
    if (!value)
        return Failure{key.toString() + QStringLiteral(" \"") + text +
                       QStringLiteral("\" is not a whole number")};
    return value;
}

// The values of `pieces` pieces of `row`'s product, each sold at `row`'s `priceKey` and
// costing its `prixg`.
Result<Values> piecesOf(const ServerRow& row, QStringView priceKey, const ServerRow& pieces)
{
    const Result<qint64> price = whole(row, priceKey);
    const Result<qint64> prixg = whole(row, u"prixg");
    const Result<qint64> qt = whole(pieces, u"qt");
    if (!price || !prixg || !qt)
        return Failure{!price ? price.error() : !prixg ? prixg.error() : qt.error()};
    const Result<qint64> sale = multiplyWhole(*price, *qt);
    const Result<qint64> cost = multiplyWhole(*prixg, *qt);
    if (!sale || !cost)
        return Failure{QStringLiteral("the amounts leave 64 bits")};
    const QString saleText = formatWhole(*sale);
    return Values{row.value(u"nomproduit"), formatWhole(*cost), saleText,
                  formatWhole(*sale - *cost), saleText};
}

} // namespace

Result<std::optional<Values>> fromCart(const QList<ServerRow>& cart, const ServerRow& of)
{
    // A clothing shop's sizes of one product are lines of their own.
    std::optional<Values> found;
    for (const ServerRow& line : cart) {
        if (line.value(u"codebar") != of.value(u"codebar") ||
            line.value(u"taille") != of.value(u"taille"))
            continue;
        const Result<Values> values = piecesOf(line, u"prixt", line);
        if (!values)
            return Failure{values.error()};
        found = *values;
    }
    return found;
}

Result<std::optional<Values>> fromCatalogue(const QList<ServerRow>& catalogue,
                                            const ServerRow& line, const QString& text)
{
    const QString codebar = line.value(u"codebar");
    std::optional<Values> found;
    for (const ServerRow& row : catalogue) {
        if (row.value(u"codebar") != codebar)
            continue;
        if (row.value(u"id") != text && row.value(u"codebar") != text)
            continue;
        const Result<Values> values = piecesOf(row, u"prixt2", line);
        if (!values)
            return Failure{values.error()};
        found = *values;
    }
    return found;
}

FormFields creditForm(const QString& name, const Values& values, const QString& payment,
                      const QString& numbon, const QString& quantity)
{
    return {{QStringLiteral("nom"), name},
            {QStringLiteral("prenom"), QString()},
            {QStringLiteral("card"), QString()},
            {QStringLiteral("telephone"), name},
            {QStringLiteral("nomproduit"), values.nomproduit},
            {QStringLiteral("prixt"), values.prixt},
            {QStringLiteral("prixg"), values.prixg},
            {QStringLiteral("priixbini"), values.priixbini},
            {QStringLiteral("cridi"), payment},
            {QStringLiteral("numbon"), numbon},
            {QStringLiteral("qut"), quantity}};
}

Result<Values> confirmedValues(const Values& values, const QString& total)
{
    const Result<qint64> amount = parseWhole(total);
    if (!amount)
        return Failure{amount.error()};
    Values confirmed = values;
    confirmed.prixt = formatWhole(*amount);
    confirmed.total = confirmed.prixt;
    // A purchase value that is no whole number keeps the profit as it was found.
    if (const Result<qint64> cost = parseWhole(values.prixg))
        confirmed.priixbini = formatWhole(*amount - *cost);
    return confirmed;
}

Result<qint64> creditRise(const QString& total, const QString& payment)
{
    const Result<qint64> amount = parseWhole(total);
    const Result<qint64> paid = parseWhole(payment);
    if (!amount || !paid)
        return Failure{QStringLiteral("the total or the payment is not a whole number")};
    // Goods on credit for nothing would leave the shop with neither takings nor a debt.
    if (*amount <= 0)
        return Failure{QStringLiteral("the total is not above 0")};
    if (*paid > *amount)
        return Failure{QStringLiteral("the payment is above the total")};
    return *amount - *paid;
}

void markLine(ServerRow& line, const QString& payment)
{
    if (parseWhole(payment).valueOr(0) == 0)
        line.insert(QStringLiteral("cridi"), line.value(u"prixt"));
    else
        line.insert(QStringLiteral("verssement"), payment);
}

} // namespace credit

CreditDialog::CreditDialog(QWidget* parent, const Language& language, const ServerRow& line,
                           const QList<ServerRow>& cart, const QList<ServerRow>& catalogue,
                           Opening opening)
    : QDialog(parent), m_language(language), m_line(line), m_cart(cart), m_catalogue(catalogue),
      m_key(LocalServer::newWriteKey())
{
    setObjectName(QStringLiteral("creditDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(language.direction());
    setWindowTitle(language.pick(QStringLiteral("Credit"), QStringLiteral("الديون")));
    if (parent)
        setMinimumWidth(int(parent->window()->width() * 0.3));

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle());
    QFont big = title->font();
    big.setPointSize(25);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    const auto field = [&](const QString& label, const char* name) {
        layout->addWidget(new QLabel(label));
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(label);
        layout->addWidget(edit);
        return edit;
    };
    const QString nameLabel =
        language.pick(QStringLiteral(" nom et prenom "), QStringLiteral("الإسم واللقب"));
    m_product =
        field(language.pick(QStringLiteral("le ID de produit"), QStringLiteral("معرّف المنتج")),
              "creditProduct");

    layout->addWidget(new QLabel(nameLabel));
    m_search = new SuggestionField;
    m_search->setObjectName(QStringLiteral("creditSearch"));
    m_search->setPlaceholderText(nameLabel);
    m_search->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 1px solid palette(text); border-radius: 7px; padding: 4px; }"));
    m_search->addAction(icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    m_search->setSource(
        [language](const QString& text, QObject* context, SuggestionField::Answer answer) {
            numiro::userDatasa::getuser(
                text, context, [language, answer](const numiro::userDatasa::Answer& found) {
                    QList<Suggestion> rows;
                    if (found) {
                        for (const numiro::users& client : *found)
                            rows.append({language.pick(QStringLiteral("nom:") + client.nom,
                                                       u"ا" + client.nom + u"لإسم:"),
                                         QString(), client.nom});
                    }
                    answer(rows);
                });
        });
    layout->addWidget(m_search);

    m_name = field(nameLabel, "creditName");
    m_nameMessage = new QLabel;
    m_nameMessage->setObjectName(QStringLiteral("nameMessage"));
    // A long message takes more lines, and the dialog the height they need.
    m_nameMessage->setWordWrap(true);
    followReadableText(m_nameMessage, QColor(0xd32f2f));
    layout->addWidget(m_nameMessage);

    auto* amounts = new QHBoxLayout;
    const auto digits = [&](const QString& label, const char* name) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(label));
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(label);
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        column->addWidget(edit);
        amounts->addLayout(column);
        return edit;
    };
    m_total = digits(language.pick(QStringLiteral("prix total"), QStringLiteral("الثمن الجملي")),
                     "creditTotal");
    m_payment = digits(language.pick(opening == Opening::FromLine ? QStringLiteral("versement")
                                                                  : QStringLiteral("verssement"),
                                     QStringLiteral("دفع")),
                       "creditPayment");
    layout->addLayout(amounts);
    m_amountMessage = new QLabel;
    m_amountMessage->setObjectName(QStringLiteral("amountMessage"));
    m_amountMessage->setWordWrap(true); // a burst of scans names every product left out
    m_amountMessage->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    followReadableText(m_amountMessage, QColor(0xd32f2f));
    m_messageBox = new MessageBox(m_amountMessage, 5);
    m_messageBox->setObjectName(QStringLiteral("amountMessageBox"));
    m_messageBox->hide();
    layout->addWidget(m_messageBox);

    auto* buttons = new QHBoxLayout;
    m_credit = new QPushButton(language.pick(QStringLiteral("Credit"), QStringLiteral("دفع")));
    m_credit->setObjectName(QStringLiteral("creditConfirm"));
    m_credit->setAutoDefault(false);
    m_credit->setStyleSheet(filledButtonSheet(QColor(0xffb300), Qt::black));
    m_cancel = new QPushButton(language.pick(QStringLiteral("Anuler"), QStringLiteral("إلغاء")));
    m_cancel->setObjectName(QStringLiteral("creditCancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(0, 0, 0, 115); color: white; }"));
    buttons->addWidget(m_credit);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_product, &QLineEdit::textEdited, this, &CreditDialog::lookUp);
    connect(m_name, &QLineEdit::textChanged, this, &CreditDialog::nameChanged);
    connect(m_search, &SuggestionField::picked, this, [this, opening](const QVariant& name) {
        m_name->setText(name.toString());
        // The pick fills from the line again, as the opening did, whatever identifier was
        // typed; only the whole id of the line's own lot keeps that lot's values.
        const QString codebar = m_line.value(u"codebar");
        if (const auto values = credit::fromCart(m_cart, m_line); values && *values)
            m_fromLine = **values;
        if (!m_identified || m_product->text() == codebar) {
            setValues(m_fromLine);
            m_identified = false;
        }
        if (opening == Opening::FromLine)
            m_payment->setText(QStringLiteral("0"));
    });
    // A code the scanner types into a field while the dialog is open: its Enter refuses it at
    // once (see refuseScans).
    const auto productOf = [this](const QString& text) { return this->productOf(text); };
    const QList<std::pair<QLineEdit*, Takes>> watched{{m_product, Takes::Identifier},
                                                      {m_search, Takes::Name},
                                                      {m_name, Takes::Name},
                                                      {m_total, Takes::Amount},
                                                      {m_payment, Takes::Amount}};
    for (const auto& [watchedField, takes] : watched) {
        m_watched.append({new ScanWatch(watchedField, productOf), watchedField, takes});
        connect(watchedField, &QLineEdit::returnPressed, this, &CreditDialog::refuseScans);
    }
    connect(m_credit, &QPushButton::clicked, this, &CreditDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
}

Result<CreditDialog*> CreditDialog::open(QWidget* parent, const Language& language,
                                         const ServerRow& line, const QList<ServerRow>& cart,
                                         const QList<ServerRow>& catalogue, const QString& name,
                                         Opening opening)
{
    const QString codebar = line.value(u"codebar");
    const Result<std::optional<credit::Values>> values = credit::fromCart(cart, line);
    if (!values)
        return Failure{values.error()};
    auto* dialog = new CreditDialog(parent, language, line, cart, catalogue, opening);
    dialog->m_product->setText(codebar);
    dialog->m_name->setText(name);
    // Each opening starts from this line's values, never those of an earlier credit: both
    // counters show the line's total at once; only the first puts 0 as the payment.
    dialog->m_fromLine = values->value_or(credit::Values{});
    dialog->setValues(dialog->m_fromLine);
    if (opening == Opening::FromLine)
        dialog->m_payment->setText(QStringLiteral("0"));
    // The catalogue as the server has it now: a product added since the counter opened is
    // named, and its barcode taken for no name nor serial number.
    LocalServer::read(QStringLiteral("vessale.php"), dialog, [dialog](const ReadResult& answer) {
        if (answer.ok() && !answer.rows.isEmpty())
            dialog->m_catalogue = answer.rows;
    });
    openDialog(dialog);
    return dialog;
}

void CreditDialog::setValues(const credit::Values& values)
{
    m_values = values;
    m_total->setText(values.total);
}

void CreditDialog::lookUp()
{
    // Every key typed looks again at the whole text: a part of an identifier, or a serial
    // number whose first digits are another product's id, never brings another product's
    // values, and a text that no longer names the line's lot gives the line's back.
    const Result<std::optional<credit::Values>> lot =
        credit::fromCatalogue(m_catalogue, m_line, m_product->text());
    if (!lot)
        showMessage(
            m_language.pick(QStringLiteral("Le prix de ce produit n'est pas un nombre entier"),
                            QStringLiteral("سعر هذا المنتج ليس عددا صحيحا")));
    if (lot && *lot) {
        setValues(**lot);
        m_identified = true;
    } else if (m_identified) {
        setValues(m_fromLine);
        m_identified = false;
    }
}

bool CreditDialog::refuseScans()
{
    const QString own = m_line.value(u"codebar");
    bool refused = false;
    bool amount = false;
    for (const Watched& watched : std::as_const(m_watched)) {
        const std::optional<ScanWatch::Scan> scan = watched.watch->scanned();
        if (!scan)
            continue;
        // The identifier takes the line's own barcode, or a serial number the catalogue does
        // not know, and what a hand typed there changes nothing; a client's name is never a
        // scanned barcode, and an amount takes no code at all.
        // A scanned identifier takes the field's place: codes scanned one after another
        // never run on into one text.
        if (watched.takes == Takes::Identifier && scan->quick &&
            (scan->product.isEmpty() || scan->code == own)) {
            if (watched.field->text() != scan->code) {
                watched.field->setText(scan->code);
                if (scan->code == own) {
                    setValues(m_fromLine);
                    m_identified = false;
                } else {
                    lookUp();
                }
            }
            watched.watch->forget();
            continue;
        }
        // A name takes no code typed at a scanner's pace, whether the catalogue knows it or not.
        if (watched.takes != Takes::Amount &&
            (!scan->quick || (watched.takes == Takes::Identifier &&
                              (scan->product.isEmpty() || scan->code == own))))
            continue;
        if (watched.takes == Takes::Identifier) {
            // Back to the text before the code; the line's own barcode, as at the opening,
            // stands for the line's values.
            watched.field->setText(scan->kept.isEmpty() ? own : scan->kept);
            if (watched.field->text() == own) {
                setValues(m_fromLine);
                m_identified = false;
            } else {
                lookUp();
            }
        } else {
            watched.field->setText(scan->kept);
        }
        watched.watch->forget();
        m_notAdded.append(scan->product.isEmpty() ? scan->code : scan->product);
        refused = true;
        amount = amount || watched.takes == Takes::Amount;
    }
    if (refused)
        sayNotAdded(amount);
    return refused;
}

std::optional<QString> CreditDialog::productOf(const QString& code) const
{
    for (const ServerRow& row : m_catalogue) {
        if (row.value(u"codebar") == code)
            return row.value(u"nomproduit");
    }
    return std::nullopt;
}

void CreditDialog::sayNotAdded(bool amount)
{
    showMessage(
        (amount ? m_language.pick(u"Un code-barres n'est pas un montant. ",
                                  u"الرمز الشريطي ليس مبلغا. ")
                : QString()) +
        (m_recording && m_recording()
             ? m_language.pick(u"Le panier est en cours d'enregistrement. ", u"السلة قيد التسجيل. ")
             : QString()) +
        notAddedMessage(m_notAdded, m_language));
}

void CreditDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A pause longer than a scanner's, by the keys' own stamps, starts a new run of keys:
    // what a hand typed before went nowhere and is no part of the code.
    if (!enter && m_loose.add(*event)) {
        event->accept();
        return;
    }
    if (enter && !m_loose.isEmpty()) {
        const QString code = m_loose.take();
        // A barcode of the catalogue, or a code of a scanner's length typed at its pace: the
        // product is named as not added. A hand's few keys typed into no field are let go.
        const std::optional<QString> product = productOf(code);
        if (product || code.size() >= CounterPrompt::kShortestQuickRun) {
            m_notAdded.append(product && !product->isEmpty() ? *product : code);
            sayNotAdded(false);
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CreditDialog::confirm()
{
    if (refuseScans())
        return;
    const QString empty =
        m_language.pick(QStringLiteral("Text est vide"), QStringLiteral("النص فارغ"));
    bool ok = true;
    m_nameMessage->setText(m_name->text().isEmpty()
                               ? m_language.pick(QStringLiteral("enter votre num de telephone"),
                                                 QStringLiteral("أدخل رقم هاتفك"))
                               : QString());
    ok = !m_name->text().isEmpty();
    showMessage({});
    if (m_total->text().isEmpty() || m_payment->text().isEmpty()) {
        showMessage(empty);
        ok = false;
    }
    if (m_values.nomproduit.isEmpty() && m_values.prixt.isEmpty()) {
        // No product values: a credit row without a product would be owed by nobody knows what.
        showMessage(m_language.pick(QStringLiteral("Choisissez le produit"),
                                    QStringLiteral("اختر المنتج")));
        ok = false;
    }
    if (!ok)
        return;
    if (parseWhole(m_total->text()).valueOr(1) <= 0) {
        showMessage(m_language.pick(QStringLiteral("Le prix total doit être supérieur à 0"),
                                    QStringLiteral("يجب أن يكون الثمن الجملي أكبر من 0")));
        return;
    }
    const Result<qint64> rise = credit::creditRise(m_total->text(), m_payment->text());
    if (!rise) {
        showMessage(m_language.pick(QStringLiteral("Le versement dépasse le prix total"),
                                    QStringLiteral("الدفع أكبر من الثمن الجملي")));
        return;
    }
    // The row carries the total confirmed, not the value the dialog was filled with.
    const Result<credit::Values> values = credit::confirmedValues(m_values, m_total->text());
    if (!values)
        return; // creditRise has read the same total
    emit confirmed(m_name->text(), *values, m_payment->text(), *rise);
}

const QByteArray& CreditDialog::keyFor(const FormFields& form)
{
    if (m_sent && *m_sent != form)
        m_key = LocalServer::newWriteKey();
    m_sent = form;
    return m_key;
}

void CreditDialog::post(const FormFields& form, std::function<void()> stored,
                        std::function<void(const CheckedWrite&)> failed)
{
    setEnabled(false); // one post at a time
    checkedWrite(
        QString::fromLatin1(credit::kScript), form, keyFor(form), this,
        [this] {
            // The seller may close the dialog meanwhile: the counter then looks the row up
            // before it records the cart. "Credit" waits for the answer.
            setEnabled(true);
            m_credit->setEnabled(false);
            showMessage(m_language.pick(
                u"Crédit en cours de vérification… Le serveur n'a pas encore répondu : le "
                u"comptoir vérifie lui-même, sans l'enregistrer deux fois.",
                u"الدين قيد التحقق… لم يرد الخادم بعد: يتحقق البرنامج بنفسه دون تسجيله مرتين."));
        },
        [this, stored = std::move(stored), failed = std::move(failed)](const CheckedWrite& answer) {
            setEnabled(true);
            m_credit->setEnabled(true);
            if (!answer.stored()) {
                qCWarning(lcCounter).noquote() << "credit row not stored:" << answer.last.error;
                // Only a refusal says the row is not recorded: without an answer it may be.
                showMessage(
                    answer.refused()
                        ? m_language.pick(u"Le crédit n'a pas été enregistré : réessayez.",
                                          u"لم يسجل الدين: أعد المحاولة.")
                        : m_language.pick(u"Le serveur ne répond pas : le crédit n'est pas encore "
                                          u"vérifié. « Credit » le vérifie de nouveau sans "
                                          u"l'enregistrer deux fois.",
                                          u"الخادم لا يستجيب: لم يتم التحقق من الدين بعد. «دفع» "
                                          u"يتحقق منه مرة أخرى دون تسجيله مرتين."));
                if (failed)
                    failed(answer);
                return; // "Credit" tries again
            }
            stored();
            close();
        });
}

void CreditDialog::showMessage(const QString& message)
{
    m_amountMessage->setText(message);
    // The box takes the message's height, up to its bound: the fields and the buttons keep
    // their room.
    m_messageBox->setVisible(!message.isEmpty());
    m_messageBox->updateGeometry();
}

QString CreditDialog::messages() const
{
    return QString(m_nameMessage->text() + QLatin1Char(' ') + m_amountMessage->text()).trimmed();
}

} // namespace shop
