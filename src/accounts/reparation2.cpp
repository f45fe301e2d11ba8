#include "accounts/reparation2.h"

#include "accounts/repairrules.h"
#include "documents/fich.h"
#include "platform/questionseam.h"
#include "records/alertrules.h"
#include "records/bonclaim.h"
#include "records/bonnumber.h"
#include "records/cartrules.h"
#include "records/clock.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/counterprompt.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/keyboardhome.h"
#include "widgets/listtable.h"
#include "widgets/notice.h"
#include "widgets/scrollcolumn.h"
#include "widgets/suggestionfield.h"
#include "widgets/suggestionrows.h"
#include "widgets/theme.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRepairs, "shop.repairs")

namespace shop {
namespace {

// A code that begins a longer one, typed by a hand that sends no Enter, enters after this
// pause; a scanner's next key or its Enter comes far sooner.
constexpr int kCodePauseMs = 600;

QString priceText(const ServerRow& line)
{
    const Result<double> price = parseReal(line.value(u"prixt"));
    return price ? formatReal(*price) + u' ' : QString();
}

} // namespace

reparation2::reparation2(QWidget* parent)
    : QWidget(parent), m_language(Language::read(PreferenceStore::instance()))
{
    setObjectName(QStringLiteral("reparation2"));
    setLayoutDirection(m_language.direction());
    const PreferenceStore& store = PreferenceStore::instance();
    m_shopName = store.text(QString::fromLatin1(keys::boutique)).value_or(QString());
    m_expiryMonths = store.whole(QString::fromLatin1(keys::date));
    build();
    redraw();
    m_loads.salesAnswered = [this](bool ok) {
        if (!ok)
            return;
        redraw();
        cal2();
        emit loaded();
    };
    gedata();
    QTimer::singleShot(0, this, [this] { focusScan(); });
}

// --- view ----------------------------------------------------------------------------------

void reparation2::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = scrollingColumn(outer, new QWidget);

    auto* entry = new QHBoxLayout;
    m_search = new SuggestionField;
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(m_language.pick(u"le Nom  du produit", u"اسم المنتج"));
    m_search->setToolTip(m_search->placeholderText());
    m_search->setSource(partSuggestions(m_language));
    connect(m_search, &SuggestionField::picked, this,
            [this](const QVariant& value) { pick(value.toString()); });
    m_scan = new QLineEdit;
    m_scan->setObjectName(QStringLiteral("scan"));
    m_scan->setMaxLength(250);
    m_scan->setPlaceholderText(
        m_language.pick(u"Entez Code Bar Du Produit", u"أدخل الرمز الشريطي للمنتج"));
    m_scan->setToolTip(m_language.pick(u"expl :25025115272752 ", u"مثال:25025115272752 "));
    connect(m_scan, &QLineEdit::textChanged, this, &reparation2::scanChanged);
    connect(m_scan, &QLineEdit::returnPressed, this, &reparation2::scanEnded);
    setKeyboardHome(m_scan);
    m_scanPause = new QTimer(this);
    m_scanPause->setSingleShot(true);
    m_scanPause->setInterval(kCodePauseMs);
    connect(m_scanPause, &QTimer::timeout, this, [this] {
        if (m_barcodes.contains(m_scan->text()))
            enterBarcode(m_scan->text(), false);
    });
    entry->addWidget(m_search, 1);
    entry->addWidget(m_scan, 1);
    column->addLayout(entry);
    column->addWidget(buildForm());

