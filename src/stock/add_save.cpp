// The purchase save: the form check, the print-quantity dialog, the label dialog and the two
// roads (a new product, a restock) that post the new lot.
#include "stock/add.h"

#include "documents/labelsheet.h"
#include "platform/cloudstore.h"
#include "records/clock.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "settings/preferencekeys.h"
#include "stock/stockwidgets.h"
#include "widgets/dialogplacement.h"
#include "widgets/theme.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcPurchase)

namespace shop {

using namespace Qt::StringLiterals;

void add::ajouter()
{
    const purchase::FormTexts form{m_codebar->text(), m_nom->text(),   m_qt->text(),
                                   m_prixg->text(),   m_prixt->text(), m_prixt2->text()};
    const QList<purchase::Field> failing = purchase::checkForm(form);
    const QList<QLineEdit*> fields{m_codebar, m_nom, m_qt, m_prixg, m_prixt, m_prixt2};
    for (int i = 0; i < fields.size(); ++i) {
        const bool failed = failing.contains(purchase::Field(i));
        for (const auto& [edit, label] : m_messages) {
            if (edit == fields[i]) {
                // A point or comma typed says so: the number is to be typed whole; a sale
                // price typed says what is wrong with it, never that it is empty.
                const QString typed = fields[i]->text().trimmed();
                const bool salePrice =
                    i == int(purchase::Field::Prixt) || i == int(purchase::Field::Prixt2);
                label->setText(
                    !failed                                  ? QString()
                    : typed.isEmpty()                        ? u"Text is empty"_s
                    : hasDecimalSeparator(fields[i]->text()) ? wholeNumberMessage()
                    : !salePrice ? t(u"Un nombre entier"_s, u"عدد صحيح"_s)
                    : parseWhole(form.prixg)
                        ? t(u"Inférieur au prix sans bénéfice"_s, u"أقل من السعر بدون فائدة"_s)
                        : t(u"Le prix sans bénéfice d'abord"_s, u"السعر بدون فائدة أولا"_s));
                label->setVisible(failed);
            }
        }
    }
    if (!loaded())
        reloadMissing(); // ready, if it can be, by the label dialog's "ajouter"
    if (failing.isEmpty())
        askQuantity();
}

void add::askQuantity()
{
    auto* dialog = new FormPrompt(
        this, t(u"Choisissez la quantité à imprimer"_s, u" قم بإختيار الكمية المراد طباعتها"_s),
        {{t(u"La quantité à imprimer"_s, u"الكمية المراد طباعتها"_s), m_printQuantity, true}},
        t(u"oui"_s, u"نعم"_s));
    dialog->setObjectName(u"quantityDialog"_s);
    m_quantityDialog = dialog;
    connect(dialog->field(), &QLineEdit::textChanged, this,
            [this](const QString& text) { m_printQuantity = text; });
    connect(dialog, &FormPrompt::submitted, this, [this, dialog] {
        const QString typed = dialog->text().trimmed();
        const Result<qint64> labels = parseWhole(typed);
        // Digits too many for a number are a count far too large, not an empty field.
        const bool tooLong =
            !labels && !typed.isEmpty() &&
            std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isDigit(); });
        if (!labels && !tooLong) {
            dialog->showMessage(0, u"Text is empty"_s);
            return;
        }
        // A barcode scanned into this field by mistake would ask for millions of labels.
        if (tooLong || *labels > purchase::kMostLabels) {
            dialog->showMessage(0, t(u"%1 étiquettes au plus."_s, u"%1 ملصق على الأكثر."_s)
                                       .arg(purchase::kMostLabels));
            return;
        }
        dialog->accept();
        showLabels(*labels);
    });
    openDialog(dialog);
}

