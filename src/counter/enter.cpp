#include "counter/enter.h"

#include "counter/cartmodel.h"
#include "counter/carttable.h"
#include "counter/counterview.h"
#include "counter/returns.h"
#include "counter/salebanner.h"
#include "platform/connectivity.h"
#include "records/bonnumber.h"
#include "records/cartrules.h"
#include "records/datarecherche.h"
#include "records/localserver.h"
#include "records/numbers.h"
#include "records/rowloads.h"
#include "records/salerecord.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/navigator.h"
#include "widgets/notice.h"
#include "widgets/suggestionfield.h"
#include "widgets/suggestionrows.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCounter, "shop.counter")

namespace shop {
namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

QString textPref(const char* name)
{
    return PreferenceStore::instance().text(key(name)).value_or(QString());
}

} // namespace

enter::enter(const QString& nomboutique, QWidget* parent)
    : QWidget(parent), nomboutique(nomboutique),
      m_language(Language::read(PreferenceStore::instance()))
{
    setObjectName(QStringLiteral("enter"));
    setLayoutDirection(m_language.direction());

    // Settings are read once, before the screen is composed from them.
    getall();
    getboutiquelist();
    getboutique();
    getmotdepass();
    getboutiquetype();
    m_sale = new CartRecorder({this, &nom_de_produit, m_language, [this] { redraw(); },
                               [this] { getventee(); },
                               [this](const QString& title, const QString& text) {
                                   showRefusal(this, m_language, title, text);
                               },
                               [this](const ServerRow& line, qint64 lineNumber) {
                                   m_creditName.clear();
                                   copyStep(line, lineNumber);
                               },
                               [this](qint64 seed) { seedbon = seed; }},
                              this);
    connect(m_sale, &CartRecorder::finished, this, &enter::recordingFinished);
    build();
    buildReturnDesk();
    redraw();

    m_keys = new CounterKeys(this, [this](CounterCommand c) { command(c); });

    // The loads are never awaited; their answers come in any order. The sale lines, by far
    // the largest answer, are asked for once the catalogue is in: a server that answers one
    // request at a time then gives the counter what it needs to take scans first, and the
    // two readers of the sale lines share one request (the catalogue's own reload of them).
    m_loads.salesAnswered = [this](bool) {
        redraw();
        emit salesLoaded();
    };
    gedata([this](bool loaded) {
        if (!loaded)
            getventee();
        m_returns->gedata2();
    });
    crididata();
    getdataclient();
    m_returns->getlistcridi();

    QTimer::singleShot(0, this, [this] {
        focusScan();
        _checkConnectivityState();
    });
}

enter::~enter() = default;

void enter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        QTimer::singleShot(0, this, [this] { focusScan(); });
}

// --- settings -----------------------------------------------------------------------------

void enter::getall()
{
    // Every catalogue search of the program starts by name when a counter opens.
    PreferenceStore::instance().setText(key(keys::type_de_recherche),
                                        QString::fromLatin1(values::searchByName));
    m_colour = ThemeColour::read(PreferenceStore::instance());
}

void enter::getboutique()
{
    const PreferenceStore& store = PreferenceStore::instance();
    m_boutique = textPref(keys::boutique);
    m_logo = textPref(keys::logo);
    m_stockThreshold = store.whole(key(keys::stock));
    m_monthsAhead = store.whole(key(keys::date));
    m_SIF = textPref(keys::SIF);
    m_NIF = textPref(keys::NIF);
    m_adrasse = textPref(keys::adrasse);
    m_RCN = textPref(keys::RCN);
}

void enter::getmotdepass()
{
    const PreferenceStore& store = PreferenceStore::instance();
    const std::optional<QString> phone = store.text(key(keys::telephone));
    const std::optional<QString> user = store.text(key(keys::user));
    // A sale line names its seller and the shop's phone: without them a sale is not recorded.
    m_sellerUnset.clear();
    if (!user)
        m_sellerUnset << key(keys::user);
    if (!phone)
        m_sellerUnset << key(keys::telephone);
    m_shopPhone = phone.value_or(QString());
    telephonevente = m_shopPhone;
    m_user = user.value_or(QString());
    m_facebook = textPref(keys::facebook);
    qCInfo(lcCounter).noquote() << QString(u" mon telephone " + m_shopPhone);
}

