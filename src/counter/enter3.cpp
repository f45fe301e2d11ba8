/*
 * Implements the second counter: a cart filled by scans, catalogue picks and prompts, with totals,
 * credit and an offline cloud queue of its own. The constructor starts the row loads without
 * waiting for them, then defers focus and the connectivity check to the event loop. Cart changes
 * mostly end with fin(), which recomputes `element` and `totalvente` from `nom_de_produit`, and
 * then redraw(), which pushes both to the model and banner. `m_sale` owns the recording. While it
 * is busy, a piece for a line already in the cart is held in `m_heldPieces` and entered by a
 * queued slot after `finished`. Prompts find their line again by its key rather than by its row.
 */
#include "counter/enter3.h"

#include "counter/cartmodel.h"
#include "counter/cartrecording.h"
#include "counter/carttable.h"
#include "counter/counterview.h"
#include "counter/creditdialog.h"
#include "counter/salebanner.h"
#include "platform/cloudstore.h"
#include "platform/connectivity.h"
#include "platform/questionseam.h"
#include "records/bonnumber.h"
#include "records/cartrules.h"
#include "records/clientrow.h"
#include "records/clock.h"
#include "records/datarecherche.h"
#include "records/localserver.h"
#include "records/numbers.h"
#include "records/rowloads.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/clientdraft.h"
#include "widgets/counterprompt.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/mainwindow.h"
#include "widgets/suggestionfield.h"
#include "widgets/suggestionrows.h"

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

#include <utility>

// Only declared here; fin() logs its total warnings under this category.
Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {
namespace {

// Gives the named preference's text, or an empty QString when the store has none, so callers
// cannot tell an unset key from an empty one.
QString pref(const char* name)
{
    return PreferenceStore::instance().text(QString::fromLatin1(name)).value_or(QString());
}

} // namespace

// `m_language` is read in the initializer list because the layout direction and the recorder's
// hooks below both use it.
enter3::enter3(QWidget* parent)
    : QWidget(parent), m_language(Language::read(PreferenceStore::instance()))
{
    setObjectName(QStringLiteral("enter3"));
    setLayoutDirection(m_language.direction());
    // Made once with this widget as parent, so the add-client texts outlive each opening of its
    // dialog.
    m_clientDraft = new ClientDraft(this);
    m_clientDraft->form = ClientRow::Form::NameAndPhone;
    readPreferences();
    // The recorder works on the cart by pointer. Its hooks recompute and redraw after a sale,
    // reload the sale lines, show refusals, and pass each recorded line to `m_cloud`. The copies
    // `m_cloud` releases are sent at once. A last hook takes the new bon seed.
    m_sale = new CartRecorder({this, &nom_de_produit, m_language,
                               [this] {
                                   fin();
                                   redraw();
                               },
                               [this] { getventee(); },
                               [this](const QString& title, const QString& text) {
                                   showRefusal(this, m_language, title, text);
                               },
                               [this](const ServerRow& line, qint64 lineNumber) {
                                   for (const CloudCopies::Copy& copy :
                                        m_cloud.recorded(line, lineNumber))
                                       cloud(copy.line, copy.lineNumber);
                               },
                               [this](qint64 seed) { seedbon = seed; }},
                              this);
    // A direct connection, so `recordingFinished` is re-emitted while the recorder is still
    // emitting.
    connect(m_sale, &CartRecorder::finished, this, &enter3::recordingFinished);
    // Queued: the recording's own follow-up (the sale leaving the cart) runs first.
    connect(m_sale, &CartRecorder::finished, this, &enter3::enterHeldPieces, Qt::QueuedConnection);
    // build() must come before redraw(), which dereferences `m_model` and `m_banner`; both are
    // null until build() runs.
    build();
    redraw();
    // Key-map commands reach the same command() used by the button row.
    m_keys = new CounterKeys(
        this, [this](CounterCommand c) { command(c); }, kSecondCounterKeys);

    // A failed catalogue load emits nothing, so listeners only ever hear of a catalogue that
    // arrived.
    m_loads.catalogueAnswered = [this](bool ok) {
        if (ok)
            emit catalogueLoaded();
    };
    // On success the alert rules run again on the fresh sale lines before `salesLoaded` is
    // emitted.
    m_loads.salesAnswered = [this](bool ok) {
        if (!ok)
            return; // the badges keep their counts
        calcule();
        emit salesLoaded();
    };
    // None of the loads is awaited. The sale lines are asked for at once and again once the
    // catalogue is in (the alert rules need both); two reads of one script on their way at the
    // same time share one request.
    getventee();
    gedata();
    // Fills `testt`, the catalogue copy handed to the credit dialog.
    crididata();
    getdataclient();
    getlistcridi();
    gedata2();

    // Redraws when the minute changes; it runs only while the counter is shown.
    m_clock = new QTimer(this);
    // Fires every second, but tick() redraws only when the minute has changed, so there is at most
    // one redraw per minute.
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &enter3::tick);
    // Seeded with the current minute, so the first ticks do not redraw until the minute actually
    // turns.
    m_minute = Clock::now().time().minute();
    // Runs on the event loop's first pass after construction, once the widget can take focus; the
    // connectivity check waits for the same pass.
    QTimer::singleShot(0, this, [this] {
        focusScan();
        checkConnectivity();
    });
}