void add::showLabels(qint64 labels)
{
    const bool cosmetics = m_typedeboutique == QLatin1String(values::shopCosmetics);
    const qint64 qt = parseWhole(m_qt->text()).valueOr(0);
    auto* sheet = new labelsheet::MyApp(m_nom->text(),
                                        cosmetics && m_exp ? u"exp: "_s + m_exp->text() : QString(),
                                        m_codebar->text(), m_prixt->text(), qt, labels);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(u"labelDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(sheet, 1);
    auto* message = new QLabel;
    message->setObjectName(u"message"_s);
    followReadableText(message, QColor(0xd32f2f));
    message->setWordWrap(true);
    message->hide();
    layout->addWidget(message);
    auto* button = new QPushButton(t(u"ajouter"_s, u"إضافة"_s));
    button->setObjectName(u"ajouter"_s);
    layout->addWidget(button, 0, Qt::AlignRight);
    connect(button, &QPushButton::clicked, this, &add::startRoad);
    // Closing the dialog abandons a save that is not on its way.
    connect(dialog, &QDialog::finished, this, [this] {
        if (m_road && !m_road->inFlight)
            m_road.reset();
    });
    m_labelDialog = dialog;
    m_labelAjouter = button;
    m_labelMessage = message;
    dialog->resize(window()->size() * 0.8);
    openDialog(dialog);
}

QString add::labelMessage() const
{
    return m_labelMessage && m_labelMessage->isVisible() ? m_labelMessage->text() : QString();
}

void add::startRoad()
{
    const auto tell = [this](const QString& text) {
        if (m_labelMessage) {
            m_labelMessage->setText(text);
            m_labelMessage->setVisible(!text.isEmpty());
        }
    };
    if (m_road) {
        // A second press while a post is on its way would save a second lot.
        if (m_road->inFlight || m_road->saved)
            return;
        tell({});
        runRoad();
        return;
    }
    if (!loaded()) {
        reloadMissing();
        tell(t(u"Les listes ne sont pas encore chargées: attendez un instant et réessayez."_s,
               u"القوائم لم تُحمَّل بعد: انتظر قليلا ثم أعد المحاولة."_s));
        return;
    }
    Road road;
    road.restock = !m_newProduct;
    purchase::NewLot& lot = road.lot;
    lot.id = *m_nextId;
    lot.form = {m_codebar->text(), m_nom->text(),   m_qt->text(),
                m_prixg->text(),   m_prixt->text(), m_prixt2->text()};
    lot.exp = m_exp ? m_exp->text() : QString();
    lot.fournisseur = m_fournisseur->text();
    lot.numfornuseur = m_supplierPhone;
    lot.day = Clock::today();
    lot.telephone = m_shopPhone;
    lot.boutique = m_boutique;
    const Result<qint64> prixg = parseWhole(lot.form.prixg);
    const Result<double> qt = parseReal(lot.form.qt);
    if (!prixg || !qt) {
        tell(u"Text is empty"_s);
        return;
    }
    if (road.restock) {
        // calcule_myn over every lot of the barcode that the last lookup found.
        lot.prixg2 = formatReal(
            purchase::calcule_myn(m_lookup.prixgSum, m_lookup.lesMemeProduit.size(), *prixg));
        lot.carried = m_lookup.carried();
        lot.catalogueStock = m_lookup.catalogueStock;
    } else {
        lot.prixg2 = lot.form.prixg;
    }
    // Every value is checked before the first post.
    Result<FormFields> addclass = purchase::addclassForm(lot);
    Result<CloudDocument> cloud = purchase::cloudStockDoc(lot);
    if (!addclass || !cloud) {
        qCWarning(lcPurchase).noquote() << "lot not saved:" << addclass.error() << cloud.error();
        tell(u"Text is empty"_s);
        return;
    }
    road.addclass = std::move(addclass).value();
    road.cloud = std::move(cloud).value();
    road.amount = double(*prixg) * *qt;
    road.modetatKey = LocalServer::newWriteKey();
    road.modventeKey = LocalServer::newWriteKey();
    road.addclassKey = LocalServer::newWriteKey();
    road.step = road.restock ? 0 : 2;
    m_road = std::move(road);
    runRoad();
}

void add::runRoad()
{
    Road& road = *m_road;
    const QString codebar = road.lot.form.codebar;
    switch (road.step) {
    case 0: // modetat: every lot of the barcode off
        roadStep(u"modetat.php"_s, {{u"id"_s, codebar}, {u"etat"_s, u"false"_s}}, road.modetatKey,
                 [this] { runRoad(); });
        return;
    case 1: // modetatvente: its recorded sales stop counting against stock
        roadStep(u"modvente.php"_s, {{u"id"_s, codebar}, {u"etat"_s, u"false"_s}}, road.modventeKey,
                 [this] { runRoad(); });
        return;
    default: // adddata
        roadStep(u"addclass.php"_s, road.addclass, road.addclassKey, [this] { roadSaved(); });
        return;
    }
}

void add::roadStep(const QString& script, const FormFields& fields, const QByteArray& key,
                   std::function<void()> next)
{
    m_road->inFlight = true;
    LocalServer::write(script, fields, key, this, [this, script, next](const WriteResult& done) {
        if (!m_road)
            return;
        m_road->inFlight = false;
        if (!done.ok) {
            roadFailed(script + u": "_s + done.error);
            return;
        }
        ++m_road->step;
        next();
    });
}

void add::roadFailed(const QString& why)
{
    qCWarning(lcPurchase).noquote() << "purchase not saved:" << why;
    if (m_labelMessage) {
        m_labelMessage->setText(
            t(u"Le serveur local n'a pas enregistré l'achat. "
              u"Vérifiez qu'il est démarré, puis appuyez sur « ajouter »."_s,
              u"لم يسجل الخادم المحلي الشراء. تأكد من تشغيله ثم اضغط « إضافة »."_s));
        m_labelMessage->show();
    }
    if (!m_labelDialog)
        m_road.reset(); // nobody can retry it: the form still holds the purchase
    emit roadEnded(false);
}

void add::roadSaved()
{
    Road& road = *m_road;
    road.saved = true;
    m_facture.append(road.amount);
    CloudStore::add(u"stock"_s, road.cloud, this);
    clearForm(road.restock);
    m_newProduct = true;
    // This lot's id is taken and the catalogue has changed: neither serves another save until
    // read again, so a failed reload cannot give the next lot the same id.
    m_nextId.reset();
    m_catalogueStale = true;
    redrawFigures();
    redrawMadeUpCard();
    // The sale lines are read again too: the restock switched some off.
    gedaata();
    getdatat_produit();
    getdata();
    gedata([this, restock = road.restock] {
        if (m_labelDialog)
            m_labelDialog->accept();
        m_road.reset();
        if (restock)
            recheckMadeUp();
        emit roadEnded(true);
    });
}

} // namespace shop