void enter::getboutiquetype()
{
    choix = PreferenceStore::instance().list(key(keys::choix)).value_or(QStringList());
}

void enter::getboutiquelist()
{
    m_typedeboutique = textPref(keys::typedeboutique);
}

bool enter::clothing() const
{
    return m_typedeboutique == QLatin1String(values::shopClothing);
}

void enter::_checkConnectivityState()
{
    Connectivity& connectivity = Connectivity::instance();
    const auto answered = [this](Connectivity::Kind kind) {
        for (const CloudCopies::Copy& copy : m_cloud.answer(Connectivity::isOnline(kind)))
            cloud(copy.line, copy.lineNumber);
        redraw();
    };
    answered(connectivity.kind());
    // The connection is followed while the counter is open, so that lines queued offline
    // reach the cloud once the machine is back online.
    connect(&connectivity, &Connectivity::kindChanged, this, answered);
}

// --- loads --------------------------------------------------------------------------------

void enter::gedata(std::function<void(bool)> then)
{
    m_loads.loadCatalogue(std::move(then));
}

void enter::getventee()
{
    m_loads.loadSales();
}

void enter::setSales(const QList<ServerRow>& rows)
{
    // A list answered "not modified" is the very list held: its counts stand.
    const bool same = rows.constData() == datavente.constData() && rows.size() == datavente.size();
    datavente = rows;
    if (!same)
        m_sold = cart::soldCounts(datavente);
}

void enter::crididata()
{
    loadRows(QStringLiteral("vessale.php"), this, &testt);
}

void enter::getdataclient()
{
    loadRows(QStringLiteral("getclient.php"), this, &Clinet);
}

void enter::buildReturnDesk()
{
    ReturnsHost host = returnsHost({this, m_language, clothing(), &m_user, &nomvente,
                                    &telephonevente, &datavente, [this] { getventee(); }, &test,
                                    [this] { gedata(); }, [this] { focusScan(); }});
    // A return line stored ends what the credit dialog kept of its client.
    host.returnRecorded = [this] { m_creditName.clear(); };
    host.catalogueThen = [this](std::function<void()> then) {
        gedata([then = std::move(then)](bool) { then(); });
    };
    host.reprint = [this](const sale::BonGathering& bon, qint64 number) { reprint(bon, number); };
    m_returns = new ReturnDesk(std::move(host), ReturnDesk::Counter::First, this);
}

// --- the cart -----------------------------------------------------------------------------

void enter::numbre()
{
    // Every sale line and credit row of a purchase shares its bon number.
    if (m_sale->keepsBon())
        return;
    m_sale->clear();
    seedbon = drawBonSeed();
}

const QList<ServerRow>& enter::data()
{
    const cart::Total sum = cart::data(nom_de_produit);
    if (!sum.error.isEmpty())
        qCWarning(lcCounter).noquote()
            << "cart total stopped at line" << sum.element.size() + 1 << ':' << sum.error;
    totalvente = double(sum.total);
    element = sum.element;
    return nom_de_produit;
}

void enter::redraw()
{
    if (!m_model)
        return;
    m_model->setCart(data());
    {
        const QSignalBlocker a(m_nameSwitch), b(m_priceSwitch);
        m_nameSwitch->setChecked(avecnom);
        m_priceSwitch->setChecked(avecprix);
    }
    m_banner->setText(sale::bannerText(totalvente, cridivente, m_language));
}

void enter::focusScan()
{
    m_scan->setFocus(Qt::OtherFocusReason);
}

void enter::selectSearch(bool byName)
{
    PreferenceStore::instance().setText(
        key(keys::type_de_recherche),
        QString::fromLatin1(byName ? values::searchByName : values::searchByPrice));
    avecnom = byName;
    avecprix = !byName;
    redraw();
}

qsizetype enter::lineOf(const QString& codebar) const
{
    return cart::findProduct(nom_de_produit, codebar);
}

// --- scan and pick ------------------------------------------------------------------------

void enter::scan()
{
    focusScan();
    // The text is taken when Enter is pressed and the field emptied at once, so that a
    // scanner's next code starts a new text while this one waits for the catalogue.
    m_pendingScans.append(m_scan->text());
    m_scan->clear();
    if (!m_scanning)
        nextScan();
}

