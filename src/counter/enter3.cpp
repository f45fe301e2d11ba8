#include "counter/enter3.h"

#include "counter/cartmodel.h"
#include "counter/cartrecording.h"
#include "records/cartrules.h"
#include "counter/carttable.h"
#include "widgets/counterprompt.h"
#include "counter/creditdialog.h"
#include "counter/salebanner.h"
#include "widgets/suggestionrows.h"
#include "platform/cloudstore.h"
#include "platform/connectivity.h"
#include "platform/questionseam.h"
#include "records/bonnumber.h"
#include "records/clientrow.h"
#include "records/clock.h"
#include "records/datarecherche.h"
#include "records/localserver.h"
#include "records/numbers.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/icons.h"
#include "widgets/suggestionfield.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {
namespace {

QString pref(const char* name)
{
    return PreferenceStore::instance().text(QString::fromLatin1(name)).value_or(QString());
}

QLineEdit* roundedField(QLineEdit* field)
{
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid black; border-radius: 7px; padding: 6px; }"));
    return field;
}

} // namespace

enter3::enter3(QWidget* parent)
    : QWidget(parent), m_language(Language::read(PreferenceStore::instance()))
{
    setObjectName(QStringLiteral("enter3"));
    setLayoutDirection(m_language.direction());
    readPreferences();
    build();
    redraw();
    m_keys = new CounterKeys(
        this, [this](CounterCommand c) { command(c); }, kSecondCounterKeys);
    gedata();
    QTimer::singleShot(0, this, [this] {
        focusScan();
        checkConnectivity();
    });
}

enter3::~enter3() = default;

// --- preferences and loads -----------------------------------------------------------------

void enter3::readPreferences()
{
    // Unlike the first counter, this one leaves the catalogue search's type as it was.
    const PreferenceStore& store = PreferenceStore::instance();
    m_colour = ThemeColour::read(store);
    m_typedeboutique = pref(keys::typedeboutique);
    const std::optional<QString> phone = store.text(QString::fromLatin1(keys::telephone));
    const std::optional<QString> user = store.text(QString::fromLatin1(keys::user));
    if (!user)
        m_sellerUnset << QString::fromLatin1(keys::user);
    if (!phone)
        m_sellerUnset << QString::fromLatin1(keys::telephone);
    m_shopPhone = phone.value_or(QString());
    telephonevente = m_shopPhone;
    m_user = user.value_or(QString());
    choix = store.list(QString::fromLatin1(keys::choix)).value_or(QStringList());
}

bool enter3::clothing() const
{
    return m_typedeboutique == QLatin1String(values::shopClothing);
}

void enter3::gedata()
{
    LocalServer::read(QStringLiteral("vessale.php"), this, [this](const ReadResult& answer) {
        if (!answer.ok()) {
            // The counter goes on with the catalogue it holds.
            qCWarning(lcCounter).noquote() << "vessale.php not loaded:" << answer.error;
            return;
        }
        test = answer.rows;
        // Every keystroke looks its text up: an index, not a pass over the catalogue.
        m_barcodes.clear();
        m_barcodes.reserve(test.size());
        for (qsizetype i = test.size() - 1; i >= 0; --i)
            m_barcodes.insert(test[i].value(u"codebar"), i); // the first row wins
        getventee();
        emit catalogueLoaded();
    });
}

void enter3::getventee()
{
    LocalServer::read(QStringLiteral("venteh.php"), this, [this](const ReadResult& answer) {
        if (!answer.ok()) {
            qCWarning(lcCounter).noquote() << "venteh.php not loaded:" << answer.error;
            return;
        }
        if (answer.rows.constData() != datavente.constData() ||
            answer.rows.size() != datavente.size()) {
            datavente = answer.rows;
            m_sold = cart::soldCounts(datavente);
        }
        emit salesLoaded();
    });
}

void enter3::checkConnectivity()
{
    Connectivity& connectivity = Connectivity::instance();
    const auto answered = [this](Connectivity::Kind kind) {
        for (const CloudCopies::Copy& copy : m_cloud.answer(Connectivity::isOnline(kind)))
            cloud(copy.line, copy.lineNumber);
    };
    answered(connectivity.kind());
    connect(&connectivity, &Connectivity::kindChanged, this, answered);
}

void enter3::cloud(const ServerRow& line, qint64 lineNumber)
{
    copyToCloud(line, lineNumber, clothing(), m_user, m_shopPhone, this);
}

// --- the cart ------------------------------------------------------------------------------