enter3::~enter3() = default;

void enter3::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Stopped again in hideEvent(), so clockRunning() reports whether the counter is on screen.
    m_clock->start();
    // Opened again (F6 after its back arrow) in a dialog of its own, the keys would go to the
    // first button of that dialog, and the next scan with them: they are the scan field's.
    focusScan();
    // A second try after pending events, such as a dialog focusing its own first button. It is
    // skipped if the counter was hidden in between.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            focusScan();
    });
}

void enter3::hideEvent(QHideEvent* event)
{
    // The dialog closed, or stepped aside for a screen pushed over it.
    m_clock->stop();
    QWidget::hideEvent(event);
}

bool enter3::clockRunning() const
{
    return m_clock->isActive();
}

void enter3::tick()
{
    // A 1000 ms interval can drift, so the minute is compared directly rather than counting ticks.
    const int minute = Clock::now().time().minute();
    if (minute == m_minute)
        return;
    m_minute = minute;
    redraw();
}

// --- preferences and loads -----------------------------------------------------------------

void enter3::readPreferences()
{
    // Unlike the first counter, this one leaves the catalogue search's type as it was.
    const PreferenceStore& store = PreferenceStore::instance();
    // Reads every preference the counter uses at construction; only the shop kind is read again
    // later, by manualEntry().
    m_colour = ThemeColour::read(store);
    m_typedeboutique = pref(keys::typedeboutique);
    const std::optional<QString> phone = store.text(QString::fromLatin1(keys::telephone));
    const std::optional<QString> user = store.text(QString::fromLatin1(keys::user));
    // Records which seller keys are absent from the store, as opposed to present but empty.
    if (!user)
        m_sellerUnset << QString::fromLatin1(keys::user);
    if (!phone)
        m_sellerUnset << QString::fromLatin1(keys::telephone);
    m_shopPhone = phone.value_or(QString());
    // The sale's phone starts as the shop phone.
    telephonevente = m_shopPhone;
    m_user = user.value_or(QString());
    choix = store.list(QString::fromLatin1(keys::choix)).value_or(QStringList());
    // Stays nullopt when the `date` preference is absent; it is the N of the expiry rule.
    m_months = store.whole(QString::fromLatin1(keys::date));
}

bool enter3::clothing() const
{
    // Compares against the kind held in `m_typedeboutique`, which manualEntry() refreshes from the
    // preferences.
    return m_typedeboutique == QLatin1String(values::shopClothing);
}

void enter3::gedata()
{
    m_loads.loadCatalogue();
}

void enter3::getventee()
{
    m_loads.loadSales();
}

void enter3::crididata()
{
    loadRows(QStringLiteral("vessale.php"), this, &testt);
}

void enter3::getdataclient()
{
    loadRows(QStringLiteral("getclient.php"), this, &Clinet);
}

void enter3::getlistcridi()
{
    loadRows(QStringLiteral("crid1.php"), this, &cridilist);
}