    const auto fixed = [](const QString& text) {
        return [text](const ServerRow&, int) { return text; };
    };
    // One heading over the four operation columns, as the header line has it.
    const QString title = m_language.pick(u"Opérations", u"عمليات");
    // The part's name is read first and keeps a usual name's room; the figures and the
    // operations take their own width, whole.
    m_model = new ListModel(
        {
            {m_language.pick(u"Nom du Produit:", u"إسم المنتوج"),
             [](const ServerRow& line, int) { return line.value(u"nomproduit"); },
             3,
             {},
             false,
             false,
             false,
             true},
            {m_language.pick(u"Prix du Produit:", u"سعر المنتج"),
             [](const ServerRow& line, int) { return priceText(line); },
             2,
             {},
             true},
            {m_language.pick(u"Prix Total:", u"الثمن الجملي"),
             [](const ServerRow& line, int) { return cart::lineAmountText(line); },
             2,
             {},
             true},
            {{}, fixed(QStringLiteral("+")), 1, {}, true},
            {m_language.pick(u"Quantité:", u"كميات"),
             [](const ServerRow& line, int) { return line.value(u"qt"); },
             1,
             {},
             true},
            {{}, fixed(QStringLiteral("−")), 1, {}, true},
            {title, fixed(m_language.pick(u"modifier", u"تعديل")), 2, {}, true},
            {{}, fixed(m_language.pick(u"supprimer", u"حذف")), 2, {}, true},
        },
        false, this);
    m_table = new ListTable(m_model);
    m_table->setObjectName(QStringLiteral("cart"));
    connect(m_table, &ListTable::rowTapped, this, &reparation2::tapLine);
    // A tap on a line is a command, as at the counters: the keys stay with the scan field,
    // so that a code scanned after it, or after a prompt the tap opened, reaches the cart.
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setMinimumHeight(220);
    column->addWidget(m_table, 1);
    // An empty cart shows a till in its place, under the header.
    m_empty = new QLabel(icons::glyph(QStringLiteral("point_of_sale")));
    m_empty->setFont(icons::font(96));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    followReadableText(m_message, QColor(0xd32f2f));
    m_message->hide();
    column->addWidget(m_message);
    m_save = new QPushButton(QStringLiteral("ajouter"));
    m_save->setObjectName(QStringLiteral("ajouter"));
    m_save->setMinimumHeight(44);
    // A save is a click: the Enter a scanner sends after its code never presses it.
    m_save->setAutoDefault(false);
    // Red with black text: white reads under 4.5 : 1 on this red.
    const QColor saveColour(0xe53935);
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; }")
            .arg(saveColour.name(), keptOrInk(Qt::white, saveColour, 4.5).name()));
    connect(m_save, &QPushButton::clicked, this, &reparation2::ajouter);
    column->addWidget(m_save);
}

QWidget* reparation2::buildForm()
{
    auto* form = new QWidget;
    auto* grid = new QGridLayout(form);
    const auto field = [this, grid](const QString& name, const QString& text, int row, int col) {
        auto* label = new QLabel(text);
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setPlaceholderText(text);
        edit->setToolTip(text);
        auto* error = new QLabel;
        followReadableText(error, QColor(0xd32f2f));
        error->hide();
        m_fieldErrors.insert(edit, error);
        grid->addWidget(label, row * 3, col);
        grid->addWidget(edit, row * 3 + 1, col);
        grid->addWidget(error, row * 3 + 2, col);
        return edit;
    };
    m_nom = field(QStringLiteral("nom"), m_language.pick(u"Le nom", u"الإسم"), 0, 0);
    m_dateRetour = field(QStringLiteral("dateRetour"),
                         m_language.pick(u"La date de retour", u"تاريخ الإرجاع"), 0, 1);
    m_total = field(QStringLiteral("total"), m_language.pick(u"total", u"المجموع الكلي"), 1, 0);
    m_modele = field(QStringLiteral("modele"), QStringLiteral("modele"), 1, 1);
    m_totalWatch =
        new ScanWatch(m_total, [this](const QString& text) { return m_loads.productOf(text); });
    connect(m_total, &QLineEdit::returnPressed, this, &reparation2::refuseTotalScan);
    guardTextFields();
    return form;
}

QString reparation2::message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

void reparation2::showMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void reparation2::redraw()
{
    m_model->setRows(nom_de_produit);
    m_empty->setVisible(nom_de_produit.isEmpty());
}

void reparation2::focusScan()
{
    m_scan->setFocus(Qt::OtherFocusReason);
}

// --- loads and the expiry check ------------------------------------------------------------

void reparation2::gedata()
{
    // Nothing can be entered until the catalogue is in; no message, as at the counter.
    m_loads.loadCatalogue();
}

void reparation2::getventee()
{
    m_loads.loadSales();
}

void reparation2::cal2()
{
    // The same rule as the second counter's expired-product warning.
    const QList<ServerRow> expired = alerts::expiredBack(test, Clock::today(), m_expiryMonths);
    for (const ServerRow& row : expired) {
        reste2.append(row);
        QuestionSeam::ask(
            this,
            {{},
             m_language.pick(u"Certains produits ont expiré", u"هناك بعض المنتجات إنتهت صلاحياتها"),
             {m_language.pick(u"ok", u"نعم")}},
            [](int) {});
    }
}