void enter::nextScan()
{
    if (m_pendingScans.isEmpty()) {
        m_scanning = false;
        return;
    }
    m_scanning = true;
    // Every scan waits for a catalogue asked for after its Enter, so that it sells at the
    // server's current price and stock; when the server has not changed it, the answer is a
    // short "not modified" and the rows are the ones held. Without an answer the scan adds
    // nothing. The scans entered while one catalogue was on its way share the next one.
    gedata([this, barcodes = std::exchange(m_pendingScans, {})](bool loaded) {
        for (const QString& barcode : barcodes) {
            const auto handed =
                std::find_if(m_promptScans.begin(), m_promptScans.end(),
                             [&barcode](const auto& scan) { return scan.first == barcode; });
            if (handed == m_promptScans.end()) {
                scanLoaded(barcode, loaded, false);
            } else {
                // The prompt is told what the cart did with it, by the catalogue just read.
                const CounterPrompt::Told told = std::move(handed->second);
                m_promptScans.erase(handed);
                const QStringList before = cartPieces();
                scanLoaded(barcode, loaded, true);
                if (told) {
                    const qsizetype at = cart::findProduct(test, barcode);
                    told(cartPieces() != before,
                         at < 0 ? QString() : test.at(at).value(u"nomproduit"));
                }
            }
            emit scanFinished();
        }
        nextScan();
    });
}

QStringList enter::cartPieces() const
{
    QStringList pieces;
    for (const ServerRow& line : nom_de_produit)
        pieces << line.value(u"codebar") + u' ' + line.value(u"qt");
    return pieces;
}

void enter::scanLoaded(const QString& barcode, bool loaded, bool fromPrompt)
{
    if (!loaded) {
        serverSilent(barcode);
        return;
    }
    m_unanswered.clear();
    numbre();
    showScanMessage(barcode.isEmpty());
    if (barcode.isEmpty())
        return;
    const qsizetype at = cart::findProduct(test, barcode);
    if (at < 0) {
        if (!test.isEmpty())
            missingProduct(barcode);
        return;
    }
    const ServerRow& product = test.at(at);
    // A code a prompt handed on: a piece that needs its size would open a second prompt.
    if (fromPrompt && clothing()) {
        showScanNotAdded(this, m_language, product.value(u"nomproduit"));
        return;
    }
    const Result<bool> last = cart::isLastPiece(product, m_sold.value(product.value(u"codebar")));
    if (!last) {
        qCWarning(lcCounter).noquote() << "stock of" << barcode << ':' << last.error();
        keepScanText(barcode);
        return;
    }
    if (*last)
        lastPieceWarning();
    // A clothing shop's piece takes its size first: it joins the line of that size.
    const auto add = [this, product, barcode](const std::optional<QString>& size) {
        const qsizetype line =
            size ? cart::findLine(nom_de_produit, barcode, *size) : lineOf(barcode);
        if (line >= 0 && cart::piecesLeft(nom_de_produit.at(line)) < 1 &&
            parseWhole(nom_de_produit.at(line).value(u"qt"))) {
            tellLineFull();
            return;
        }
        const Result<qsizetype> added = cart::addByBarcode(nom_de_produit, product, size);
        if (!added) {
            qCWarning(lcCounter).noquote() << "price of" << barcode << ':' << added.error();
            keepScanText(barcode);
            return;
        }
        redraw();
    };
    if (clothing())
        sizePrompt(false, product.value(u"nomproduit"), add);
    else
        add(std::nullopt);
}

CounterPrompt::ScanGuard enter::scanGuard(const QString& answer)
{
    return {[this](const QString& text) -> std::optional<QString> {
                const qsizetype at = cart::findProduct(test, text);
                if (at < 0)
                    return std::nullopt;
                return test.at(at).value(u"nomproduit");
            },
            [this](const QString& code, CounterPrompt::Told told) {
                // In the queue of the scans, as if typed into the scan field. It is taken
                // once the catalogue has answered, which knows a product added since the
                // counter opened; the prompt is told then what the cart did with it.
                m_promptScans.append({code, std::move(told)});
                m_pendingScans.append(code);
                if (!m_scanning)
                    nextScan();
            },
            answer};
}

void enter::tellLineFull()
{
    showRefusal(this, m_language, m_language.pick(u"quantitè", u"الكمية"),
                quantityRefusalMessage(0, m_language));
}

void enter::keepScanText(const QString& barcode)
{
    if (m_scan->text().isEmpty())
        m_scan->setText(barcode);
}