void enter3::numbre()
{
    // The sale lines must share the bon number of the credit rows already posted for them.
    if (m_bonHeld && !nom_de_produit.isEmpty())
        return;
    m_bonHeld = false;
    seedbon = drawBonSeed();
}

void enter3::fin()
{
    const cart::Total sum = cart::data(nom_de_produit);
    if (!sum.error.isEmpty())
        qCWarning(lcCounter).noquote()
            << "cart total stopped at line" << sum.element.size() + 1 << ':' << sum.error;
    element = sum.element;
    totalvente = double(sum.total);
}

void enter3::redraw()
{
    m_model->setCart(nom_de_produit);
    m_banner->setText(sale::bannerText(totalvente, cridivente, m_language));
}

void enter3::focusScan()
{
    m_scan->setFocus(Qt::OtherFocusReason);
}

void enter3::scanChanged(const QString& text)
{
    numbre();
    m_scanLine->setText(
        text.isEmpty() ? m_language.pick(u"Entez Code Bar Du Produit", u"أدخل الرمز الشريطي للمنتج")
                       : QString());
    // A text that is no barcode waits for the next character.
    if (text.isEmpty() || !m_barcodes.contains(text))
        return;
    addProduct(text, false);
    const QSignalBlocker quiet(m_scan);
    m_scan->clear();
}

void enter3::pick(const QString& codebar)
{
    numbre();
    focusScan();
    addProduct(codebar, true);
}

void enter3::addProduct(const QString& codebar, bool picked)
{
    const qsizetype at = m_barcodes.value(codebar, -1);
    if (at < 0)
        return;
    const ServerRow& product = test.at(at);
    if (const Result<bool> last = cart::isLastPiece(product, m_sold.value(codebar, 0));
        last && *last) {
        QuestionSeam::ask(this,
                          {m_language.pick(u"Remarque!!", u"ملاحظات"),
                           m_language.pick(u"Il reste que une seul peice ", u"بقي قطعة واحدة فقط"),
                           {m_language.pick(u"oki", u"نعم")}},
                          [](int) {});
    }
    const qsizetype line = cart::findProduct(nom_de_produit, codebar);
    if (line >= 0) {
        quantityPrompt(line);
    } else {
        if (!parseWhole(product.value(u"prixt"))) {
            badLine();
            return;
        }
        nom_de_produit.append(cart::newLine(product));
    }
    if (clothing())
        sizePrompt(picked);
    fin();
    redraw();
}

void enter3::quantityPrompt(qsizetype line)
{
    const QString label = m_language.pick(u"enter la quantite qui reste", u"أدخل الكمية المتبقية");
    const QString codebar = nom_de_produit.at(line).value(u"codebar");
    auto* dialog = new CounterPrompt(this, QStringLiteral("quantityPrompt"), label,
                                     {{label, m_quantityText, false}}, QStringLiteral("ok"));
    connect(dialog, &CounterPrompt::submitted, this, [this, dialog, codebar] {
        m_quantityText = dialog->text();
        const qsizetype at = cart::findProduct(nom_de_produit, codebar);
        if (at < 0) {
            dialog->close();
            return;
        }
        if (!cart::addQuantity(nom_de_produit[at], m_quantityText)) {
            // Not a number, or a quantity that would go below 0: negative takings.
            dialog->showMessage(m_language.pick(u"Entrez un nombre entier", u"أدخل عددا صحيحا"));
            return;
        }
        fin();
        focusScan();
        dialog->close();
        redraw();
    });
    dialog->open();
}

void enter3::sizePrompt(bool picked)
{
    // The size goes to the last line, the one a scan or pick just added (or the last one when
    // it raised an earlier line).
    openSizePrompt(this, m_language, picked, [this](const QString& size) {
        if (!nom_de_produit.isEmpty())
            nom_de_produit.last().insert(QStringLiteral("taille"), size);
        focusScan();
        redraw();
    });
}

void enter3::tellSeller(const QString& title, const QString& text)
{
    QuestionSeam::ask(this, {title, text, {m_language.pick(u"oki", u"نعم")}},
                      [this](int) { focusScan(); });
}

void enter3::badLine()
{
    // A line whose amounts are not whole numbers: the operation ends, and says so.
    tellSeller(m_language.pick(u"Ligne illisible", u"سطر غير مقروء"),
               m_language.pick(u"Le prix ou la quantité de ce produit n'est pas un nombre entier : "
                               u"rien n'a été changé.",
                               u"سعر أو كمية هذا المنتج ليس عددا صحيحا: لم يتغير شيء."));
}