// --- entering parts ------------------------------------------------------------------------

void reparation2::scanChanged(const QString& text)
{
    // A scanner types one character at a time: the part enters as soon as the text typed so
    // far is a catalogue barcode, unless a longer one begins with it ("123" of "1234"): that
    // one waits for its Enter or a pause, or the longer code would be cut in two.
    m_scanPause->stop();
    if (text.isEmpty() || !m_barcodes.contains(text))
        return;
    if (beginsLongerCode(text)) {
        m_scanPause->start();
        return;
    }
    enterBarcode(text, false);
}

bool reparation2::beginsLongerCode(const QString& codebar) const
{
    return std::any_of(test.cbegin(), test.cend(), [&codebar](const ServerRow& row) {
        const QString other = row.value(u"codebar");
        return other.size() > codebar.size() && other.startsWith(codebar);
    });
}

void reparation2::scanEnded()
{
    m_scanPause->stop();
    const QString text = m_scan->text();
    if (text.isEmpty())
        return;
    if (m_barcodes.contains(text)) {
        enterBarcode(text, false);
        return;
    }
    // Keys the catalogue knows no code of: said, and gone, so that the next code is read
    // alone instead of behind them.
    {
        const QSignalBlocker quiet(m_scan);
        m_scan->clear();
    }
    if (!test.isEmpty()) {
        Notice::show(this, m_language.pick(u"ce produit n'existe pas ", u"هذا المنتوج غير موجود"),
                     text, m_language.pick(u"oki", u"نعم"));
    }
}

void reparation2::pick(const QString& codebar)
{
    enterBarcode(codebar, true);
}

void reparation2::enterBarcode(const QString& codebar, bool picked, bool fromPrompt)
{
    const qsizetype at = m_barcodes.value(codebar, -1);
    if (at < 0 || locked())
        return;
    const ServerRow& product = test.at(at);
    // A prompt is open: a part already in the cart would open a second one over it, and the
    // scans after it would go there. It waits for the seller to scan it again.
    if (fromPrompt && cart::findProduct(nom_de_produit, codebar) >= 0) {
        showScanNotAdded(this, m_language, product.value(u"nomproduit"));
        return;
    }
    const Result<bool> last = cart::isLastPiece(product, m_sold.value(codebar, 0));
    if (!last) {
        badLine(last.error());
        return;
    }
    if (*last) {
        // A notice, not a question: the next code scanned goes on to the cart.
        Notice::show(this, m_language.pick(u"Remarque!!", u"ملاحظات"),
                     m_language.pick(u"Il reste que une seul peice ", u"بقي قطعة واحدة فقط"),
                     m_language.pick(u"oki", u"نعم"));
    }
    if (cart::findProduct(nom_de_produit, codebar) >= 0) {
        quantityPrompt(codebar, picked);
    } else {
        // A price that is not whole has no line amount: the part is refused before it enters.
        if (!parseWhole(product.value(u"prixt"))) {
            badLine(u"prixt \"" + product.value(u"prixt") + u"\" is not a whole number");
            return;
        }
        nom_de_produit.append(cart::newLine(product));
    }
    fin();
    const QSignalBlocker quiet(m_scan);
    m_scan->clear();
    redraw();
}

void reparation2::quantityPrompt(const QString& codebar, bool picked)
{
    const QString label = m_language.pick(u"enter la quantite qui reste", u"أدخل الكمية المتبقية");
    const QString button = picked ? m_language.pick(u"oki", u"نعم") : QStringLiteral("ok");
    // It opens empty: a number kept from an earlier answer would be taken by a scanner's Enter.
    auto* dialog = new CounterPrompt(this, QStringLiteral("quantityPrompt"), label,
                                     {{label, {}, false}}, button);
    dialog->guardScans(0, m_language, scanGuard(m_language.pick(u"une quantité", u"كمية")));
    openLinePrompt(dialog, codebar, [this, dialog](ServerRow& line) -> std::optional<QString> {
        if (!cart::addQuantity(line, dialog->text())) {
            // Not a whole number, or a quantity that would go below 0.
            return m_language.pick(u"Entrez un nombre entier", u"أدخل عددا صحيحا");
        }
        return std::nullopt;
    });
}