void enter::serverSilent(const QString& barcode)
{
    // The code stays in the field for Enter to try it again, selected, so that the next scan
    // takes its place rather than running on into it; each code left out while the server
    // is silent is named, as the field shows only the last.
    if (barcode.isEmpty())
        return;
    if (m_scan->text().isEmpty()) {
        m_scan->setText(barcode);
        m_scan->selectAll();
    }
    m_unanswered.append(barcode);
    Notice::show(this, m_language.pick(u"Le serveur ne répond pas", u"الخادم لا يستجيب"),
                 m_language.pick(u"Non ajouté : %1", u"لم تتم إضافة: %1")
                     .arg(m_unanswered.join(m_language.pick(u", ", u"، "))),
                 m_language.pick(u"oki", u"نعم"));
}

void enter::showScanMessage(bool empty)
{
    showScanLine(m_scanLine, m_language, empty);
}

void enter::pick(const QString& codebar)
{
    focusScan();
    numbre();
    const qsizetype at = cart::findProduct(test, codebar);
    if (at < 0)
        return;
    const ServerRow& product = test.at(at);
    const Result<bool> last = cart::isLastPiece(product, m_sold.value(product.value(u"codebar")));
    if (!last) {
        qCWarning(lcCounter).noquote() << "stock of" << codebar << ':' << last.error();
        return;
    }
    if (*last)
        lastPieceWarning();
    // A product in the cart asks how many more; in a clothing shop the size comes first, and
    // the quantity is that of the line of that size.
    const auto add = [this, product, codebar](const std::optional<QString>& size) {
        const qsizetype inCart =
            size ? cart::findLine(nom_de_produit, codebar, *size) : lineOf(codebar);
        if (inCart >= 0) {
            quantityPrompt(CartRecorder::lineKey(nom_de_produit.at(inCart)));
        } else if (const Result<qsizetype> added =
                       cart::addByBarcode(nom_de_produit, product, size);
                   !added) {
            qCWarning(lcCounter).noquote() << "price of" << codebar << ':' << added.error();
            return;
        }
        redraw();
    };
    m_scan->clear();
    if (clothing())
        sizePrompt(true, product.value(u"nomproduit"), add);
    else
        add(std::nullopt);
}

bool enter::holdsWork() const
{
    return !nom_de_produit.isEmpty() || busy() ||
           (m_second && m_second->property("holdsWork").toBool());
}

void enter::command(CounterCommand command)
{
    switch (command) {
    case CounterCommand::Scan:
        scan();
        break;
    case CounterCommand::SecondCounter:
        if (Navigator* nav = Navigator::instance();
            nav && nav->hasScreen(QStringLiteral("enter3"))) {
            // The second counter's cart outlives its dialog: closed to reach the settings (a
            // theme, a language) or another page, it is there again, lines and all, at F6.
            if (!m_second)
                m_second = nav->create(QStringLiteral("enter3"));
            // Centred again at its new size by its placement, which keeps it and its window
            // frame on the screen.
            if (QDialog* dialog = nav->showAsDialog(m_second)) {
                dialog->resize(int(window()->width() * 0.8), int(window()->height() * 0.9));
                m_second->show(); // hidden when it was taken out of its last dialog
                connect(dialog, &QDialog::finished, this, [this] {
                    if (m_second)
                        m_second->setParent(this); // out of the dialog before it goes
                });
            }
        }
        break;
    case CounterCommand::RecordAndClear:
    case CounterCommand::RecordKeep:
    case CounterCommand::RecordPrint:
    case CounterCommand::RecordPreview:
        // One sale at a time: a command pressed while the last one is still being recorded
        // or printed would record the same cart twice.
        if (busy())
            break;
        if (command == CounterCommand::RecordAndClear)
            recordAndClear();
        else if (command == CounterCommand::RecordKeep)
            recordKeep();
        else if (command == CounterCommand::RecordPrint)
            recordAndPrint();
        else
            recordAndPreview();
        break;
    case CounterCommand::ClientSale:
        // The F4 sale takes the cart as it stands: not while its lines are on their way.
        if (!busy())
            clientSaleByPhone();
        break;
    case CounterCommand::ReturnDialog:
        m_returns->openReturn(returns::Quantity::Any);
        break;
    }
}

} // namespace shop