void enter3::ajouterqt(int row)
{
    if (!cart::raiseQuantity(nom_de_produit[row])) {
        badLine();
        return;
    }
    fin();
    focusScan();
    redraw();
}

void enter3::retirerqt(int row)
{
    if (!cart::lowerQuantity(nom_de_produit, row)) {
        badLine();
        return;
    }
    fin();
    if (totalvente <= 0)
        totalvente = 0.0;
    focusScan();
    redraw();
}

void enter3::modifierqt(int row)
{
    focusScan();
    const QString codebar = nom_de_produit.at(row).value(u"codebar");
    auto* dialog =
        new CounterPrompt(this, QStringLiteral("lineQuantity"), QStringLiteral("quantitè"),
                          {{QStringLiteral("ID de produit"), codebar, false},
                           {QStringLiteral("quantitè"), m_lineQuantityText, false}},
                          QStringLiteral("ajouter"));
    connect(dialog, &CounterPrompt::submitted, this, [this, dialog, codebar] {
        m_lineQuantityText = dialog->text(1);
        focusScan();
        const qsizetype at = cart::findProduct(nom_de_produit, codebar);
        if (at < 0) {
            dialog->close();
            return;
        }
        if (!cart::setQuantity(nom_de_produit[at], m_lineQuantityText)) {
            dialog->showMessage(m_language.pick(u"Entrez un nombre entier de 0 ou plus",
                                                u"أدخل عددا صحيحا 0 أو أكثر"));
            return;
        }
        fin();
        dialog->close();
        redraw();
    });
    dialog->open();
}

void enter3::modifierprix(int row)
{
    const Result<QString> offered = cart::offeredPrice(nom_de_produit.at(row));
    if (!offered) {
        badLine();
        return;
    }
    const QString label = m_language.pick(u"le prix avec benefice", u"السعر مع الفائدة");
    const QString codebar = nom_de_produit.at(row).value(u"codebar");
    auto* dialog =
        new CounterPrompt(this, QStringLiteral("priceDialog"), label, {{label, *offered, true}},
                          m_language.pick(u"modifier", u"تعديل"));
    connect(dialog, &CounterPrompt::submitted, this, [this, dialog, codebar] {
        focusScan();
        const qsizetype at = cart::findProduct(nom_de_produit, codebar);
        if (at < 0) {
            dialog->close();
            return;
        }
        const cart::KeptPriceChange changed =
            cart::changePrice(nom_de_produit[at], dialog->text(), qint64(totalvente));
        switch (changed.change) {
        case cart::PriceChange::Refused:
            dialog->showMessage(m_language.pick(u"Text est vide", u"نص فارغ"));
            return;
        case cart::PriceChange::Unchecked:
            dialog->close();
            badLine();
            return;
        case cart::PriceChange::Changed:
            break;
        }
        gedata();
        fin();
        totalvente = double(changed.total);
        dialog->close();
        redraw();
    });
    dialog->open();
}

void enter3::modifiertaille(int row)
{
    const QString codebar = nom_de_produit.at(row).value(u"codebar");
    const QString label = nom_de_produit.at(row).text(u"taille").value_or(QStringLiteral("null"));
    auto* dialog = new CounterPrompt(this, QStringLiteral("sizeDialog"), label,
                                     {{label, {}, false}}, m_language.pick(u"ok", u"نعم"));
    connect(dialog, &CounterPrompt::submitted, this, [this, dialog, codebar] {
        const qsizetype at = cart::findProduct(nom_de_produit, codebar);
        if (at >= 0)
            nom_de_produit[at].insert(QStringLiteral("taille"), dialog->text());
        dialog->close();
        redraw();
    });
    dialog->open();
}

void enter3::supprimerligne(int row)
{
    focusScan();
    const Result<qint64> left = cart::removeLine(nom_de_produit, row, qint64(totalvente));
    if (!left) {
        badLine();
        return;
    }
    const qint64 kept = *left;
    fin();
    totalvente = double(kept);
    redraw();
}