CounterPrompt::ScanGuard reparation2::scanGuard(const QString& answer)
{
    // A code of the catalogue typed into a quantity goes to the cart as the scan it is.
    return scanIntoCart(
        m_loads, nom_de_produit, [this](const QString& code) { enterBarcode(code, false, true); },
        answer);
}

bool reparation2::refuseTotalScan()
{
    const std::optional<ScanWatch::Scan> scan = m_totalWatch->scanned();
    if (!scan)
        return false;
    m_totalWatch->putBack(*scan);
    partFromField(m_total, *scan,
                  m_language.pick(u"« %1 » est un code-barres, pas un total",
                                  u"«%1» رمز شريطي وليس المجموع"));
    return true;
}

void reparation2::partFromField(QLineEdit* field, const ScanWatch::Scan& scan,
                                const QString& refusal)
{
    QPointer<QLabel> error = m_fieldErrors.value(field);
    error->setText(refusal.arg(scan.product.isEmpty() ? scan.code : scan.product));
    error->show();
    m_loads.loadCatalogue([this, error, refusal, code = scan.code](bool) {
        const std::optional<QString> product = m_loads.productOf(code);
        const bool held = locked();
        enterBarcode(code, false);
        if (!error)
            return;
        const QString named = product.value_or(code);
        QString why = refusal.arg(named);
        if (!product || held)
            why += m_language.pick(u". ", u". ") + notAddedMessage({named}, m_language);
        error->setText(why);
        error->show();
    });
}

void reparation2::guardTextFields()
{
    const auto productOf = [this](const QString& text) { return m_loads.productOf(text); };
    const QList<std::pair<QLineEdit*, QString>> fields{
        {m_nom, m_language.pick(u"un nom", u"اسما")},
        {m_modele, m_language.pick(u"un modèle", u"طرازا")},
        {m_dateRetour, m_language.pick(u"une date", u"تاريخا")}};
    for (const auto& entry : fields) {
        // Named copies, not structured bindings: every compiler we build with can capture them.
        QLineEdit* const field = entry.first;
        const QString answer = entry.second;
        auto* watch = new ScanWatch(field, productOf);
        connect(field, &QLineEdit::returnPressed, this,
                [this, field, watch, answer] { refuseTextScan(field, watch, answer); });
    }
}

void reparation2::refuseTextScan(QLineEdit* field, ScanWatch* watch, const QString& answer)
{
    const std::optional<ScanWatch::Scan> scan = watch->scanned();
    if (!scan)
        return;
    field->setText(scan->kept);
    watch->forget();
    partFromField(field, *scan,
                  m_language.pick(u"« %1 » est un code-barres, pas %2", u"«%1» رمز شريطي وليس %2")
                      .arg(QStringLiteral("%1"), answer));
}

void reparation2::openLinePrompt(CounterPrompt* dialog, const QString& codebar,
                                 std::function<std::optional<QString>(ServerRow& line)> change)
{
    // The line is found again by its barcode when the button is pressed: the cart may have
    // changed meanwhile, and a line that left it closes the prompt.
    connect(dialog, &CounterPrompt::submitted, this, [this, dialog, codebar, change] {
        focusScan();
        const qsizetype at = cart::findProduct(nom_de_produit, codebar);
        if (at < 0 || locked()) {
            dialog->close();
            return;
        }
        if (const std::optional<QString> refused = change(nom_de_produit[at])) {
            if (!refused->isEmpty())
                dialog->showMessage(*refused);
            return;
        }
        fin();
        dialog->close();
        redraw();
    });
    // However the prompt closes (its answer, Esc, the window's close button), the next code
    // scanned goes to the scan field.
    connect(dialog, &QDialog::finished, this, &reparation2::focusScan);
    openDialog(dialog);
}

void reparation2::badLine(const QString& why)
{
    qCWarning(lcRepairs).noquote() << "part not entered or changed:" << why;
    QuestionSeam::ask(this,
                      {m_language.pick(u"Ligne illisible", u"سطر غير مقروء"),
                       m_language.pick(u"Le prix ou la quantité de ce produit n'est pas un "
                                       u"nombre entier : rien n'a été changé.",
                                       u"سعر أو كمية هذا المنتج ليس عددا صحيحا: لم يتغير شيء."),
                       {m_language.pick(u"oki", u"نعم")}},
                      [this](int) { focusScan(); });
}

