#include "stock/add.h"

#include "platform/cloudstore.h"
#include "platform/questionseam.h"
#include "records/datarecherche.h"
#include "records/kistfourniseur.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/rowdecoder.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "stock/stockwidgets.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/suggestionfield.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcPurchase, "shop.purchase")

namespace shop {

using namespace Qt::StringLiterals;

namespace {

QString pref(const char* name)
{
    return PreferenceStore::instance().text(QString::fromLatin1(name)).value_or(QString());
}

std::optional<QString> optionalPref(const char* name)
{
    return PreferenceStore::instance().text(QString::fromLatin1(name));
}

const QString kTextEmpty = u"Text is empty"_s;

} // namespace

add::add(QWidget* parent) : QWidget(parent), m_language(Language::read(PreferenceStore::instance()))
{
    setObjectName(u"add"_s);
    setLayoutDirection(m_language.direction());

    // getmotdepass, getboutique, getboutiquelist, getall: read once, when the screen opens.
    m_motdepass = pref(keys::motdepass);
    m_shopPhone = optionalPref(keys::telephone);
    m_boutique = optionalPref(keys::boutique);
    m_typedeboutique = pref(keys::typedeboutique);
    m_colour = ThemeColour::read(PreferenceStore::instance());

    m_listTimer = new QTimer(this);
    m_listTimer->setSingleShot(true);
    m_listTimer->setInterval(1000);
    // The list follows the server while the screen is shown; a hidden page reads nothing.
    connect(m_listTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            getdata();
    });

    build();

    gedata();
    gedaata();
    getdatat_produit();
    getdata();
}

add::~add() = default;

// --- loaders ------------------------------------------------------------------------------

void add::gedata(std::function<void()> then)
{
    m_catalogueIn = false;
    ++m_catalogueReads;
    LocalServer::read(u"vessale.php"_s, this, [this, then](const ReadResult& answer) {
        if (answer.ok()) {
            test = purchase::BarcodeIndex(answer.rows);
            m_catalogueIn = true;
            m_catalogueStale = false;
        } else {
            // The kept catalogue still serves the lookup, unless a save has changed it.
            m_catalogueIn = !m_catalogueStale && !test.rows().isEmpty();
            qCWarning(lcPurchase).noquote() << "vessale.php not loaded:" << answer.error;
        }
        getlast([this, then, ok = answer.ok()] {
            --m_catalogueReads;
            if (std::exchange(m_catalogueAgain, false) && (!m_catalogueIn || !m_nextId))
                gedata();
            checkLoaded();
            redrawMadeUpCard();
            if (then && ok)
                then();
        });
    });
}

void add::getlast(std::function<void()> then)
{
    LocalServer::readRaw(u"lastelment.php"_s, this, [this, then](const ReadAnswer& answer) {
        if (answer.status == 0) {
            qCWarning(lcPurchase).noquote() << "lastelment.php not loaded:" << answer.error;
        } else {
            // numbre: the next id is the largest lot number plus one.
            const Result<qint64> last = decodeLastElement(answer.body, answer.charset);
            if (last && *last >= 0 && *last < std::numeric_limits<qint64>::max())
                m_nextId = *last + 1;
            else
                qCWarning(lcPurchase).noquote()
                    << "no next lot id:" << (last ? u"out of range"_s : last.error());
        }
        then();
    });
}

void add::getdatat_produit()
{
    m_lotsIn = false;
    ++m_lotReads;
    LocalServer::read(u"vented.php"_s, this, [this](const ReadResult& answer) {
        --m_lotReads;
        if (answer.ok())
            List_de_produit = purchase::BarcodeIndex(answer.rows);
        else
            qCWarning(lcPurchase).noquote() << "vented.php not loaded:" << answer.error;
        m_lotsIn = answer.ok() || m_lotsIn;
        // A press asked for it while it was on its way: once more.
        if (std::exchange(m_lotsAgain, false) && !answer.ok())
            getdatat_produit();
        checkLoaded();
    });
}

void add::gedaata()
{
    m_salesIn = false;
    ++m_saleReads;
    LocalServer::read(u"venteh.php"_s, this, [this](const ReadResult& answer) {
        --m_saleReads;
        if (answer.ok())
            testd = purchase::BarcodeIndex(answer.rows);
        else
            qCWarning(lcPurchase).noquote() << "venteh.php not loaded:" << answer.error;
        m_salesIn = answer.ok() || m_salesIn;
        // A press asked for it while it was on its way: once more.
        if (std::exchange(m_salesAgain, false) && !answer.ok())
            gedaata();
        checkLoaded();
    });
}

bool add::loaded() const
{
    return m_catalogueIn && m_salesIn && m_lotsIn && m_nextId.has_value();
}