void enter3::creditLine(int row)
{
    focusScan();
    const QString codebar = nom_de_produit.at(row).value(u"codebar");
    const Result<CreditDialog*> opened =
        CreditDialog::open(this, m_language, nom_de_produit.at(row), nom_de_produit, test, {},
                           CreditDialog::Opening::Empty);
    if (!opened) {
        qCWarning(lcCounter).noquote() << "credit dialog not opened:" << opened.error();
        badLine();
        return;
    }
    CreditDialog* dialog = *opened;
    connect(dialog->cancelButton(), &QPushButton::clicked, this, [this] { focusScan(); });
    connect(dialog, &CreditDialog::confirmed, this,
            [this, dialog, codebar](const QString& name, const credit::Values& values,
                                    const QString& payment, qint64 rise) {
                focusScan();
                const qsizetype at = cart::findProduct(nom_de_produit, codebar);
                if (at < 0) {
                    dialog->close();
                    return;
                }
                const QString quantity = nom_de_produit.at(at).value(u"qt");
                const QString numbon = bonNumber(seedbon).valueOr(QString());
                dialog->post(credit::creditForm(name, values, payment, numbon, quantity),
                             [this, codebar, payment, rise] {
                                 cridivente += double(rise);
                                 versementvente += payment.toLongLong();
                                 m_bonHeld = true;
                                 if (const qsizetype line =
                                         cart::findProduct(nom_de_produit, codebar);
                                     line >= 0)
                                     credit::markLine(nom_de_produit[line], payment);
                                 redraw();
                             });
            });
}

void enter3::manualEntry()
{
    focusScan();
    m_typedeboutique = pref(keys::typedeboutique);
    auto* dialog =
        new ManualEntry(this, m_language, choix, &m_manual,
                        {QStringLiteral("0"), QStringLiteral("0"), nomvente, telephonevente});
    dialog->open();
}

