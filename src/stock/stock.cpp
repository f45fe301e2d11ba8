/*
 * Lets a seller look up stock lots by barcode, by name suggestions or by a date filter, and shows
 * the result in a table with three cards of sale, stock and profit figures. At construction it
 * loads vented.php and venteh.php into the barcode indexes test and testd, and stock.php into
 * testtt. It emits loadedLists once listsLoaded reports them in. A search runs on these lists as
 * they stand and starts reloads that serve the next search. A stacked area shows the lot table
 * when a search found lots, and otherwise the whole stock or a server-missing label. Taps on a lot
 * switch its active state, open a menu to print, edit, trace sales or delete, or fill the cards;
 * each write changes the shown rows only after the local server answers.
 */
#include "stock/stock.h"

#include "platform/questionseam.h"
#include "records/clock.h"
#include "records/datarecherche.h"
#include "records/localserver.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "stock/add.h"
#include "stock/stockwidgets.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/listtable.h"
#include "widgets/suggestionfield.h"
#include "widgets/switch.h"
#include "widgets/themecolour.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

// Failed loads, failed writes and unreadable values are logged under this category; the screen
// goes on with the lists it already holds.
Q_LOGGING_CATEGORY(lcStockScreen, "shop.stock.screen")

namespace shop {

using namespace Qt::StringLiterals;
using stockrules::DateMode;

namespace {

// kOn tints an active lot's number cell and the settled sale cells; kOff tints an inactive lot and
// a sale line with a return.
const QColor kOn{0x4c, 0xaf, 0x50};
const QColor kOff{0xf4, 0x43, 0x36};

// A price cell: two decimals and "DA"; a value that does not read shows as stored.
QString money(const ServerRow& row, const QString& key)
{
    // Example: a stored "150" reads as 150.0 and shows as formatMoney's text followed by "DA". A
    // text parseReal rejects is returned unchanged, so a bad cell still shows what the server
    // holds rather than a made-up zero.
    const Result<double> value = parseReal(row.value(key));
    return value ? formatMoney(*value) + u"DA"_s : row.value(key);
}

// Builds the thirteen columns that both the lot table and the whole-stock table use, in the order
// that kSwitchColumn (0) and kMenuColumn (12) rely on. wholeStock changes only the number cell's
// layout and blanks the settings mark.
QList<ListColumn> lotColumns(const Language& language, bool wholeStock)
{
    // text shows a key as stored, and price goes through money; both ignore the row position.
    const auto text = [](const QString& key) {
        return [key](const ServerRow& row, int) -> QString { return row.value(key); };
    };
    const auto price = [](const QString& key) {
        return [key](const ServerRow& row, int) -> QString { return money(row, key); };
    };
    // Each heading is picked in the screen's language from its French and Arabic texts.
    const auto t = [&language](const QString& french, const QString& arabic) {
        return language.pick(french, arabic);
    };
    return {
        {t(u"Numéro:"_s, u"رقم"_s),
         [wholeStock](const ServerRow& row, int position) -> QString {
             // Only the exact stored value "treu" counts as active; any other value shows OFF and
             // the kOff colour.
             const QString state = row.value(u"etat") == u"treu" ? u"ON"_s : u"OFF"_s;
             // The position is zero-based, hence the +1. Example: the third row, active, reads
             // "3-ON" in the whole table and "ON 3" in the lot table.
             return wholeStock ? QString::number(position + 1) + u"-"_s + state
                               : state + u" "_s + QString::number(position + 1);
         },
         // Whole: "1-ON" and "1-OFF" tell which lot is the active one.
         1, [](const ServerRow& row) { return row.value(u"etat") == u"treu" ? kOn : kOff; }, true},
        // The name a seller reads first: its usual length whole before another column grows.
        {t(u"Produit:"_s, u"إسم المنتوج"_s),
         [](const ServerRow& row, int) -> QString { return u" "_s + row.value(u"nomproduit"); },
         2,
         {},
         false,
         false,
         false,
         true},
        // Prices, the dates and the counts read whole: the columns are as wide as their
        // widest text; the supplier keeps a usual name's room like the product, and the
        // settings mark no more than its heading.
        {t(u"Prix :"_s, u"س.الإجمالي"_s), price(u"prixt"_s), 1, {}, true},
        {t(u"Prix G:"_s, u"س.بالجملة"_s), price(u"prixg"_s), 1, {}, true},
        {t(u"m.Prix G:"_s, u"م.بالجملة"_s), price(u"prixg2"_s), 1, {}, true},
        {t(u"Bènèfice:"_s, u"الربح"_s), price(u"priixbini"_s), 1, {}, true},
        {t(u"M.Bènèfice:"_s, u"م.الربح"_s), price(u"prixbini2"_s), 1, {}, true},
        {t(u"Fournisseur"_s, u"البائع"_s),
         text(u"nomfornuseur"_s),
         1,
         {},
         false,
         false,
         false,
         true},
        {t(u"D/Stock:"_s, u"ت. المخزون"_s), text(u"time"_s), 1, {}, true},
        {t(u"date d'exp:"_s, u" تاريخ ن.ص"_s), text(u"exp"_s), 1, {}, true},
        {t(u"Stock:"_s, u"المخزون"_s), text(u"qtac"_s), 1, {}, true},
        {t(u"Stock.T:"_s, u"المخزون .ك"_s), text(u"stock"_s), 1, {}, true},
        {t(u"op:"_s, u"إعدادات"_s),
         [wholeStock](const ServerRow&, int) {
             // The whole table leaves this cell empty, so the menu mark appears only in the lot
             // table, the only table whose taps open the menu.
             return wholeStock ? QString() : icons::glyph(u"more_vert"_s);
         },
         1,
         {},
         false,
         false,
         false,
         false,
         {},
         true},
    };
}

// The lots of one product: the last column's settings mark is the icon font's, centred in its
// cell at a size that shows as a mark on either theme's ground.
class LotListModel : public ListModel
{
public:
    LotListModel(QList<ListColumn> columns, QObject* parent)
        : ListModel(std::move(columns), false, parent)
    {
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // columnCount() - 1 is the settings column (kMenuColumn). Only its font and alignment
        // change; every other column and role comes from ListModel. The whole-stock table uses a
        // plain ListModel, so its empty last column keeps the default font.
        if (index.column() == columnCount() - 1) {
            if (role == Qt::FontRole)
                return icons::font(24);
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
        }
        return ListModel::data(index, role);
    }
};

// The write key of a post from a dialog: the same one again when the same form is sent again
// (a retry after a failure whose answer may have been lost), a new one when the form changed.
QByteArray retryKey(QDialog* dialog, const char* name, const FormFields& form)
{
    // The key is tied to the exact serialised body, stored as a dynamic property named after the
    // post. Example for "lot": on the first send the stored body differs, so key A is made. If
    // that send fails and the same fields are sent again, A is reused. If a price is then changed,
    // the body differs and key B is made. The properties live on the dialog, so "lot" and "sales"
    // posts from one dialog keep separate keys, and the keys end with the dialog.
    const QByteArray body = LocalServer::formBody(form);
    const QByteArray formName = QByteArray(name) + "Form";
    const QByteArray keyName = QByteArray(name) + "Key";
    if (dialog->property(formName.constData()).toByteArray() != body) {
        dialog->setProperty(formName.constData(), body);
        dialog->setProperty(keyName.constData(), LocalServer::newWriteKey());
    }
    return dialog->property(keyName.constData()).toByteArray();
}

// Column indexes in lotColumns' order: 0 is the number/state cell that toggles the active lot, and
// 12 is the settings mark that opens the menu. Both must move if a column is inserted before them.
constexpr int kSwitchColumn = 0;
constexpr int kMenuColumn = 12;

} // namespace

stock::stock(QWidget* parent)
    : QWidget(parent), m_language(Language::read(PreferenceStore::instance()))
{
    setObjectName(u"stock"_s);
    setLayoutDirection(m_language.direction());
    PreferenceStore& prefs = PreferenceStore::instance();
    // The name field searches by name, as the name switch that starts on says.
    prefs.setText(QString::fromLatin1(keys::type_de_recherche),
                  QString::fromLatin1(values::searchByName));
    // The theme colour gives both the whole table's hover tint and the cards' fill.
    m_theme = ThemeColour::read(prefs).colour();
    // Read once; labelLot compares it with the cosmetics shop value. When the preference is unset
    // it is an empty string.
    m_typedeboutique = prefs.text(QString::fromLatin1(keys::typedeboutique)).value_or(QString());

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(t(u"Stock"_s, u"المخزون"_s));
    QFont big = title->font();
    big.setFamily(u"Oswald"_s);
    big.setPointSize(big.pointSize() + 10);
    title->setFont(big);
    layout->addWidget(title);

    auto* searchRow = new QHBoxLayout;
    m_barcode = new QLineEdit;
    m_barcode->setObjectName(u"barcode"_s);
    m_barcode->setPlaceholderText(
        t(u"Entez Code Bar Du Produit"_s, u"أدخل الرمز الشريطي للمنتج"_s));
    m_barcode->addAction(icons::icon(u"qr_code_scanner"_s), QLineEdit::LeadingPosition);
    // textChanged fires on every edit, so each typed or scanned character starts a barcode search.
    // Emptying the field shows the prompt instead.
    connect(m_barcode, &QLineEdit::textChanged, this, &stock::searchBarcode);
    searchRow->addWidget(m_barcode, 2);

    m_name = new SuggestionField;
    m_name->setObjectName(u"name"_s);
    m_name->setPlaceholderText(t(u"le Nom  du produit"_s, u"اسم المنتج"_s));
    m_name->addAction(icons::icon(u"search"_s), QLineEdit::LeadingPosition);
    const bool french = m_language.isFrench();
    // french is copied into the callbacks so they read no member of the screen. Each suggestion
    // shows the product name, with a detail line "codebar / time / price", and carries the codebar
    // as its value. A failed lookup answers with an empty list.
    m_name->setSource([french](const QString& text, QObject* context,
                               SuggestionField::Answer answer) {
        datarecherche::userrApi::getuser(
            text, context, [french, answer](const datarecherche::userrApi::Answer& found) {
                QList<Suggestion> rows;
                if (found) {
                    for (const datarecherche::userr& product : *found) {
                        const QString price =
                            french ? u"prix"_s + product.prixt : u" السعر : "_s + product.prixt;
                        rows.append({product.nomproduit,
                                     product.codebar + u" / "_s + product.time + u" / "_s + price,
                                     product.codebar});
                    }
                }
                answer(rows);
            });
    });
    // Picking a suggestion runs the same search as typing its barcode.
    connect(m_name, &SuggestionField::picked, this,
            [this](const QVariant& value) { pickBarcode(value.toString()); });
    searchRow->addWidget(m_name, 2);

    auto* dateButton = new QPushButton(icons::icon(u"date_range"_s), QString());
    dateButton->setObjectName(u"dateButton"_s);
    connect(dateButton, &QPushButton::clicked, this, &stock::openDateFilter);
    searchRow->addWidget(dateButton);
    auto* addButton = new QPushButton(icons::icon(u"add_shopping_cart"_s),
                                      t(u"Ajouter produit"_s, u"إضافة منتجات"_s));
    addButton->setObjectName(u"addProduct"_s);
    // Each tap builds a fresh add form in its own dialog, 90% of the window's width and its full
    // height. The dialog is deleted when closed.
    connect(addButton, &QPushButton::clicked, this, [this] {
        auto* entry = new add;
        auto* dialog = new QDialog(this);
        dialog->setLayoutDirection(m_language.direction());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* box = new QVBoxLayout(dialog);
        box->addWidget(entry);
        dialog->resize(int(window()->width() * 0.9), window()->height());
        openDialog(dialog);
    });
    searchRow->addWidget(addButton);
    layout->addLayout(searchRow);

    auto* switchRow = new QHBoxLayout;
    switchRow->addStretch(1);
    const QStringList switchTexts{
        t(u" La Recherche Avec Le Nom:"_s, u"البحث عبر إسم المنتج"_s),
        t(u" La Recherche Avec Le Prix:  "_s, u" البحث عبر سعر المنتج "_s),
        t(u" La Recherche Recherche Avec La Date:  "_s, u" البحث عبر سعر الوقت "_s)};
    // The three switches act as one choice: only the first starts checked, matching the preference
    // set above, and each click goes through chooseSearch, which checks only the clicked one.
    for (int i = 0; i < 3; ++i) {
        switchRow->addWidget(new QLabel(switchTexts[i]));
        m_switches[i] = new Switch;
        m_switches[i]->setObjectName(u"switch%1"_s.arg(i));
        m_switches[i]->setChecked(i == 0);
        connect(m_switches[i], &QCheckBox::clicked, this, [this, i] { chooseSearch(i); });
        switchRow->addWidget(m_switches[i]);
    }
    layout->addLayout(switchRow);

    m_message = new QLabel;
    m_message->setObjectName(u"message"_s);
    m_message->setStyleSheet(u"color: #c62828;"_s);
    m_message->hide();
    layout->addWidget(m_message);

    // Two models come from one column builder. The lot model's subclass renders the settings
    // glyph; the whole model has no glyph to render.
    m_lotModel = new LotListModel(lotColumns(m_language, false), this);
    m_wholeModel = new ListModel(lotColumns(m_language, true), false, this);
    m_lotTable = new ListTable(m_lotModel);
    m_lotTable->setObjectName(u"lots"_s);
    m_wholeTable = new ListTable(m_wholeModel);
    m_wholeTable->setObjectName(u"wholeStock"_s);
    // Alpha 56 of 255 keeps the hover a light wash of the theme colour.
    QColor hover = m_theme;
    hover.setAlpha(56);
    m_wholeTable->setMouseTracking(true);
    // Only a row not picked takes the hover's tint: a picked one keeps the highlight its ink
    // is meant for.
    m_wholeTable->setStyleSheet(
        u"QTableView::item:hover:!selected { background: rgba(%1,%2,%3,%4); }"_s.arg(hover.red())
            .arg(hover.green())
            .arg(hover.blue())
            .arg(hover.alpha()));
    // A tap on column 0 toggles the active lot, and a tap on column 12 opens the lot menu. A tap
    // on any other column fills the cards from that lot's sales.
    connect(m_lotTable, &ListTable::rowTapped, this, [this](int position, int column) {
        if (column == kSwitchColumn) {
            switchLot(position);
        } else if (column == kMenuColumn) {
            QMenu menu(this);
            const QAction* label = menu.addAction(icons::icon(u"qr_code_scanner"_s),
                                                  t(u"Imprimer Code bar"_s, u"طباعة الكود بار "_s));
            const QAction* edit = menu.addAction(icons::icon(u"edit"_s),
                                                 t(u"Modifier les paramètre"_s, u"تغير الخصائص"_s));
            const QAction* sales = menu.addAction(
                icons::icon(u"info"_s), t(u"information sur les ventes"_s, u"تعقب المبيعات"_s));
            const QAction* remove = menu.addAction(
                icons::icon(u"delete"_s), t(u"     Supprimer le produit"_s, u"حذف المنتوج"_s));
            // exec blocks until a choice is made. Dismissing the menu returns no action, which
            // matches none of the four, so nothing runs.
            const QAction* chosen = menu.exec(QCursor::pos());
            if (chosen == label)
                labelLot(position);
            else if (chosen == edit)
                editLot(position);
            else if (chosen == sales)
                showSales(position);
            else if (chosen == remove)
                deleteLot(position);
        } else {
            tapLot(m_lotModel->rows().at(position));
        }
    });
    // The whole-stock table has no switch or menu: a tap on any column fills the cards.
    connect(m_wholeTable, &ListTable::rowTapped, this,
            [this](int position, int) { tapLot(m_wholeModel->rows().at(position)); });

    m_area = new QStackedWidget;
    m_missing = makeServerMissingLabel(u"missing"_s);
    m_area->addWidget(m_lotTable);
    m_area->addWidget(m_wholeTable);
    m_area->addWidget(m_missing);
    // The area starts on the server-missing label; fetchWholeStock or a search replaces it once a
    // list arrives.
    m_area->setCurrentWidget(m_missing);
    layout->addWidget(m_area, 1);

    auto* cards = new QHBoxLayout;
    // The cards take the theme colour at alpha 40 as their fill.
    const QColor fill(m_theme.red(), m_theme.green(), m_theme.blue(), 40);
    // Each card is its three lines of figures, with no caption over them.
    // A lot's sales of eight figures make a line wider than a third of the page beside the
    // menu: the line breaks between its words rather than growing the window past the screen.
    for (FigureCard*& card : m_cards) {
        card = new FigureCard(QString(), QString(), QColor(), fill);
        card->setWordWrap(true);
    }
    for (FigureCard* card : m_cards)
        cards->addWidget(card, 1);
    layout->addLayout(cards);
    // Drawn once before any data, so the cards show their captions from the start.
    redrawFigures();

    // Four loads start at once. gedata fills test and gedaata fills testd, which the barcode
    // search reads. getdata fills testtt, which the date filter reads. fetchWholeStock reads the
    // same stock.php again for the whole-stock table.
    gedata();
    getdata();
    gedaata();
    fetchWholeStock();
}

const QList<ServerRow>& stock::lots() const
{
    return m_lotModel->rows();
}

const QList<ServerRow>& stock::wholeStock() const
{
    return m_wholeModel->rows();
}

// Loads vented.php into test. m_lotsLoading is cleared on every answer, failed or not, so a later
// search can ask again. A failure keeps the previous test and leaves m_lotsIn as it was.
void stock::gedata()
{
    // One reload at a time: a search started while one is on its way is served by it.
    if (m_lotsLoading)
        return;
    m_lotsLoading = true;
    LocalServer::read(u"vented.php"_s, this, [this](const ReadResult& answer) {
        m_lotsLoading = false;
        if (!answer.ok()) {
            qCWarning(lcStockScreen).noquote() << "vented.php not loaded:" << answer.error;
            return;
        }
        test = purchase::BarcodeIndex(answer.rows);
        m_lotsIn = true;
        if (listsLoaded())
            emit loadedLists();
    });
}

// Loads venteh.php into testd, the sale lines that showSales filters by lot id. It uses the same
// one-at-a-time guard and failure rule as gedata.
void stock::gedaata()
{
    if (m_linesLoading)
        return;
    m_linesLoading = true;
    LocalServer::read(u"venteh.php"_s, this, [this](const ReadResult& answer) {
        m_linesLoading = false;
        if (!answer.ok()) {
            qCWarning(lcStockScreen).noquote() << "venteh.php not loaded:" << answer.error;
            return;
        }
        testd = purchase::BarcodeIndex(answer.rows);
        m_linesIn = true;
        if (listsLoaded())
            emit loadedLists();
    });
}

// Loads stock.php into testtt for the date filter. It has no in-flight guard and is started only
// from the constructor here.
void stock::getdata()
{
    LocalServer::read(u"stock.php"_s, this, [this](const ReadResult& answer) {
        if (!answer.ok()) {
            qCWarning(lcStockScreen).noquote() << "stock.php not loaded:" << answer.error;
            return;
        }
        testtt = answer.rows;
        m_stockIn = true;
        if (listsLoaded())
            emit loadedLists();
    });
}

// Fills the whole-stock table. While a request is out, a further call only sets m_wholeAgain.
void stock::fetchWholeStock()
{
    // Asked when the list becomes empty, never at a paint; one request at a time.
    if (m_wholeLoading) {
        // The answer on its way may predate what emptied the list: ask once more after it.
        m_wholeAgain = true;
        return;
    }
    m_wholeLoading = true;
    LocalServer::read(u"stock.php"_s, this, [this](const ReadResult& answer) {
        m_wholeLoading = false;
        // A flagged answer is dropped, even a good one, and one fresh request goes out. Example: a
        // search empties the list while request A is on its way; A's answer is ignored, B is sent,
        // and B's rows are shown.
        if (m_wholeAgain) {
            m_wholeAgain = false;
            fetchWholeStock();
            return;
        }
        if (!answer.ok()) {
            qCWarning(lcStockScreen).noquote() << "stock.php not loaded:" << answer.error;
            // A failure shows the missing label only when no lots are listed; a shown search
            // result stays.
            if (m_lotModel->rows().isEmpty())
                m_area->setCurrentWidget(m_missing);
            return;
        }
        m_wholeModel->setRows(answer.rows);
        m_wholeIn = true;
        // The whole table takes the area only while the lot list is empty, so a search result that
        // arrived meanwhile is not covered.
        if (m_lotModel->rows().isEmpty()) {
            m_area->setCurrentWidget(m_wholeTable);
            emit wholeStockShown();
        }
    });
}

// A non-empty result always shows the lot table. An empty one moves away from the lot table only
// if it is the one shown: to the whole stock once loaded, else to the missing label. Either way,
// the whole stock is fetched again so it reflects changes such as a deletion.
void stock::showList(QList<ServerRow> rows)
{
    m_lotModel->setRows(std::move(rows));
    if (!m_lotModel->rows().isEmpty()) {
        m_area->setCurrentWidget(m_lotTable);
        return;
    }
    if (m_area->currentWidget() == m_lotTable)
        m_area->setCurrentWidget(m_wholeIn ? static_cast<QWidget*>(m_wholeTable) : m_missing);
    fetchWholeStock();
}

// An empty text hides the message line altogether.
void stock::say(const QString& text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void stock::searchBarcode(const QString& text)
{
    // An empty field only prompts: the listed lots and the figures stay as they are.
    if (text.isEmpty()) {
        say(t(u"Entez Code Bar Du Produit"_s, u"أدخل الرمز الشريطي للمنتج"_s));
        return;
    }
    pickBarcode(text);
}

void stock::pickBarcode(const QString& codebar)
{
    // The lists as they stand serve this search; the reloads serve the next one.
    const stockrules::Search found = stockrules::barcodeSearch(test, testd, codebar);
    gedata();
    gedaata();
    // produitreste keeps the matched sale lines that tapLot reads. m_counted keeps the found lots,
    // so a deletion can recompute the quantity sum without a new search.
    produitreste = found.lines;
    // The per-lot figures are cleared, so the cards do not show a lot from the previous search.
    m_figures = {};
    m_quantitySum = found.quantitySum;
    m_counted = found.lots;
    // A search with no error clears any earlier message.
    say(found.error.isEmpty() ? QString()
                              : t(u"Valeur illisible: "_s, u"قيمة غير مقروءة: "_s) + found.error);
    if (!found.error.isEmpty())
        qCWarning(lcStockScreen).noquote() << found.error;
    showList(found.lots);
    redrawFigures();
}

// Filters testtt by the chosen day, month or year. produitreste is cleared, so tapping a lot after
// a date filter reads no sale lines. m_valued keeps the found lots, so an edit or deletion can
// recompute the stock value.
void stock::filterByDate(const QDate& day, DateMode mode)
{
    const stockrules::DateFilter found = stockrules::dateFilter(testtt, day, mode);
    produitreste.clear();
    m_figures = {};
    m_stockValue = found.stockValue;
    m_valued = found.lots;
    // When the filter gives no period, the card keeps the previous period text.
    if (found.period)
        m_period = *found.period;
    say(found.error.isEmpty() ? QString()
                              : t(u"Valeur illisible: "_s, u"قيمة غير مقروءة: "_s) + found.error);
    showList(found.lots);
    redrawFigures();
}

void stock::tapLot(const ServerRow& lot)
{
    // The figures are cleared first, so a lot whose values do not read shows cleared figures, not
    // the previous lot's.
    m_figures = {};
    const Result<stockrules::LotFigures> figures = stockrules::lotFigures(produitreste, lot);
    if (!figures) {
        qCWarning(lcStockScreen).noquote() << figures.error();
        say(t(u"Valeur illisible: "_s, u"قيمة غير مقروءة: "_s) + figures.error());
    } else {
        m_figures = *figures;
        say({});
    }
    redrawFigures();
}

void stock::chooseSearch(int which)
{
    // Indexed by the switch number 0 to 2, in the same order as the switches. Clicking the
    // already-checked switch unchecks it, and the loop checks it again, so one switch always stays
    // on.
    static const char* const values[] = {values::searchByName, values::searchByPrice,
                                         values::searchByDate};
    PreferenceStore::instance().setText(QString::fromLatin1(keys::type_de_recherche),
                                        QString::fromLatin1(values[which]));
    for (int i = 0; i < 3; ++i)
        m_switches[i]->setChecked(i == which);
}

void stock::redrawFigures()
{
    // The first card shows quantities, the second the period and stock value, and the third money
    // totals. "DA" is appended only in French; in Arabic the suffix is empty or a space.
    m_cards[0]->setFigure(
        t(u"Quantité vendue:"_s, u"الكمية المباعة:"_s) + formatWhole(m_figures.sold) + u"\n"_s +
        t(u"Quantité qui Rest: "_s, u"الكمية المتبقية:"_s) + formatWhole(m_figures.remaining()) +
        u" \n"_s + t(u" Somme des Quantités : "_s, u"مجموع كمية :"_s) + formatWhole(m_quantitySum) +
        u" "_s);
    m_cards[1]->setFigure(t(u" Temp:"_s, u"الوقت:"_s) + m_period + u"\n"_s +
                          t(u"Total de Stock:"_s, u"مجوع المخزون:"_s) + formatMoney(m_stockValue) +
                          u"\n"_s + t(u"Nombre des produits: "_s, u"عددأنواع المنتجات:"_s) +
                          QString::number(m_lotModel->rows().size()) + u" "_s);
    m_cards[2]->setFigure(t(u"Total vendue:"_s, u"المبلغ الإجمالي:"_s) +
                          formatMoney(m_figures.soldTotal) + t(u"DA"_s, QString()) + u"\n"_s +
                          t(u"Bènèfices: "_s, u"الفائدة: "_s) + formatMoney(m_figures.profit) +
                          t(u"DA "_s, u" "_s) + u"\n"_s + t(u"M.Bènèfices: "_s, u"م.الفائدة: "_s) +
                          formatMoney(m_figures.averageProfit) + t(u"DA "_s, u" "_s));
}

QDialog* stock::openDateFilter()
{
    // The picker opens on today's date and is limited to 1998 through 2500. It is returned so a
    // caller can reach the open dialog.
    auto* picker = new DayPicker(this, Clock::today());
    picker->setObjectName(u"dayPicker"_s);
    picker->calendar()->setMinimumDate(QDate(1998, 1, 1));
    picker->calendar()->setMaximumDate(QDate(2500, 1, 1));
    // The picker is accepted before the mode dialog opens, so the two are never shown together.
    connect(picker, &DayPicker::chosen, this, [this, picker](const QDate& day) {
        picker->accept();
        modeDialog(day);
    });
    // Clearing the day and pressing cancel both close the picker without filtering.
    connect(picker, &DayPicker::cleared, picker, &QDialog::reject);
    connect(picker->cancel(), &QPushButton::clicked, picker, &QDialog::reject);
    openDialog(picker, {}, DialogOpening::Modeless); // a tap outside closes it
    return picker;
}

void stock::modeDialog(const QDate& day)
{
    static const QString modeTexts[] = {u"day"_s, u"month"_s, u"year"_s};
    // m_dateMode holds 1 to 3, as the radios below set it through DateMode(i + 1), so subtracting
    // 1 gives the index into modeTexts.
    const QString modeText = modeTexts[int(m_dateMode) - 1];
    auto* dialog = new QDialog(this);
    dialog->setLayoutDirection(m_language.direction());
    dialog->setObjectName(u"dateMode"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(t(u"Type de temp: "_s, u"نوع التوقيت"_s) + modeText + u" "_s);
    auto* layout = new QVBoxLayout(dialog);
    auto* radios = new QHBoxLayout;
    const QStringList labels{u"Avec jour"_s, u"Avec Mois"_s, u"Mois annee"_s};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(labels[i]);
        radio->setObjectName(u"mode%1"_s.arg(i + 1));
        radio->setChecked(int(m_dateMode) == i + 1);
        // A radio both stores the new mode and filters at once. "oui" filters with the stored
        // mode, and "Nom" closes without filtering.
        connect(radio, &QRadioButton::clicked, dialog, [this, dialog, day, i] {
            m_dateMode = DateMode(i + 1);
            filterByDate(day, m_dateMode);
            dialog->accept();
        });
        radios->addWidget(radio);
    }
    layout->addLayout(radios);
    auto* buttons = new QHBoxLayout;
    auto* oui = new QPushButton(u"oui"_s);
    oui->setObjectName(u"oui"_s);
    connect(oui, &QPushButton::clicked, dialog, [this, dialog, day] {
        filterByDate(day, m_dateMode);
        dialog->accept();
    });
    auto* nom = new QPushButton(u"Nom"_s);
    nom->setObjectName(u"nom"_s);
    connect(nom, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(oui);
    buttons->addWidget(nom);
    layout->addLayout(buttons);
    openDialog(dialog);
}

void stock::switchLot(int position)
{
    // A stale position is ignored rather than read out of range.
    const QList<ServerRow>& rows = m_lotModel->rows();
    if (position < 0 || position >= rows.size())
        return;
    const ServerRow pressed = rows.at(position);
    const QString codebar = pressed.value(u"codebar");
    // Every held lot of the barcode goes off, listed or not: a date filter lists only some.
    const QList<ServerRow> lots = stockrules::heldLots(test, rows, codebar);
    qsizetype at = 0;
    // at is the pressed lot's place among the held lots, matched by idd.
    while (at < lots.size() && lots.at(at).value(u"idd") != pressed.value(u"idd"))
        ++at;
    const stockrules::SwitchPlan plan = stockrules::switchPlan(lots, at);
    // When the plan names no lot to turn on, its error is shown and nothing is sent.
    if (plan.on.isEmpty()) {
        say(plan.error);
        return;
    }
    const QString idd = plan.on;
    // Rows are found again by idd when an answer comes: the list may have changed meanwhile.
    const auto rowOf = [this](const QString& lotId) -> int {
        const QList<ServerRow>& now = m_lotModel->rows();
        for (int i = 0; i < now.size(); ++i) {
            if (now.at(i).value(u"idd") == lotId)
                return i;
        }
        return -1;
    };
    // What the server stored shows in the listed row and is kept in the held lots.
    const auto setEtat = [this, codebar, rowOf](const QString& lotId, const QString& etat) {
        if (const int i = rowOf(lotId); i >= 0) {
            ServerRow row = m_lotModel->rows().at(i);
            row.insert(u"etat"_s, etat);
            m_lotModel->replaceRow(i, row);
        }
        // Updating test as well means the next heldLots for this barcode sees the new state, even
        // for lots the table does not list.
        test.change(codebar, u"idd", lotId,
                    [&etat](ServerRow& row) { row.insert(u"etat"_s, etat); });
    };
    QStringList offIdds;
    for (qsizetype i : plan.off)
        offIdds << lots.at(i).value(u"idd");
    const QString error = plan.error;
    // A fresh write key on each tap makes a repeated tap a new request. Off writes go out only
    // after the server has stored the lot as active.
    LocalServer::write(
        u"modeprod.php"_s, {{u"id"_s, idd}}, LocalServer::newWriteKey(), this,
        [this, idd, offIdds, error, setEtat](const WriteResult& done) {
            if (!done.ok) {
                qCWarning(lcStockScreen).noquote() << "modeprod.php failed:" << done.error;
                say(t(u"Le serveur local n'a pas activé le lot."_s, u"لم يتم تفعيل الحصة."_s));
                return;
            }
            setEtat(idd, u"treu"_s);
            if (!error.isEmpty())
                say(error);
            // One modetat3 write per lot to turn off. Each row shows "false" only once its own
            // write succeeds; a failed one is logged and keeps its old state on screen.
            for (const QString& other : offIdds) {
                LocalServer::write(u"modetat3.php"_s, {{u"id"_s, other}, {u"etat"_s, u"false"_s}},
                                   LocalServer::newWriteKey(), this,
                                   [other, setEtat](const WriteResult& off) {
                                       if (!off.ok) {
                                           qCWarning(lcStockScreen).noquote()
                                               << "modetat3.php failed:" << off.error;
                                           return;
                                       }
                                       setEtat(other, u"false"_s);
                                   });
            }
        });
}

void stock::deleteLot(int position)
{
    if (position < 0 || position >= m_lotModel->rows().size())
        return;
    // A copy, because the list may change before the question is answered.
    const ServerRow lot = m_lotModel->rows().at(position);
    QuestionSeam::ask(
        this,
        {QString(),
         t(u"vous avez supprimer"_s, u"هل تريد حذف هذا المنتوج"_s),
         {t(u"oui"_s, u"نعم"_s), t(u"Nom"_s, u"لا"_s)}},
        [this, lot](int answer) {
            // Answer 0 is "oui"; any other answer leaves the lot as it is.
            if (answer != 0)
                return;
            const QString idd = lot.value(u"idd");
            const QString codebar = lot.value(u"codebar");
            // The active lot hands over to the newest other lot of its barcode, listed or not.
            const QList<ServerRow> lots = stockrules::heldLots(test, m_lotModel->rows(), codebar);
            const std::optional<ServerRow> next = purchase::handover(lots, lot);
            shop::deleteLot(this, lots, lot, [this, idd, codebar, next](bool deleted) {
                if (!deleted) {
                    say(t(u"Le serveur local n'a pas supprimé le lot."_s, u"لم يتم حذف الحصة."_s));
                    return;
                }
                say({});
                // The deleted lot leaves the held index, and the handed-over lot is marked active
                // there, matching the server.
                test.remove(codebar, u"idd", idd);
                if (next)
                    test.change(codebar, u"idd", next->value(u"idd"),
                                [](ServerRow& row) { row.insert(u"etat"_s, u"treu"_s); });
                QList<ServerRow> rows = m_lotModel->rows();
                // The loop walks backwards so removeAt does not shift rows that are still to be
                // checked.
                for (qsizetype i = rows.size() - 1; i >= 0; --i) {
                    if (rows.at(i).value(u"idd") == idd)
                        rows.removeAt(i);
                    else if (next && rows.at(i).value(u"idd") == next->value(u"idd"))
                        rows[i].insert(u"etat"_s, u"treu"_s);
                }
                const auto gone = [&idd](const ServerRow& row) { return row.value(u"idd") == idd; };
                // The lot leaves both the search and the date-filter sets, and both sums are
                // recomputed from what remains.
                m_counted.removeIf(gone);
                m_valued.removeIf(gone);
                m_quantitySum = stockrules::quantitySum(m_counted);
                m_stockValue = stockrules::purchaseValue(m_valued);
                // If this was the last listed lot, showList switches the area away from the lot
                // table and refetches the whole stock.
                showList(rows);
                redrawFigures();
            });
        });
}

QDialog* stock::showSales(int position)
{
    if (position < 0 || position >= m_lotModel->rows().size())
        return nullptr;
    const ServerRow lot = m_lotModel->rows().at(position);
    QList<ServerRow> produit_vendu;
    // Sale lines belong to a lot by its id, not its idd; they come from testd as last loaded.
    const QString id = lot.value(u"id");
    for (const ServerRow& line : testd.rows()) {
        if (line.value(u"id") == id)
            produit_vendu.append(line);
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(u"sales"_s);
    // A window of its own: it reads in the screen's direction only when told.
    dialog->setLayoutDirection(m_language.direction());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(m_language.isFrench() ? u"les ventes de "_s + lot.value(u"nomproduit")
                                                 : lot.value(u"nomproduit"));
    auto* layout = new QVBoxLayout(dialog);
    const auto whole = [](const ServerRow& row, const QString& key) {
        return parseWhole(row.value(key));
    };
    const auto text = [](const QString& key) {
        return [key](const ServerRow& row, int) -> QString { return row.value(key); };
    };
    const auto price = [](const QString& key) {
        return [key](const ServerRow& row, int) -> QString { return money(row, key); };
    };
    // The product is read first; prices, the date and the seller read whole; the credit,
    // payment, return and quantity columns hold a short figure and are no wider than it.
    QList<ListColumn> columns{
        {t(u"Produit:"_s, u"منتج"_s), text(u"nomproduit"_s), 2, {}, false, false, false, true},
        {t(u"Prix:"_s, u"السعر"_s), price(u"prixt"_s)},
        {t(u"Prix T:"_s, u"السعر.ك"_s),
         [whole](const ServerRow& row, int) -> QString {
             // Example: prixt 150 and qt 4 show 600. If either value does not read, or
             // multiplyWhole fails, the cell shows the raw texts as "150 × x".
             const Result<qint64> prixt = whole(row, u"prixt"_s);
             const Result<qint64> qt = whole(row, u"qt"_s);
             const Result<qint64> total =
                 prixt && qt ? multiplyWhole(*prixt, *qt) : Result<qint64>(Failure{});
             return total ? formatWhole(*total) : row.value(u"prixt") + u" × "_s + row.value(u"qt");
         }},
        {t(u"Prix G:"_s, u"س. بالجملة"_s), price(u"prixg"_s)},
        {t(u"Bènèf"_s, u":الربح"_s), price(u"prixbene"_s)},
        {t(u"M.Prix G:"_s, u"م.السعر.ج"_s), price(u"prixg2"_s)},
        {t(u"M.Bènèf"_s, u":م.الربح"_s), text(u"prixbene2"_s)},
        {t(u"D/V:"_s, u"الوقت"_s), text(u"timeid"_s)},
        {t(u"crédit:"_s, u"الديون"_s),
         [](const ServerRow& row, int) -> QString { return u"    "_s + row.value(u"cridi"); }, 1,
         [whole](const ServerRow& row) {
             // The credit cell is green when the credit is under 1 or any payment was made, and
             // orange otherwise. Example: cridi 500 with verssement 0 is orange. A value that does
             // not read gives the default colour.
             const Result<qint64> cridi = whole(row, u"cridi"_s);
             const Result<qint64> vers = whole(row, u"verssement"_s);
             if (!cridi || !vers)
                 return QColor();
             return *cridi < 1 || *vers != 0 ? QColor(kOn) : QColor(0xff, 0x57, 0x22);
         }},
        {t(u"Ver:"_s, u"أقساط"_s),
         [](const ServerRow& row, int) -> QString { return u"   "_s + row.value(u"verssement"); },
         1,
         [whole](const ServerRow& row) {
             // The payment cell is green when the payment is under 1 or credit remains, and amber
             // otherwise. Example: verssement 200 with cridi 0 is amber.
             const Result<qint64> cridi = whole(row, u"cridi"_s);
             const Result<qint64> vers = whole(row, u"verssement"_s);
             if (!cridi || !vers)
                 return QColor();
             return *vers < 1 || *cridi != 0 ? QColor(kOn) : QColor(0xff, 0xc1, 0x07);
         }},
        {t(u"Retour:"_s, u"إرجاع"_s), text(u"retour"_s), 1,
         [whole](const ServerRow& row) {
             // Any return of 1 or more is red, and no return is green.
             const Result<qint64> retour = whole(row, u"retour"_s);
             if (!retour)
                 return QColor();
             return *retour >= 1 ? QColor(kOff) : QColor(kOn);
         }},
        {t(u"QT:"_s, u"الكمية"_s), text(u"qt"_s)},
        {t(u"User:"_s, u"المستخدم"_s), text(u"user"_s)},
    };
    // Indexes 8 to 11 are crédit, Ver, Retour and QT, sized to their short figures. Every other
    // column from 1 on reads whole, and column 0 keeps its own flags. These indexes must follow
    // any change to the column list.
    for (qsizetype i = 1; i < columns.size(); ++i) {
        const bool shortFigure = i >= 8 && i <= 11;
        columns[i].narrow = shortFigure;
        columns[i].whole = !shortFigure;
    }
    // With no sale lines, only a label and the back button show; no table is built.
    if (produit_vendu.isEmpty()) {
        auto* empty = new QLabel(u"list Est vide"_s);
        empty->setObjectName(u"empty"_s);
        layout->addWidget(empty);
    } else {
        auto* model = new ListModel(columns, false, dialog);
        model->setRows(produit_vendu);
        auto* table = new ListTable(model);
        table->setObjectName(u"saleLines"_s);
        layout->addWidget(table, 1);
    }
    auto* back = new QPushButton(t(u"Retour"_s, u"خروج"_s));
    back->setObjectName(u"retour"_s);
    connect(back, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(back, 0, Qt::AlignRight);
    // Most of the window's height: a product sold often has tens of lines to read.
    openDialog(dialog, ScreenShare{0.83, 0.8});
    return dialog;
}

QDialog* stock::editLot(int position)
{
    if (position < 0 || position >= m_lotModel->rows().size())
        return nullptr;
    const ServerRow lot = m_lotModel->rows().at(position);
    auto* dialog = new QDialog(this);
    dialog->setLayoutDirection(m_language.direction());
    dialog->setObjectName(u"editLot"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(t(u"modifier produit"_s, u"تغير الخصائص"_s));
    auto* layout = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    struct Entry {
        const char* key;
        QString label;
    };
    // The fields keep this order because the modify handler reads them by index. LotEdit takes
    // fields[5] (prixt2) before fields[4] (qtac).
    const QList<Entry> entries{
        {"nomproduit", t(u"le nom de produit"_s, u"إسم المنتج"_s)},
        {"prixg", t(u"le prix sans benefice"_s, u"السعر بدون الربح"_s)},
        {"prixt", t(u"le prix avec benefice"_s, u"السعر مع الربح"_s)},
        {"stock", t(u"Stock"_s, u"المخزون"_s)},
        {"qtac", t(u"total"_s, u" المخزون الكلي"_s)},
        {"prixt2", t(u"prix réduction"_s, u"سعر الخصم"_s)},
    };
    QList<QLineEdit*> fields;
    for (const Entry& entry : entries) {
        const QString key = QString::fromLatin1(entry.key);
        auto* field = new QLineEdit(lot.value(key));
        field->setObjectName(key);
        field->setPlaceholderText(key == u"qtac" && m_language.isFrench() ? u"Stock total"_s
                                                                          : entry.label);
        form->addRow(entry.label, field);
        fields << field;
    }
    layout->addLayout(form);
    // A long product name reads whole in its field, as far as the screen allows.
    {
        QLineEdit* name = fields.first();
        const QScreen* shown = screen();
        // The cap is 60% of the screen's available width, or 768 without a screen. Example: on a
        // 1920-pixel screen the cap is 1152, and a name 300 pixels wide gets a 324-pixel field.
        const int most = qRound((shown ? shown->availableGeometry().width() : 1280) * 0.6);
        name->setMinimumWidth(
            std::min(most, name->fontMetrics().horizontalAdvance(name->text()) + 24));
        // The cursor goes to the start so a name longer than the field shows its beginning.
        name->setCursorPosition(0);
    }
    auto* error = new QLabel;
    error->setObjectName(u"error"_s);
    error->setStyleSheet(u"color: #c62828;"_s);
    layout->addWidget(error);
    auto* buttons = new QHBoxLayout;
    auto* modify = new QPushButton(t(u" modifier "_s, u" تغيير "_s));
    modify->setObjectName(u"modifier"_s);
    auto* cancel = new QPushButton(t(u"annuler"_s, u"إلغاء"_s));
    cancel->setObjectName(u"annuler"_s);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(modify);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    const QString codebar = lot.value(u"codebar");
    const QString id = lot.value(u"id");
    connect(modify, &QPushButton::clicked, dialog, [this, dialog, fields, codebar, id, error] {
        const stockrules::LotEdit edit{codebar,           id,
                                       fields[0]->text(), fields[1]->text(),
                                       fields[2]->text(), fields[3]->text(),
                                       fields[5]->text(), fields[4]->text()};
        // Nothing is touched or sent before the texts are checked.
        const Result<bool> checked = stockrules::checkLotEdit(edit, m_language);
        if (!checked) {
            error->setText(checked.error());
            return;
        }
        error->clear();
        // The lot is found again by id and codebar, since the list may have changed while the
        // dialog was open. When several rows match, the last one is used.
        int listedAt = -1;
        for (int i = 0; i < m_lotModel->rows().size(); ++i) {
            if (m_lotModel->rows().at(i).value(u"id") == id &&
                m_lotModel->rows().at(i).value(u"codebar") == codebar)
                listedAt = i;
        }
        // If another search removed the lot from the list, the edit stops with a message and
        // nothing is sent.
        if (listedAt < 0) {
            error->setText(t(u"Le lot n'est plus listé."_s, u"الحصة لم تعد في القائمة."_s));
            return;
        }
        saveEdit(dialog, listedAt, edit);
    });
    openDialog(dialog);
    return dialog;
}

// Computes the lot's average with the new texts, posts the edit, mirrors the stored values into
// the table, the held index and the date-filter set, and then asks whether the matching sales
// should change too.
void stock::saveEdit(QDialog* dialog, int position, const stockrules::LotEdit& edit)
{
    // The average reads the edited lot with its new prices, over the barcode's lots up to it,
    // listed or not.
    QList<ServerRow> lots = stockrules::heldLots(test, m_lotModel->rows(), edit.codebar);
    const ServerRow& listed = m_lotModel->rows().at(position);
    qsizetype k = 0;
    while (k < lots.size() && lots.at(k).value(u"idd") != listed.value(u"idd"))
        ++k;
    // A listed lot missing from the held lots is appended, so k always names a valid entry.
    if (k == lots.size())
        lots.append(listed);
    // The lot takes the edited texts before calcule_m runs, so the average reads its new prices.
    // The mean passed here is 0, since the average is not yet known.
    lots[k] = stockrules::editedRow(lots.at(k), edit, 0);
    const Result<stockrules::Average> average = stockrules::calcule_m(lots, k, edit.codebar);
    auto* error = dialog->findChild<QLabel*>(u"error"_s);
    // An unreadable value stops the edit before anything is posted.
    if (!average) {
        qCWarning(lcStockScreen).noquote() << average.error();
        error->setText(t(u"Valeur illisible: "_s, u"قيمة غير مقروءة: "_s) + average.error());
        return;
    }
    const double mean = average->value();
    const FormFields lotForm = stockrules::modproduitForm(edit, mean);
    // retryKey makes a resend of unchanged fields reuse its key, while changed fields get a new
    // one.
    LocalServer::write(
        u"modproduit.php"_s, lotForm, retryKey(dialog, "lot", lotForm), dialog,
        [this, dialog, edit, mean, error](const WriteResult& done) {
            if (!done.ok) {
                qCWarning(lcStockScreen).noquote() << "modproduit.php failed:" << done.error;
                error->setText(t(u"Le serveur local n'a pas enregistré la modification."_s,
                                 u"لم يتم حفظ التعديل."_s));
                return;
            }
            // Only what the server stored is shown, and kept for the next average.
            for (int i = 0; i < m_lotModel->rows().size(); ++i) {
                const ServerRow& row = m_lotModel->rows().at(i);
                if (row.value(u"id") == edit.id && row.value(u"codebar") == edit.codebar)
                    m_lotModel->replaceRow(i, stockrules::editedRow(row, edit, mean));
            }
            test.change(edit.codebar, u"id", edit.id, [&edit, mean](ServerRow& row) {
                row = stockrules::editedRow(row, edit, mean);
            });
            // A new purchase price changes the value of the lots the date filter found.
            for (ServerRow& row : m_valued) {
                if (row.value(u"id") == edit.id && row.value(u"codebar") == edit.codebar)
                    row = stockrules::editedRow(row, edit, mean);
            }
            // The stock value is recomputed from the updated date-filter set, and the cards are
            // redrawn.
            m_stockValue = stockrules::purchaseValue(m_valued);
            redrawFigures();
            // Either answer closes the question only: the edit dialog stays, emptied but for
            // its quantity, until its own "annuler".
            const auto reset = [dialog] {
                for (const char* key : {"nomproduit", "prixg", "prixt", "stock", "prixt2"}) {
                    if (auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(key)))
                        field->clear();
                }
            };
            QuestionSeam::ask(
                dialog,
                {QString(),
                 t(u"Voulez-vous modifier les propriétés de vente"_s,
                   u"هل تريد تغيير خصائص المبيعات"_s),
                 {t(u" modifier "_s, u" تغيير "_s), t(u"annuler"_s, u"إلغاء"_s)}},
                [this, dialog, edit, mean, reset](int answer) {
                    // Any answer but the first keeps the sales unchanged and only empties the
                    // fields.
                    if (answer != 0) {
                        reset();
                        return;
                    }
                    const FormFields salesForm = stockrules::editVenteForm(edit, mean);
                    // The sales form carries the same mean as the lot form. Its own "sales" key
                    // lets a retry after a failure reuse it.
                    LocalServer::write(
                        u"edit_vente.php"_s, salesForm, retryKey(dialog, "sales", salesForm),
                        dialog, [this, dialog, reset](const WriteResult& sales) {
                            // On failure the fields stay filled, so sending again posts the same
                            // form with the same key.
                            if (!sales.ok) {
                                qCWarning(lcStockScreen).noquote()
                                    << "edit_vente.php failed:" << sales.error;
                                dialog->findChild<QLabel*>(u"error"_s)
                                    ->setText(t(u"Les ventes n'ont pas été modifiées."_s,
                                                u"لم يتم تعديل المبيعات."_s));
                                return;
                            }
                            reset();
                        });
                });
        });
}

// Prints a label from the listed lot's name, expiry date, barcode and price. The last flag tells
// whether the shop type is the cosmetics one. A stale position returns null and opens nothing.
QDialog* stock::labelLot(int position)
{
    if (position < 0 || position >= m_lotModel->rows().size())
        return nullptr;
    const ServerRow& lot = m_lotModel->rows().at(position);
    return showLotLabel(this, lot.value(u"nomproduit"), lot.value(u"exp"), lot.value(u"codebar"),
                        lot.value(u"prixt"),
                        m_typedeboutique == QLatin1String(values::shopCosmetics));
}

} // namespace shop