void add::reloadMissing()
{
    // A list whose reload failed is read again; the save waits for it rather than work from a
    // list that a save has made wrong. A read on its way is read once more if it fails.
    if (!m_catalogueIn || !m_nextId) {
        if (m_catalogueReads == 0)
            gedata();
        else
            m_catalogueAgain = true;
    }
    if (!m_salesIn) {
        if (m_saleReads == 0)
            gedaata();
        else
            m_salesAgain = true;
    }
    if (!m_lotsIn) {
        if (m_lotReads == 0)
            getdatat_produit();
        else
            m_lotsAgain = true;
    }
}

void add::checkLoaded()
{
    if (!loaded())
        return;
    // A barcode typed while the lists were on their way is looked up again in them, so that
    // a known product is not taken for a new one.
    if (std::exchange(m_lookupEarly, false) && !m_codebar->text().isEmpty() && !m_road)
        lookupBarcode(m_codebar->text());
    emit listsLoaded();
}

void add::getdata()
{
    // One read at a time; the next one a second after its answer, or at once when asked.
    if (m_listReading) {
        m_listAgain = true;
        return;
    }
    m_listTimer->stop();
    m_listReading = true;
    LocalServer::read(u"get_add.php"_s, this,
                      [this](const ReadResult& answer) { listAnswered(answer); });
}

void add::listAnswered(const ReadResult& answer)
{
    m_listReading = false;
    if (answer.ok()) {
        const bool changed = !m_listArrived || answer.rows != m_listRows;
        m_listRows = answer.rows;
        m_listArrived = true;
        m_listFigures = purchase::listFigures(m_listRows);
        if (!m_listFigures.error.isEmpty())
            qCWarning(lcPurchase).noquote() << "purchase figures:" << m_listFigures.error;
        if (changed)
            redrawList();
        redrawFigures();
    } else {
        qCWarning(lcPurchase).noquote() << "get_add.php not loaded:" << answer.error;
    }
    emit listRead();
    if (std::exchange(m_listAgain, false))
        getdata();
    else
        m_listTimer->start();
}

// --- lookup and the made-up barcode -------------------------------------------------------

void add::lookupBarcode(const QString& codebar)
{
    m_lookupEarly = !loaded();
    m_lookup = purchase::lookup(test, testd, List_de_produit, codebar);
    if (!m_lookup.error.isEmpty())
        qCWarning(lcPurchase).noquote() << "lookup of" << codebar << ':' << m_lookup.error;
    if (m_lookup.found) {
        m_nom->setText(m_lookup.nomproduit);
        m_prixg->setText(m_lookup.prixg);
        m_prixt->setText(m_lookup.prixt);
        m_newProduct = false;
    }
}

void add::makeUpBarcode()
{
    gedata([this] {
        if (!m_nextId)
            return;
        const Result<purchase::MadeUp> free = purchase::freeMadeUpBarcode(*m_nextId, test);
        if (!free) {
            qCWarning(lcPurchase).noquote() << "no made-up barcode:" << free.error();
            return;
        }
        const QString codebar = free->codebar;
        if (free->n == *m_nextId) {
            writeMadeUp(codebar);
            return;
        }
        // The next id's barcode is already a product's: say so, then write a free one.
        QuestionSeam::ask(this,
                          {QString(),
                           t(u"le code bar exist deja "_s, u"هذا الرمز متواجد "_s),
                           {t(u"oki"_s, u"نعم"_s)}},
                          [this, codebar](int) { writeMadeUp(codebar); });
    });
}

void add::writeMadeUp(const QString& codebar)
{
    // A made-up barcode is a product the catalogue lacks: what an earlier lookup found (its
    // stock, its lots, its prices) must not go into this lot.
    m_codebar->setText(codebar);
    m_lookup = {};
    m_newProduct = true;
}

void add::recheckMadeUp()
{
    // After a restock the card shows the barcode of the new next id; when a product already
    // carries it, the card moves on to a free one and says so.
    redrawMadeUpCard();
    if (!m_nextId)
        return;
    const Result<purchase::MadeUp> free = purchase::freeMadeUpBarcode(*m_nextId, test);
    if (free && free->n != *m_nextId)
        QuestionSeam::ask(this,
                          {QString(),
                           t(u"le code bar exist deja "_s, u"هذا الرمز متواجد "_s),
                           {t(u"oki"_s, u"نعم"_s)}},
                          [this](int) { redrawMadeUpCard(); });
}

void add::redrawMadeUpCard()
{
    if (!m_madeUpCard)
        return;
    std::optional<QString> shown;
    if (m_nextId) {
        if (const Result<purchase::MadeUp> free = purchase::freeMadeUpBarcode(*m_nextId, test))
            shown = free->codebar;
    }
    if (shown) {
        m_madeUpTitle->setText(t(u"construie code bar"_s, u" بناء رمز شريطي"_s));
        m_madeUpCode->setText(*shown);
        m_madeUpCode->show();
    } else {
        m_madeUpTitle->setText(
            t(u"           construie code bar"_s, u"           بناء رمز شريطي"_s));
        m_madeUpCode->hide();
    }
}

// --- invoice and the purchase list ---------------------------------------------------------

void add::autreFacture()
{
    m_facture.clear();
    redrawFigures();
    getdata();
}