// --- cart lines ----------------------------------------------------------------------------

void reparation2::fin()
{
    const Result<qint64> total = repair::partsTotal(nom_de_produit);
    if (!total)
        qCWarning(lcRepairs).noquote() << "parts total not computed:" << total.error();
    m_partsTotal = total.valueOr(0);
}

void reparation2::tapLine(int row, int column)
{
    if (row < 0 || row >= nom_de_produit.size() || locked())
        return;
    switch (column) {
    case Plus:
        if (!cart::raiseQuantity(nom_de_produit[row]))
            return badLine(QStringLiteral("qt is not a whole number"));
        break;
    case Minus:
        if (!cart::lowerQuantity(nom_de_produit, row))
            return badLine(QStringLiteral("qt is not a whole number"));
        break;
    case Remove:
        nom_de_produit.removeAt(row);
        break;
    case Edit:
        return linePrice(row);
    default:
        return lineQuantity(row);
    }
    fin();
    focusScan();
    redraw();
}

void reparation2::lineQuantity(int row)
{
    const QString codebar = nom_de_produit.at(row).value(u"codebar");
    auto* dialog =
        new CounterPrompt(this, QStringLiteral("lineQuantity"), QStringLiteral("quantitè"),
                          {{QStringLiteral("ID de produit"), codebar, false},
                           {QStringLiteral("quantitè"), {}, false}},
                          QStringLiteral("ajouter"));
    dialog->guardScans(1, m_language, scanGuard(m_language.pick(u"une quantité", u"كمية")));
    // The order row posts the parts total: it follows the new quantity at once.
    openLinePrompt(dialog, codebar, [this, dialog](ServerRow& line) -> std::optional<QString> {
        if (!cart::setQuantity(line, dialog->text(1)))
            return m_language.pick(u"Entrez un nombre entier de 0 ou plus",
                                   u"أدخل عددا صحيحا 0 أو أكثر");
        return std::nullopt;
    });
}

void reparation2::linePrice(int row)
{
    const Result<QString> offered = cart::offeredPrice(nom_de_produit.at(row));
    if (!offered)
        return badLine(offered.error());
    const QString label = m_language.pick(u"le prix avec benefice", u"السعر مع الفائدة");
    const QString codebar = nom_de_produit.at(row).value(u"codebar");
    auto* dialog =
        new CounterPrompt(this, QStringLiteral("priceDialog"), label, {{label, *offered, true}},
                          m_language.pick(u"modifier", u"تعديل"));
    dialog->guardScans(0, m_language, scanGuard(m_language.pick(u"un prix", u"سعر")));
    openLinePrompt(dialog, codebar, [this, dialog](ServerRow& line) -> std::optional<QString> {
        switch (cart::changePrice(line, dialog->text())) {
        case cart::PriceChange::Refused:
            return priceRefusalMessage(line, dialog->text(), m_language);
        case cart::PriceChange::Unchecked:
            dialog->close();
            badLine(QStringLiteral("prixg is not a whole number"));
            return QString();
        case cart::PriceChange::Changed:
            break;
        }
        // A price change loads the catalogue and the sale lines again, and with them runs the
        // expiry check.
        gedata();
        return std::nullopt;
    });
}

// --- saving --------------------------------------------------------------------------------

bool reparation2::formFilled()
{
    bool filled = true;
    for (auto it = m_fieldErrors.cbegin(); it != m_fieldErrors.cend(); ++it) {
        const bool empty = it.key()->text().isEmpty();
        it.value()->setText(m_language.pick(u"Ce champ est vide", u"هذا الحقل فارغ"));
        it.value()->setVisible(empty);
        filled = filled && !empty;
    }
    return filled;
}