void enter3::gedata2()
{
    loadRows(QStringLiteral("venteh.php"), this, &ventelist2);
}

void enter3::checkConnectivity()
{
    Connectivity& connectivity = Connectivity::instance();
    // `m_cloud.answer` is told whether the connection is online and returns the queued copies to
    // send now. This runs once with the current kind, then again at each change.
    const auto answered = [this](Connectivity::Kind kind) {
        for (const CloudCopies::Copy& copy : m_cloud.answer(Connectivity::isOnline(kind)))
            cloud(copy.line, copy.lineNumber);
    };
    answered(connectivity.kind());
    connect(&connectivity, &Connectivity::kindChanged, this, answered);
}

void enter3::cloud(const ServerRow& line, qint64 lineNumber)
{
    // Each copy is sent with the shop kind, the user and the shop phone read at construction.
    copyToCloud(line, lineNumber, clothing(), m_user, m_shopPhone, this);
}

// --- the cart ------------------------------------------------------------------------------

void enter3::numbre()
{
    // Every sale line and credit row of a purchase shares its bon number.
    if (m_sale->keepsBon())
        return;
    // Runs before every scan change, pick and prompt-forwarded code. Unless the recorder keeps its
    // bon, the recorder is cleared and a fresh seed drawn.
    m_sale->clear();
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
    // Shows the cart as it stands, and a banner built from the sale total and the credit total.
    m_model->setCart(nom_de_produit);
    m_banner->setText(sale::bannerText(totalvente, cridivente, m_language));
}

void enter3::focusScan()
{
    m_scan->setFocus(Qt::OtherFocusReason);
}

void enter3::scanChanged(const QString& text)
{
    // Called at every keystroke. The text is tried as an exact barcode each time, so if both "123"
    // and "1234" are barcodes, "123" enters the cart at its third character.
    numbre();
    showScanLine(m_scanLine, m_language, text.isEmpty());
    // A text that is no barcode waits for the next character.
    if (text.isEmpty() || !m_barcodes.contains(text))
        return;
    addProduct(text, false);
    // Blocks the field's signals during the clear, so the emptied text does not come back into
    // scanChanged().
    const QSignalBlocker quiet(m_scan);
    m_scan->clear();
}

void enter3::scanEntered()
{
    // Text still in the field at Enter matched no barcode, since scanChanged() would already have
    // consumed it.
    const QString code = m_scan->text().trimmed();
    if (code.isEmpty())
        return;
    showRefusal(this, m_language,
                m_language.pick(u"ce produit n'existe pas ", u"هذا المنتوج غير موجود"), code);
    m_scan->clear();
}

void enter3::pick(const QString& codebar)
{
    numbre();
    focusScan();
    addProduct(codebar, true);
}

void enter3::addProduct(const QString& codebar, bool picked, bool fromPrompt)
{
    // `m_barcodes` gives the first catalogue row of the barcode; an unknown code adds nothing.
    const qsizetype at = m_barcodes.value(codebar, -1);
    if (at < 0)
        return;
    const ServerRow& product = test.at(at);
    // A prompt is open: a piece that would open one more (its size, or how many more of a
    // line the cart has) waits for the seller to scan it again.
    if (fromPrompt && (clothing() || cart::findProduct(nom_de_produit, codebar) >= 0)) {
        showScanNotAdded(this, m_language, product.value(u"nomproduit"));
        return;
    }
    // The notice shows only when the rule's Result is valid and true; an unreadable row simply
    // gets no notice.
    if (const Result<bool> last = cart::isLastPiece(product, m_sold.value(codebar, 0));
        last && *last) {
        // A notice, not a question: the next code scanned goes on to the cart.
        showRefusal(this, m_language, m_language.pick(u"Remarque!!", u"ملاحظات"),
                    m_language.pick(u"Il reste que une seul peice ", u"بقي قطعة واحدة فقط"));
    }
    // Outside clothing shops a piece needs no size: it goes to the barcode's line, or a new one.
    if (!clothing()) {
        addPiece(product, std::nullopt);
        return;
    }
    // A clothing shop's piece takes its size first, then joins the line of that size. An
    // empty size (a scanner's trailing Enter) is not one: the prompt waits.
    openSizePrompt(
        this, m_language, picked, product.value(u"nomproduit"),
        [this, product](const QString& size) {
            focusScan();
            addPiece(product, size);
        },
        scanGuard(m_language.pick(u"une taille", u"مقاس")));
}