void add::redrawFigures()
{
    if (m_figures.size() < 4)
        return;
    m_figures[0]->setFigure(formatMoney(m_listFigures.total) + u" DA"_s);
    m_figures[1]->setFigure(formatWhole(m_listFigures.count));
    m_figures[2]->setFigure(formatMoney(purchase::invoiceTotal(m_facture)) + u" DA"_s);
    m_figures[3]->setFigure(formatWhole(m_facture.size()));
}

void add::deleteListRow(int row)
{
    if (row >= 0 && row < m_listRows.size())
        deleteListLot(m_listRows.at(row));
}

void add::deleteListLot(const ServerRow& lot)
{
    const Result<double> prixg = parseReal(lot.value(u"prixg"));
    const Result<double> qtac = parseReal(lot.value(u"qtac"));
    const std::optional<double> amount =
        prixg && qtac ? std::optional(*prixg * *qtac) : std::nullopt;

    deleteLot(this, List_de_produit.rows(), lot, [this, amount](bool deleted) {
        if (!deleted)
            return;
        // The invoice loses the amount only once the lot is gone.
        if (amount)
            purchase::removeAmount(m_facture, *amount);
        redrawFigures();
        getdata();
        gedata();
        getdatat_produit();
    });
}

void add::printListLot(const ServerRow& lot)
{
    showLotLabel(this, lot.value(u"nomproduit"), lot.value(u"exp"), lot.value(u"codebar"),
                 lot.value(u"prixt"), m_typedeboutique == QLatin1String(values::shopCosmetics));
}

void add::showListMenu(const ServerRow& lot, QWidget* anchor)
{
    // The menu keeps the lot it was opened on: the list may be read again (and its rows move)
    // before an entry is chosen or the deletion confirmed.
    auto* menu = new QMenu(this);
    menu->setObjectName(u"listMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(u"   Code bar"_s, this, [this, lot] { printListLot(lot); });
    menu->addAction(u"     Supprimer"_s, this, [this, lot] {
        QuestionSeam::ask(this,
                          {QString(),
                           t(u"vous avez supprimer"_s, u"هل تريد حذف هذا المنتوج"_s),
                           {t(u"oui"_s, u"نعم"_s), t(u"Nom"_s, u"لا"_s)}},
                          [this, lot](int answer) {
                              if (answer == 0)
                                  deleteListLot(lot);
                          });
    });
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// --- the form's dialogs --------------------------------------------------------------------

void add::supplierDialog()
{
    auto* dialog = new FormPrompt(
        this, t(u"Ajouter Fourniseur"_s, u"إضافة المورد"_s),
        {{t(u"Nom de Fourniseur"_s, u"اسم المورد"_s), m_supplierName, false},
         {t(u"Numéro de téléphone de Fourniseur"_s, u"رقم هاتف المورد"_s), m_supplierPhone, true}},
        t(u"Ajouter"_s, u"إضافة"_s));
    dialog->setObjectName(u"supplierDialog"_s);
    connect(dialog->field(0), &QLineEdit::textChanged, this,
            [this](const QString& text) { m_supplierName = text; });
    connect(dialog->field(1), &QLineEdit::textChanged, this,
            [this](const QString& text) { m_supplierPhone = text; });
    connect(dialog, &FormPrompt::submitted, this, [this, dialog] {
        m_fournisseur->setText(m_supplierName);
        dialog->accept();
    });
    openDialog(dialog);
}

void add::pickDay()
{
    auto* picker = new DayPicker(this, m_daySelection);
    picker->setObjectName(u"dayPicker"_s);
    connect(picker, &DayPicker::selectionChanged, this,
            [this](const std::optional<QDate>& day) { m_daySelection = day; });
    connect(picker, &DayPicker::chosen, this, [this, picker](const QDate& day) {
        m_daySelection = day;
        m_exp->setText(day.toString(u"yyyy-MM-dd"_s));
        picker->accept();
    });
    connect(picker, &DayPicker::cleared, this, [this] { m_exp->clear(); });
    openDialog(picker, {}, DialogOpening::Modeless); // a tap outside closes it
}

void add::clearForm(bool keepExp)
{
    for (QLineEdit* field : {m_nom, m_prixg, m_prixt, m_codebar, m_prixt2, m_qt})
        field->clear();
    if (m_exp && !keepExp)
        m_exp->clear();
    m_lookup = {};
}

QString add::fieldMessage(QLineEdit* field) const
{
    for (const auto& [edit, label] : m_messages) {
        if (edit == field)
            return label->isVisible() ? label->text() : QString();
    }
    return {};
}

void add::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    getdata();
}

void add::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize window = this->window()->size();
    for (QWidget* sized : m_windowSized) {
        const QSizeF share = sized->property("windowShare").toSizeF();
        if (share.width() > 0)
            sized->setFixedWidth(int(window.width() * share.width()));
        if (share.height() > 0)
            sized->setFixedHeight(int(window.height() * share.height()));
    }
}

} // namespace shop