void reparation2::ajouter()
{
    if (m_saving)
        return; // the posts of this save are still on their way
    if (!m_forms.isEmpty()) {
        showMessage({});
        postMissing();
        return;
    }
    if (refuseTotalScan())
        return;
    if (!formFilled())
        return;
    const repair::Order order{m_nom->text(), m_modele->text(), m_dateRetour->text(),
                              m_total->text()};
    // Everything is checked before the first post, so a refused save leaves nothing behind.
    if (const Result<QList<FormFields>> checked =
            repair::orderForms(order, nom_de_produit, QStringLiteral("0"));
        !checked) {
        qCWarning(lcRepairs).noquote() << "repair not saved:" << checked.error();
        showMessage(
            m_language.pick(u"Le total doit être un nombre entier de 0 ou plus, et chaque "
                            u"pièce un prix lisible.",
                            u"يجب أن يكون المجموع عددا صحيحا 0 أو أكثر، ولكل قطعة سعر مقروء."));
        return;
    }
    // The order's bon is one no other till holds: the server decides.
    m_saving = true;
    setLocked(true);
    claimBon(drawBonSeed(), this, [this, order](qint64 seed) {
        m_saving = false;
        setLocked(false);
        const Result<QString> bon =
            seed > 0 ? bonNumber(seed)
                     : Result<QString>(Failure{m_language.pick(
                           u"Le serveur n'a donné aucun numéro de bon libre : réessayez.",
                           u"لم يعط الخادم أي رقم وصل متاح: أعد المحاولة.")});
        if (!bon) {
            showMessage(bon.error());
            return;
        }
        const Result<QList<FormFields>> forms = repair::orderForms(order, nom_de_produit, *bon);
        if (!forms) {
            showMessage(forms.error());
            return;
        }
        for (const FormFields& form : *forms)
            m_forms.append({form, LocalServer::newWriteKey()});
        showMessage({});
        postMissing();
    });
}

void reparation2::postMissing()
{
    m_saving = true;
    setLocked(true);
    m_waiting = 0;
    for (qsizetype i = 0; i < m_forms.size(); ++i) {
        if (m_forms[i].stored)
            continue;
        ++m_waiting;
        // The same key as any earlier try: a row whose answer was lost is not stored twice.
        LocalServer::write(QString::fromLatin1(repair::kSaveScript), m_forms[i].form,
                           m_forms[i].key, this, [this, i](const WriteResult& result) {
                               if (result.ok)
                                   m_forms[i].stored = true;
                               else
                                   qCWarning(lcRepairs).noquote()
                                       << "rip.php row" << i + 1 << "not stored:" << result.error;
                               postAnswered();
                           });
    }
    if (m_waiting == 0)
        postAnswered();
}

void reparation2::postAnswered()
{
    if (m_waiting > 0 && --m_waiting > 0)
        return;
    m_saving = false;
    const bool complete =
        std::all_of(m_forms.cbegin(), m_forms.cend(), [](const Post& post) { return post.stored; });
    if (!complete) {
        showMessage(m_language.pick(
            u"Réparation pas entièrement enregistrée : vérifiez le serveur, puis appuyez sur "
            u"ajouter pour envoyer le reste.",
            u"لم يتم تسجيل التصليح بالكامل: تحقق من الخادم ثم اضغط على إضافة لإرسال الباقي."));
        emit saveFinished();
        return;
    }
    // Stored: saving again (after the sheet was closed without "ok") is a new order.
    m_forms.clear();
    setLocked(false);
    openSheet();
    emit saveFinished();
}

void reparation2::setLocked(bool locked)
{
    for (QLineEdit* field : {m_nom, m_dateRetour, m_total, m_modele})
        field->setReadOnly(locked);
    m_scan->setEnabled(!locked);
    m_search->setEnabled(!locked);
    m_table->setEnabled(!locked);
}

void reparation2::openSheet()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("repairSheet"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new fich(m_shopName, m_nom->text(), m_nom->text(), m_modele->text(),
                               QString(), m_dateRetour->text(), m_total->text(), nom_de_produit),
                      1);
    auto* ok = new QPushButton(QStringLiteral("ok"));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setMinimumHeight(40);
    ok->setStyleSheet(filledButtonSheet(QColor(0xffb300), Qt::black));
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, [this, dialog] {
        clearOrder();
        dialog->close();
    });
    if (QWidget* top = window())
        dialog->resize(int(top->width() * 0.6), int(top->height() * 0.9));
    openDialog(dialog);
}

void reparation2::clearOrder()
{
    for (QLineEdit* field : {m_nom, m_dateRetour, m_total, m_modele})
        field->clear();
    nom_de_produit.clear();
    m_partsTotal = 0;
    showMessage({});
    redraw();
    focusScan();
}

} // namespace shop