CounterPrompt::ScanGuard enter3::scanGuard(const QString& answer)
{
    // A code the scanner types into a prompt's field goes to the cart instead, flagged as from a
    // prompt, so it cannot open a second prompt.
    return scanIntoCart(
        m_loads, nom_de_produit,
        [this](const QString& code) {
            numbre();
            addProduct(code, false, true);
        },
        answer);
}

void enter3::addPiece(const ServerRow& product, std::optional<QString> size)
{
    const QString codebar = product.value(u"codebar");
    // With a size, a line matches on barcode and size, so two sizes of one product are separate
    // lines; without one, the barcode alone decides.
    const qsizetype line = size ? cart::findLine(nom_de_produit, codebar, *size)
                                : cart::findProduct(nom_de_produit, codebar);
    // Only pieces for an existing line are held; a new line does not wait for the recording.
    if (line >= 0 && busy()) {
        // How many more of a line being recorded is no question to ask now: the line may
        // leave the cart with the sale before the answer. The piece waits for the recording.
        m_heldPieces.append({codebar, size});
        return;
    }
    if (line >= 0) {
        quantityPrompt(line);
    } else {
        // A product whose `prixt` is not a whole number never gets a line.
        if (!parseWhole(product.value(u"prixt"))) {
            badLine();
            return;
        }
        // The size is stored as `taille` on the new line, which is what findLine() matches later.
        ServerRow added = cart::newLine(product);
        if (size)
            added.insert(QStringLiteral("taille"), *size);
        nom_de_produit.append(added);
    }
    fin();
    redraw();
}

void enter3::enterHeldPieces()
{
    // std::exchange empties `m_heldPieces` before the loop, so a piece that addPiece() holds
    // again, because a new recording is already busy, lands in a fresh list rather than the one
    // being walked.
    for (const auto& [codebar, size] : std::exchange(m_heldPieces, {})) {
        // The catalogue may have reloaded since the piece was held; a barcode no longer in it is
        // dropped.
        const qsizetype at = m_barcodes.value(codebar, -1);
        if (at < 0)
            continue;
        const ServerRow product = test.at(at);
        const qsizetype line = size ? cart::findLine(nom_de_produit, codebar, *size)
                                    : cart::findProduct(nom_de_produit, codebar);
        // One prompt at a time: a piece that needs another is named, as a scan into a prompt.
        bool prompting = false;
        // True if any CounterPrompt child is visible, for example a quantity prompt opened by an
        // earlier held piece.
        for (const CounterPrompt* prompt : findChildren<CounterPrompt*>())
            prompting = prompting || prompt->isVisible();
        if (line >= 0 && prompting) {
            showScanNotAdded(this, m_language, product.value(u"nomproduit"));
            continue;
        }
        addPiece(product, size);
    }
}

void enter3::quantityPrompt(qsizetype line)
{
    // The prompt finds its line by key. The callback returns nullopt when it has nothing to show:
    // after a change, or when the recorder refuses the addition. It returns a message when the
    // typed quantity is rejected.
    openQuantityPrompt(this, m_language, QStringLiteral("ok"),
                       scanGuard(m_language.pick(u"une quantité", u"كمية")), nom_de_produit,
                       CartRecorder::lineKey(nom_de_produit.at(line)),
                       [this](qsizetype at, const QString& typed) -> std::optional<QString> {
                           if (!m_sale->mayAdd(nom_de_produit.at(at), typed))
                               return std::nullopt;
                           if (!cart::addQuantity(nom_de_produit[at], typed)) {
                               // Not a number, or a quantity that would go below 0: negative
                               // takings.
                               return m_language.pick(u"Entrez un nombre entier",
                                                      u"أدخل عددا صحيحا");
                           }
                           fin();
                           focusScan();
                           redraw();
                           return std::nullopt;
                       });
}