void enter3::venteClient()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("clientDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(layoutDirection());
    auto* layout = new QVBoxLayout(dialog);
    auto* search = new SuggestionField;
    search->setObjectName(QStringLiteral("clientSearch"));
    search->setPlaceholderText(m_language.pick(u"Le Numèro de Telephone", u"رقم الهاتف"));
    search->addAction(icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    search->setSource(clientSuggestions(m_language));
    layout->addWidget(search);
    connect(search, &SuggestionField::picked, this, [this, dialog](const QVariant& value) {
        const QVariantMap picked = value.toMap();
        nomvente = picked.value(QStringLiteral("nom")).toString();
        telephonevente = picked.value(QStringLiteral("numtelephone")).toString();
        dialog->close();
        // No ticket and no invoice here: once every line is posted the cart empties as after
        // a ticket.
        command(CounterCommand::RecordPrint);
    });
    dialog->open();
    search->setFocus();
}

void enter3::addClient()
{
    focusScan();
    const QString name = m_language.pick(u"le nom et prenom", u"الاسم الأول والاسم الأخير");
    const QString phone = m_language.pick(u"Telphone", u"الهاتف");
    auto* dialog = new CounterPrompt(
        this, QStringLiteral("addClient"), m_language.pick(u"Ajouter Client", u"أضف الزبون"),
        {{name, {}, false}, {phone, {}, true}}, m_language.pick(u"ajouter", u"إضافة"));
    auto key = std::make_shared<QByteArray>(LocalServer::newWriteKey());
    connect(dialog, &CounterPrompt::submitted, this, [this, dialog, key] {
        const ClientRow client{dialog->text(0), dialog->text(1), {}, {}, {}, {}};
        if (client.nom.isEmpty() || client.numtelephone.isEmpty()) {
            dialog->showMessage(m_language.pick(u"Text est vide", u"النص فارغ"));
            return;
        }
        dialog->showMessage({});
        LocalServer::write(
            QStringLiteral("addclient.php"), client.addclientForm(ClientRow::Form::NameAndPhone),
            *key, dialog, [this, dialog, key](const WriteResult& answer) {
                if (!answer.ok) {
                    // The fields stay filled: "ajouter" sends the same client.
                    qCWarning(lcCounter).noquote() << "client not added:" << answer.error;
                    dialog->showMessage(
                        m_language.pick(u"Le client n'a pas été ajouté : réessayez.",
                                        u"لم تتم إضافة الزبون: أعد المحاولة."));
                    return;
                }
                *key = LocalServer::newWriteKey();
                dialog->field(0)->clear();
                dialog->field(1)->clear();
                focusScan();
            });
    });
    dialog->open();
}

// --- the commands --------------------------------------------------------------------------

void enter3::command(CounterCommand command)
{
    if (m_recording)
        return; // one sale at a time
    focusScan();
    switch (command) {
    case CounterCommand::RecordAndClear:
        record(true, [this] { emptyCart(); });
        break;
    case CounterCommand::RecordPrint:
        // Nothing prints here: once every line is posted the cart empties as after a ticket.
        record(false, [this] {
            emptyCart();
            nothingPrinted();
        });
        break;
    case CounterCommand::RecordKeep:
        record(false, [] {});
        break;
    case CounterCommand::RecordPreview:
        record(false, [this] { preview(); });
        break;
    case CounterCommand::Scan:
    case CounterCommand::SecondCounter:
    case CounterCommand::ReturnDialog:
    case CounterCommand::ClientSale:
        break;
    }
}

void enter3::record(bool f1, std::function<void()> afterSale)
{
    if (nom_de_produit.isEmpty()) {
        getventee();
        afterSale();
        return;
    }
    if (const Result<bool> amounts = sale::checkAmounts(nom_de_produit); !amounts) {
        qCWarning(lcCounter).noquote() << "sale not recorded:" << amounts.error();
        badLine();
        return;
    }
    if (!m_sellerUnset.isEmpty()) {
        qCWarning(lcCounter).noquote()
            << "sale not recorded: preference(s) not set:" << m_sellerUnset.join(u", ");
        tellSeller(
            m_language.pick(u"Vente non enregistrée", u"لم يتم تسجيل البيع"),
            m_language.pick(u"Le vendeur ou le téléphone de la boutique n'est pas réglé : rien "
                            u"n'a été enregistré, le panier est gardé.",
                            u"البائع أو هاتف المحل غير محدد: لم يسجل أي شيء، بقيت السلة."));
        return;
    }
    m_recording = true;
    const CartPost post{nom_de_produit,
                        f1,
                        clothing(),
                        {m_user, bonNumber(seedbon).valueOr(QString()), nomvente, telephonevente}};
    postCart(
        post, m_lineKeys, this,
        [this](const ServerRow& line, qint64 lineNumber) {
            for (const CloudCopies::Copy& copy : m_cloud.recorded(line, lineNumber))
                cloud(copy.line, copy.lineNumber);
        },
        [this, afterSale](const QStringList& recorded, const QStringList& failed) {
            m_recording = false;
            for (const QString& codebar : recorded)
                m_lineKeys.forget(codebar);
            getventee();
            emit recordingFinished();
            if (failed.isEmpty()) {
                afterSale();
                return;
            }
            // The lines the server took leave the cart; the others stay for a new try.
            nom_de_produit.removeIf(
                [&](const ServerRow& line) { return recorded.contains(line.value(u"codebar")); });
            fin();
            redraw();
            tellSeller(notRecordedTitle(m_language), notRecordedText(m_language, failed.size()));
        });
}

void enter3::emptyCart()
{
    nom_de_produit.clear();
    element.clear();
    totalvente = 0.0;
    cridivente = 0.0;
    versementvente = 0.0;
    m_bonHeld = false;
    focusScan();
    redraw();
}

void enter3::nothingPrinted()
{
    tellSeller(m_language.pick(u"Vente enregistrée", u"تم تسجيل البيع"),
               m_language.pick(u"Rien n'a été imprimé.", u"لم تتم طباعة أي شيء."));
}

void enter3::preview()
{
    // No ticket is drawn here: the preview is the sale's total in words, and its "vente"
    // empties the cart like the first counter's preview.
    QuestionSeam::ask(this,
                      {m_language.pick(u"Vente enregistrée", u"تم تسجيل البيع"),
                       sale::bannerText(totalvente, cridivente, m_language) + u"\n" +
                           m_language.pick(u"Rien n'a été imprimé.", u"لم تتم طباعة أي شيء."),
                       {QStringLiteral("vente"), m_language.pick(u"annuler", u"إلغاء")}},
                      [this](int button) {
                          if (button == 0)
                              emptyCart();
                          focusScan();
                      });
}

// --- the screen ----------------------------------------------------------------------------

void enter3::build()
{
    auto* column = new QVBoxLayout(this);
    // The app bar, on the theme colour.
    auto* appBar = new QWidget;
    appBar->setObjectName(QStringLiteral("appBar"));
    appBar->setAutoFillBackground(true);
    appBar->setStyleSheet(
        QStringLiteral("#appBar { background: %1; }").arg(m_colour.colour().name()));
    auto* places = new QHBoxLayout(appBar);
    places->addStretch();
    auto* addClientButton = new QToolButton;
    addClientButton->setObjectName(QStringLiteral("addClient"));
    addClientButton->setIcon(icons::icon(QStringLiteral("person_add"), Qt::white));
    addClientButton->setIconSize(QSize(28, 28));
    addClientButton->setAutoRaise(true);
    addClientButton->setToolTip(m_language.pick(u"Ajouter Cleint", u"أضف الزبون"));
    addClientButton->setFocusPolicy(Qt::NoFocus);
    connect(addClientButton, &QToolButton::clicked, this, &enter3::addClient);
    places->addWidget(addClientButton);
    column->addWidget(appBar);
    auto* labels = new QHBoxLayout;
    labels->addWidget(new QLabel(m_language.pick(u"Scanner Code Bar :", u"امسح الباركود ضوئيًا")));
    labels->addWidget(new QLabel(m_language.pick(u"La Recherche Manuel :", u"بحث يدوي")));
    column->addLayout(labels);

    auto* entry = new QHBoxLayout;
    auto* scanColumn = new QVBoxLayout;
    m_scan = roundedField(new QLineEdit);
    m_scan->setObjectName(QStringLiteral("scan"));
    m_scan->setMaxLength(250);
    m_scan->addAction(icons::icon(QStringLiteral("qr_code_scanner")), QLineEdit::LeadingPosition);
    connect(m_scan, &QLineEdit::textChanged, this, &enter3::scanChanged);
    scanColumn->addWidget(m_scan);
    m_scanLine = new QLabel;
    m_scanLine->setObjectName(QStringLiteral("scanLine"));
    m_scanLine->setStyleSheet(QStringLiteral("color: red;"));
    scanColumn->addWidget(m_scanLine);
    entry->addLayout(scanColumn, 30);
    entry->addSpacing(20);

    m_search = new SuggestionField;
    roundedField(m_search);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(m_language.pick(u"le Nom  du produit", u"اسم المنتج"));
    m_search->addAction(icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    m_search->setSource(productSuggestions(m_language));
    connect(m_search, &SuggestionField::picked, this,
            [this](const QVariant& codebar) { pick(codebar.toString()); });
    entry->addWidget(m_search, 31);
    entry->addStretch(20);
    column->addLayout(entry);

    m_model = new CartModel(m_language, this);
    QColor heading = m_colour.colour();
    heading.setAlpha(76);
    m_model->setHeaderColour(heading);
    m_table = new CartTable(m_model, m_language, clothing(), nullptr, false);
    connect(m_table, &CartTable::plus, this, &enter3::ajouterqt);
    connect(m_table, &CartTable::minus, this, &enter3::retirerqt);
    connect(m_table, &CartTable::remove, this, &enter3::supprimerligne);
    connect(m_table, &CartTable::price, this, &enter3::modifierprix);
    connect(m_table, &CartTable::size, this, &enter3::modifiertaille);
    connect(m_table, &CartTable::credit, this, &enter3::creditLine);
    // A tap on the line outside its buttons opens the quantity dialog.
    connect(m_table, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { modifierqt(index.row()); });
    column->addWidget(m_table, 1);
    column->addWidget(buildButtonRow());

    m_banner = sale::totalsBanner(m_colour.colour(), 40);
    column->addWidget(m_banner);
}

QWidget* enter3::buildButtonRow()
{
    struct Action {
        const char* name;
        const char16_t* french;
        const char16_t* arabic;
        const char* icon;
        QColor colour;
        std::function<void()> run;
    };
    const Action actions[] = {
        {"vente", u"Vente", u"بيع", "point_of_sale", QColor(0xffb300),
         [this] { command(CounterCommand::RecordPrint); }},
        {"venteA4", u"Vente A4", u"بيعA4", "print", QColor(0xf4511e),
         [this] { command(CounterCommand::RecordPrint); }},
        {"venteClient", u"Vente Cleint", u"الزباء", "account_circle", QColor(0x1e88e5),
         [this] { venteClient(); }},
        {"manuel", u"Manuellemrnt", u"إضافة يدوية", "playlist_add", QColor(0x5e35b1),
         [this] { manualEntry(); }},
    };
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    for (const Action& action : actions) {
        auto* button = new QToolButton;
        button->setObjectName(QString::fromLatin1(action.name));
        button->setIcon(icons::icon(QString::fromLatin1(action.icon), Qt::white));
        button->setIconSize(QSize(28, 28));
        button->setToolTip(m_language.pick(action.french, action.arabic));
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border-radius: 20px; padding: 6px; }")
                .arg(action.colour.name()));
        connect(button, &QToolButton::clicked, this, [this, run = action.run] {
            focusScan();
            run();
        });
        layout->addWidget(button);
    }
    layout->addStretch();
    return row;
}

} // namespace shop