void enter3::tellSeller(const QString& title, const QString& text)
{
    tellSellerOver(this, m_language, title, text, [this] { focusScan(); });
}

void enter3::badLine()
{
    tellSeller(unreadableLineTitle(m_language), unreadableLineText(m_language));
}

void enter3::ajouterqt(int row)
{
    // Refused only when the row's `qt` parses and no pieces are left. An unreadable `qt` goes on
    // to raiseQuantity(), whose failure ends in badLine().
    if (cart::piecesLeft(nom_de_produit.at(row)) < 1 &&
        parseWhole(nom_de_produit.at(row).value(u"qt"))) {
        showRefusal(this, m_language, m_language.pick(u"quantitè", u"الكمية"),
                    quantityRefusalMessage(0, m_language));
        focusScan();
        return;
    }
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
    if (!m_sale->mayTakeOne(nom_de_produit.at(row)))
        return;
    if (!cart::lowerQuantity(nom_de_produit, row)) {
        badLine();
        return;
    }
    fin();
    // Clamps the total at zero after a removal, so the banner never shows negative takings.
    if (totalvente <= 0)
        totalvente = 0.0;
    focusScan();
    redraw();
}

void enter3::modifierqt(int row)
{
    focusScan();
    const QString codebar = nom_de_produit.at(row).value(u"codebar");
    // The key is captured rather than the row, so the line is found again on submit even if the
    // cart changed while the dialog was open. A line gone by then closes the dialog.
    const QString key = CartRecorder::lineKey(nom_de_produit.at(row));
    // The identifier only shows the line's barcode: what is typed goes to the quantity.
    auto* dialog =
        new CounterPrompt(this, QStringLiteral("lineQuantity"), QStringLiteral("quantitè"),
                          {{QStringLiteral("ID de produit"), codebar, false,
                            QStringLiteral("le ID de produit"), QStringLiteral("ID de produit ")},
                           {QStringLiteral("quantitè"),
                            {},
                            false,
                            QStringLiteral("quantitè"),
                            QStringLiteral("quantitè ")}},
                          QStringLiteral("ajouter"));
    dialog->guardScans(1, m_language, scanGuard(m_language.pick(u"une quantité", u"كمية")));
    const QSize window = mainWindowSize(this);
    dialog->setButtonColour(QColor(0x43a047), qRound(window.width() * 0.03));
    dialog->setMinimumHeight(qRound(window.height() * 0.4));
    dialog->focusField(1);
    connect(dialog, &CounterPrompt::submitted, this, [this, dialog, key] {
        const QString typed = dialog->text(1).trimmed();
        focusScan();
        const qsizetype at = CartRecorder::findLine(nom_de_produit, key);
        if (at < 0) {
            dialog->close();
            return;
        }
        // For example, with a bound of 5, typing "7" or "-1" shows "0 à 5" and leaves the dialog
        // open.
        const qint64 most = cart::quantityBound(nom_de_produit.at(at));
        const Result<qint64> quantity = parseWhole(typed);
        if (!quantity || *quantity < 0 || *quantity > most) {
            dialog->showMessage(
                m_language
                    .pick(u"Entrez un nombre entier de 0 à %1", u"أدخل عددا صحيحا من 0 إلى %1")
                    .arg(most));
            return;
        }
        // A refusal from the recorder closes the dialog instead of asking again.
        if (!m_sale->mayChangeQuantity(nom_de_produit.at(at), *quantity)) {
            dialog->close();
            return;
        }
        // Stores the typed text itself, which already parsed within 0..bound above.
        if (!cart::setQuantity(nom_de_produit[at], typed)) {
            dialog->showMessage(
                m_language
                    .pick(u"Entrez un nombre entier de 0 à %1", u"أدخل عددا صحيحا من 0 إلى %1")
                    .arg(most));
            return;
        }
        fin();
        dialog->close();
        redraw();
    });
    openDialog(dialog);
}

void enter3::modifierprix(int row)
{
    if (!m_sale->mayReprice(nom_de_produit.at(row)))
        return;
    // The price offered in the field; an unreadable line stops before any dialog opens.
    const Result<QString> offered = cart::offeredPrice(nom_de_produit.at(row));
    if (!offered) {
        badLine();
        return;
    }
    const QString label = m_language.pick(u"le prix avec benefice", u"السعر مع الفائدة");
    const QString key = CartRecorder::lineKey(nom_de_produit.at(row));
    auto* dialog =
        new CounterPrompt(this, QStringLiteral("priceDialog"), label,
                          {{label, *offered, true, label, label, QStringLiteral("payments")}},
                          m_language.pick(u"modifier", u"تعديل"));
    dialog->guardScans(0, m_language, scanGuard(m_language.pick(u"un prix", u"سعر")));
    dialog->setButtonColour(QColor(0x3f51b5)); // indigo
    dialog->setMinimumHeight(qRound(mainWindowSize(this).height() * 0.4));
    connect(dialog, &CounterPrompt::submitted, this, [this, dialog, key] {
        focusScan();
        const qsizetype at = CartRecorder::findLine(nom_de_produit, key);
        // Checked again on submit, since the line may have been recorded or removed while the
        // dialog was open.
        if (at < 0 || !m_sale->mayReprice(nom_de_produit.at(at))) {
            dialog->close();
            return;
        }
        // Given the total truncated to whole units, changePrice returns the new total. That total
        // replaces what fin() computes just below.
        const cart::KeptPriceChange changed =
            cart::changePrice(nom_de_produit[at], dialog->text(), qint64(totalvente));
        switch (changed.change) {
        case cart::PriceChange::Refused:
            dialog->showMessage(
                0, priceRefusalMessage(nom_de_produit.at(at), dialog->text(), m_language));
            return;
        case cart::PriceChange::Unchecked:
            dialog->close();
            badLine();
            return;
        case cart::PriceChange::Changed:
            break;
        }
        // Reloads the catalogue after a price change.
        gedata();
        fin();
        totalvente = double(changed.total);
        dialog->close();
        redraw();
    });
    openDialog(dialog);
}

void enter3::modifiertaille(int row)
{
    if (!m_sale->mayReprice(nom_de_produit.at(row)))
        return;
    // The size dialog redraws on change but does not call fin(), so the totals are left as they
    // were.
    openLineSize(
        this, m_language, nom_de_produit, row, [this] { redraw(); },
        scanGuard(m_language.pick(u"une taille", u"مقاس")));
}

void enter3::supprimerligne(int row)
{
    focusScan();
    // Rows from the table are bounds-checked, and a line the recorder would not let go to quantity
    // 0 stays.
    if (row < 0 || row >= nom_de_produit.size() ||
        !m_sale->mayChangeQuantity(nom_de_produit.at(row), 0))
        return;
    // removeLine() returns the remaining total. fin() still rebuilds `element`, then `totalvente`
    // takes that returned value.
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
    CreditHooks hooks;
    hooks.opening = CreditDialog::Opening::Empty;
    // The credit dialog's bon number comes from the current seed, or is empty when bonNumber()
    // fails.
    hooks.bonNumber = [this] { return bonNumber(seedbon).valueOr(QString()); };
    hooks.focusScan = [this] { focusScan(); };
    hooks.unreadable = [this] { badLine(); };
    // Each step of the credit dialog adds its rise to the credit total and its payment to the paid
    // total, then redraws.
    hooks.step = [this](const CreditStep& step) {
        cridivente += double(step.rise);
        versementvente += double(step.payment);
        redraw();
    };
    m_sale->openCredit(row, testt, hooks);
}

void enter3::manualEntry()
{
    focusScan();
    // The shop kind is read again here, so a preference change since construction applies to
    // clothing() from now on.
    m_typedeboutique = pref(keys::typedeboutique);
    // The dialog starts at "0" and "0" with the current client name and phone, and `m_manual`
    // keeps its entries between openings.
    auto* dialog =
        new ManualEntry(this, m_language, choix, &m_manual,
                        {QStringLiteral("0"), QStringLiteral("0"), nomvente, telephonevente},
                        scanGuard(m_language.pick(u"un prix", u"سعر")));
    openDialog(dialog);
}

} // namespace shop
