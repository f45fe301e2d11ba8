// The screens at the size of the shop's screen (1366 x 768, and 1280 x 800 in a second run),
// in French and in Arabic, on a stand-in server with long figures and names: texts read whole,
// in the sizes and pictures the screens are meant to have.
#include "accounts/cridi.h"
#include "accounts/reparation2.h"
#include "accounts/riparatione.h"
#include "admin/userh.h"
#include "app/myapp.h"
#include "app/screens.h"
#include "counter/cartmodel.h"
#include "counter/carttable.h"
#include "counter/enter.h"
#include "counter/salebanner.h"
#include "menupage.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "sales/vente_details.h"
#include "screensettle.h"
#include "server_fixture.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/homeappbar.h"
#include "shell/myhomepage.h"
#include "shell/sidemenu.h"
#include "shell/todaypanel.h"
#include "shopfill.h"
#include "stock/add.h"
#include "stock/stock.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "widgets/counterprompt.h"
#include "widgets/dialogplacement.h"
#include "widgets/elidedlabel.h"
#include "widgets/figurecard.h"
#include "widgets/figurefont.h"
#include "widgets/fonts.h"
#include "widgets/icons.h"
#include "widgets/listtable.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTextLayout>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow{QDate(2026, 3, 15), QTime(10, 20, 30)};
const QString kLongName = u"iPhone 13 transparente renforcée antichoc"_s;
// Sixty characters, as a phone model or a purchased product is sometimes written.
const QString kSixty = u"Samsung Galaxy A54 5G 256 Go noir + coque silicone + verre 9H"_s;
// The phone the long-model repairs are found by.
const QString kRepairPhone = u"0660000060"_s;
// The phone of a repair of a long model with a long problem.
const QString kVioletPhone = u"0660000061"_s;
// A client of a long name, as the credit screen meets one, and the phone they are found by.
const QString kLongClient = u"Abdelkader Benmoussa Ould Sidi Mohammed El Hadj Benyoucef"_s;
const QString kLongClientPhone = u"0770000902"_s;
// A client of thirty letters owing seven-figure amounts on several rows, some paid up.
const QString kThirtyClient = u"Mohamed Amine Benali Bouzidane"_s;
const QString kThirtyClientPhone = u"0770000903"_s;
// A garment of a long name, sold in sizes M and XL at a clothing shop's counter.
const QString kGarment = u"Jean slim homme délavé bleu brut coupe droite stretch"_s;

// What of a table a person could not read whole: a heading wider than its section, a cell text
// wider than its column (in the first rows), columns pushed behind a sideways scroll. A list
// whose names may run long shows them as far as their column goes (`nameColumn`).
QStringList cutInTable(QTableView* table, int rows = 12, int nameColumn = -1)
{
    QStringList cut;
    QAbstractItemModel* model = table->model();
    QHeaderView* header = table->horizontalHeader();
    if (table->horizontalScrollBar()->isVisible())
        cut << u"the table scrolls sideways"_s;
    const int margin =
        2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    for (int c = 0; c < model->columnCount(); ++c) {
        if (table->isColumnHidden(c))
            continue;
        const QString heading = model->headerData(c, Qt::Horizontal).toString();
        if (!heading.trimmed().isEmpty() && header->sectionSizeHint(c) > header->sectionSize(c))
            cut << u"heading \"%1\" needs %2, has %3"_s.arg(heading)
                       .arg(header->sectionSizeHint(c))
                       .arg(header->sectionSize(c));
        for (int r = 0; r < std::min(rows, model->rowCount()); ++r) {
            const QModelIndex index = model->index(r, c);
            const QString text = index.data().toString();
            if (text.isEmpty() || table->indexWidget(index) || c == nameColumn)
                continue;
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>()
                                                                : table->font());
            const int need = metrics.horizontalAdvance(text) + margin;
            if (need > table->columnWidth(c))
                cut << u"cell \"%1\" needs %2, has %3"_s.arg(text).arg(need).arg(
                    table->columnWidth(c));
        }
    }
    cut.removeDuplicates();
    return cut;
}

// What of a list breaks the rule every list follows, beside the side menu at the shop's screen
// sizes: the list never reaches past its box (no column behind its edge, no sideways scroll);
// every heading whole over its values; a figure or a date column as wide as its widest value;
// the column a seller reads first keeps room for a usual name (20 characters) or its whole
// text when shorter, and is cut only when no other column has room beyond its own need.
QStringList listRuleBroken(QTableView* table)
{
    QStringList wrong;
    auto* model = qobject_cast<ListModel*>(table->model());
    if (!model)
        return {u"%1 is not a list of the program's lists"_s.arg(table->objectName())};
    QStringList beyond; // what of the list lies past its box
    QHeaderView* header = table->horizontalHeader();
    const int margin =
        2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    // A usual name, measured in the column's own letters (the first 20 of each text): the
    // font's average letter is narrower than a real name's, and names were cut at 17 letters.
    const auto usualIn = [&](int c) {
        int most = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>()
                                                                : table->font());
            most = std::max(
                most,
                metrics.horizontalAdvance(index.data().toString().left(kUsualNameLength)) + margin);
        }
        return most;
    };
    const auto widest = [&](int c) {
        int most = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>()
                                                                : table->font());
            most = std::max(most, metrics.horizontalAdvance(index.data().toString()) + margin);
        }
        return most;
    };
    QStringList leadsCut, spare;
    for (int c = model->firstColumn(); c < model->columnCount(); ++c) {
        if (table->isColumnHidden(c))
            continue;
        const ListColumn& column = model->columns().at(c - model->firstColumn());
        const QString name =
            column.title.trimmed().isEmpty() ? u"column %1"_s.arg(c) : column.title;
        const int width = header->sectionSize(c);
        const int right = header->sectionPosition(c) + width;
        if (right > table->viewport()->width())
            beyond << u"\"%1\" ends at %2 in a list %3 wide"_s.arg(name).arg(right).arg(
                table->viewport()->width());
        const int heading = column.title.trimmed().isEmpty() ? 0 : header->sectionSizeHint(c);
        if (heading > width)
            wrong << u"heading \"%1\" needs %2, has %3"_s.arg(name).arg(heading).arg(width);
        const int most = widest(c);
        if (column.whole && most > width)
            wrong << u"\"%1\" needs %2 for its widest value, has %3"_s.arg(name).arg(most).arg(
                width);
        if (column.lead) {
            const int usual = usualIn(c);
            // What the list keeps for it: the usual text and the cell's own padding.
            const int kept = usual + 6 + 10;
            if (width < std::min(most, usual))
                wrong << u"\"%1\" read first has %2, its usual text needs %3"_s.arg(name)
                             .arg(width)
                             .arg(std::min(most, usual));
            if (width < most)
                leadsCut << name;
            // What a seller reads of each text, as the cell paints it: a text cut short shows
            // its usual length from its start up to the ellipsis (a seller reads a name's
            // start; letters of its end after the ellipsis do not make up for it).
            auto* list = qobject_cast<ListTable*>(table);
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex index = model->index(r, c);
                const QString text = index.data().toString();
                const QVariant font = index.data(Qt::FontRole);
                const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>()
                                                                    : table->font());
                const QString shown =
                    list ? list->shownText(index)
                         : metrics.elidedText(text, table->textElideMode(), width - margin);
                const qsizetype cut = shown.indexOf(QChar(0x2026));
                const qsizetype letters = cut < 0 ? shown.size() : cut;
                if (letters < std::min<qsizetype>(text.size(), kUsualNameLength)) {
                    wrong << u"\"%1\" read first shows %2 letters of \"%3\""_s.arg(name)
                                 .arg(letters)
                                 .arg(text);
                    break;
                }
            }
            if (width > std::max(std::min(most, kept), heading + 10))
                spare << u"\"%1\" read first has %2 px, beyond its usual text"_s.arg(name).arg(
                    width);
        } else if (!column.title.trimmed().isEmpty()) {
            // The list's own cell padding beside the text is not room to spare.
            const int own =
                std::max(heading, column.whole || column.roomy || column.narrow ? most : 0);
            if (width - own > 10)
                spare << u"\"%1\" keeps %2 px beyond its need"_s.arg(name).arg(width - own);
        }
    }
    QStringList lent; // what has room to give, the column read first left out
    for (const QString& line : std::as_const(spare))
        if (!line.contains(u"read first"_s))
            lent << line;
    if (!leadsCut.isEmpty() && !lent.isEmpty())
        wrong << u"%1 cut while %2"_s.arg(leadsCut.join(u", "_s), lent.join(u", "_s));
    // The list never reaches past its box, seven-figure amounts in thirteen columns beside the
    // menu on a 1280 screen included, headings of a size of their own (the sales list's) too.
    if (table->horizontalScrollBar()->isVisible() || !beyond.isEmpty())
        wrong << u"the list scrolls sideways (text at %1 px, headings at %2 px)"_s
                     .arg(QFontInfo(table->font()).pixelSize())
                     .arg(QFontInfo(header->font()).pixelSize())
              << beyond << spare;
    // Headings apart: each heading's ink, as painted, keeps a few pixels from its section's
    // edges, so that it never runs into its neighbour's.
    const QImage image = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int c = model->firstColumn(); c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        if (table->isColumnHidden(c) || title.trimmed().isEmpty())
            continue;
        const int left = header->sectionViewportPosition(c);
        const int right = left + header->sectionSize(c) - 1;
        if (left < 0 || right >= image.width())
            continue; // out of sight: said above
        const QColor ground = image.pixelColor(left + header->sectionSize(c) / 2, 1);
        int first = -1, last = -1;
        // The section's edge itself may carry the frame's or a separator's line.
        for (int x = left + 1; x < right; ++x)
            for (int y = 2; y < image.height() - 2; ++y)
                if (contrastRatio(image.pixelColor(x, y), ground) > 2.0) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        if (first >= 0 && (first - left < 3 || right - last < 3))
            wrong << u"heading \"%1\" is painted from %2 to %3 in its section %4..%5"_s.arg(title)
                         .arg(first)
                         .arg(last)
                         .arg(left)
                         .arg(right);
    }
    return wrong;
}

// Whether a label shows less than its text: a line wider than the label, or wrapped lines
// taller than it.
QString cutLabel(const QLabel* label)
{
    const QRect inside = label->contentsRect();
    if (label->wordWrap()) {
        const int tall = label->heightForWidth(label->width());
        return tall > label->height() ? u"\"%1\" needs %2 high, has %3"_s.arg(label->text())
                                            .arg(tall)
                                            .arg(label->height())
                                      : QString();
    }
    const QFontMetrics metrics(label->font());
    for (const QString& line : label->text().split(u'\n')) {
        const int wide = metrics.horizontalAdvance(line);
        if (wide > inside.width())
            return u"\"%1\" needs %2, has %3"_s.arg(line).arg(wide).arg(inside.width());
    }
    return {};
}

// The first line of a word-wrapped label wider than the label's room, as the label lays it out
// (a word longer than the room runs past the label's edge, and is cut there); empty when every
// line fits.
QString lineWiderThanLabel(const QLabel* label)
{
    if (!label->wordWrap())
        return cutLabel(label);
    const int room = label->contentsRect().width() - 2 * label->margin();
    QTextLayout layout(label->text(), label->font());
    QTextOption option(label->alignment());
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(label->layoutDirection());
    layout.setTextOption(option);
    QString wide;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        if (wide.isEmpty() && qCeil(line.naturalTextWidth()) > room)
            wide = u"\"%1\" needs %2, has %3"_s
                       .arg(label->text().mid(line.textStart(), line.textLength()))
                       .arg(qCeil(line.naturalTextWidth()))
                       .arg(room);
    }
    layout.endLayout();
    return wide;
}

// The first column of `image`, from the left, that holds in rows [top, bottom) a pixel far
// from the ground's.
int leftmostInk(const QImage& image, int top, int bottom, const QColor& ground)
{
    for (int x = 0; x < image.width(); ++x) {
        for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
            if (std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) > 90)
                return x;
        }
    }
    return -1;
}

// The shape an icon draws, whatever its colour.
QImage shapeOf(const QIcon& icon)
{
    QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage shape(image.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            shape.setPixel(x, y, qAlpha(image.pixel(x, y)) > 128 ? 0xFFFFFF : 0);
    return shape;
}

} // namespace

class TestTextsWhole : public QObject
{
    Q_OBJECT
    ServerFixture m_server;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<MyApp> m_app;

    QSize screenSize() const { return QGuiApplication::primaryScreen()->size(); }

    void useLanguage(bool french)
    {
        PreferenceStore::instance().setText(
            QLatin1String(keys::langage), QLatin1String(french ? values::francer : values::arabe));
    }

    // The screens in that language, by day or by night; by day again once the guard it gives
    // goes.
    [[nodiscard]] auto dress(bool french, bool night)
    {
        useLanguage(french);
        applyTheme(night);
        return qScopeGuard([] { applyTheme(false); });
    }

    // A screen as the navigator opens it, in the whole window, its loads answered.
    // The credit page opened from the home's menu, a client picked from its search as a seller
    // does and the client's `rows` credit rows drawn; nullptr when a step does not come.
    cridi* creditPageWithClient(MyHomePage* home, const QString& phone, qsizetype rows)
    {
        cridi* screen = testing::pageFromMenu<cridi>(home, 4);
        if (!screen)
            return nullptr;
        settle();
        if (!testing::pickSuggestion(screen->searchField(), phone, 0) ||
            !QTest::qWaitFor([&] { return screen->clientRows().size() == rows; }, 5000))
            return nullptr;
        settle();
        return screen;
    }

    QWidget* open(const QString& name, const QVariantMap& args = {})
    {
        QWidget* page = m_app->navigator().create(name, args);
        if (!page)
            return nullptr;
        m_app->navigator().replace(page);
        settle();
        return page;
    }

    enter* counter()
    {
        return static_cast<enter*>(
            open(u"enter"_s, {{u"nomboutique"_s, u"Amel Phone متجر الأمل"_s}}));
    }

    // The shop is a clothing shop while one of these stands, a phone shop again after.
    struct ClothingShop {
        ClothingShop() { kind(values::shopClothing); }
        ~ClothingShop() { kind(values::shopPhone); }
        static void kind(const char* shop)
        {
            PreferenceStore::instance().setText(QLatin1String(keys::typedeboutique),
                                                QLatin1String(shop));
        }
    };

    // The first counter as the seller has it: the home's first page, beside the menu; none
    // when it does not show.
    enter* clothingCounterBesideTheMenu()
    {
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        if (!home)
            return nullptr;
        auto* screen = testing::pageFromMenu<enter>(home, 0);
        if (!screen)
            return nullptr;
        settle();
        return screen;
    }

    // The rows of a case run once in French and once in Arabic.
    static void bothLanguages()
    {
        QTest::addColumn<bool>("french");
        QTest::newRow("French") << true;
        QTest::newRow("Arabic") << false;
    }

    static void bothLanguagesDayAndNight()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("night");
        for (const bool french : {true, false})
            for (const bool night : {false, true})
                QTest::newRow(qPrintable(u"%1, %2"_s.arg(french ? u"French"_s : u"Arabic"_s,
                                                         night ? u"night"_s : u"day"_s)))
                    << french << night;
    }

private slots:
    void initTestCase()
    {
        usePreferencesInTempDir();
        registerFonts();
        QVERIFY(m_server.prepareBackend().isEmpty());
        m_server.start();
        bench::fillShop(m_server.db(), 6, 2, 60);
        bench::datePeriods(m_server.db(), kNow.date(), 30, 15, 4, 2);
        // A lot and this month's sales with long figures, dates and names, as a phone shop has.
        QSqlQuery query(m_server.db().connection());
        QVERIFY(query.exec(
            u"INSERT INTO `stock_lots` (`id`, `codebar`, `nomproduit`, `prixg`, `prixt`, `prixt2`, "
            "`priixbini`, `prixg2`, `prixbini2`, `qtac`, `stock`, `exp`, `time`, `mois`, `anne`, "
            "`nomfornuseur`, `numfornuseur`, `etat`) VALUES ('900', '6130000000900', '%1', "
            "'1200000', '2300000', '2250000', '1100000', '1200000.5', '1099999.5', '1234', "
            "'12345', '2026-12-15', '2026-12-15', '2026-12', '2026', 'Fournisseur Atlas Oran', "
            "'0661000000', 'treu')"_s.arg(kLongName)));
        for (int i = 0; i < 3; ++i)
            QVERIFY(query.exec(
                u"INSERT INTO `sale_lines` (`id`, `nomproduit`, `prixg`, `prixt`, `prixbene`, "
                "`prixbene2`, `prixg2`, `codebar`, `time`, `unm`, `user`, `taille`, `numbon`, "
                "`verssement`, `cridi`, `retour`, `qt`, `nom`, `telephone`, `timeid`, `date`, "
                "`mois`, `yearr`, `etat`) VALUES ('900', '%1', '1200000', '2300000', '1100000', "
                "'1099999.5', '1200000.5', '6130000000900', 'Sun, Mar 15, 2026', '%2', "
                "'Amine Saidi', 'null', '4999999', '0', '0', '0', '%3', 'client', '0550000000', "
                "'2026-03-15 10:20:30', '2026-03-15', '2026-03', '2026', 'treu')"_s.arg(kLongName)
                    .arg(9000000 + i)
                    .arg(i == 0 ? 1 : 1)));
        // The day's lines as a shop's history shows them: names of 30 to 40 letters, more
        // lines than the list's box holds (its scroll bar takes room from the columns).
        const QStringList dayNames{
            u"Televiseur Samsung 55 pouces 4K Ultra HD"_s, u"Chargeur rapide Samsung 25W Noir"_s,
            u"Ecouteurs Bluetooth Pro Blanc"_s, u"Creme hydratante visage 50ml bio"_s};
        for (int i = 0; i < 12; ++i)
            QVERIFY(query.exec(
                u"INSERT INTO `sale_lines` (`id`, `nomproduit`, `prixg`, `prixt`, `prixbene`, "
                "`prixbene2`, `prixg2`, `codebar`, `time`, `unm`, `user`, `taille`, `numbon`, "
                "`verssement`, `cridi`, `retour`, `qt`, `nom`, `telephone`, `timeid`, `date`, "
                "`mois`, `yearr`, `etat`) VALUES ('%1', '%2', '950000', '1250000', '300000', "
                "'300000.0', '950000.0', '61300000009%1', 'Sun, Mar 15, 2026', '%3', "
                "'Admin', 'null', '4999999', '0', '0', '0', '1', 'client', '0550000000', "
                "'2026-03-15 05:13:36', '2026-03-15', '2026-03', '2026', 'treu')"_s.arg(910 + i)
                    .arg(dayNames.at(i % dayNames.size()))
                    .arg(9100000 + i)));
        m_server.write(u"rip.php"_s, {{u"nom"_s, u"Karim"_s},
                                      {u"nomproduit"_s, u"Galaxy A12"_s},
                                      {u"prixg"_s, u"1500"_s},
                                      {u"prixt"_s, u"3000"_s},
                                      {u"priixbini"_s, u"1500"_s},
                                      {u"numbon"_s, u"611226"_s},
                                      {u"date_retour"_s, u"2026-03-20"_s},
                                      {u"telephone"_s, u"0550123456"_s},
                                      {u"problem"_s, u"شاشة"_s},
                                      {u"total"_s, u"3000"_s}});
        // Today's purchase, with amounts of seven figures and a sixty-character name (not the
        // active lot, so that the catalogue and the dashboard keep their own figures).
        QVERIFY(query.exec(
            u"INSERT INTO `stock_lots` (`id`, `codebar`, `nomproduit`, `prixg`, `prixt`, `prixt2`, "
            "`priixbini`, `prixg2`, `prixbini2`, `qtac`, `stock`, `exp`, `time`, `mois`, `anne`, "
            "`nomfornuseur`, `numfornuseur`, `etat`) VALUES ('901', '6130000000901', '%1', "
            "'8888888.5', '9999999.99', '9999999', '1111111.49', '7777777', '1111110.99', '3', "
            "'5000', '2027-01-31', '2026-03-15', '2026-03', '2026', 'Atlas', '0661000000', "
            "'false')"_s.arg(kSixty)));
        // Today's second purchase: seven figures in every amount and count, as the stock and
        // the purchase lists meet them at a wholesaler's.
        QVERIFY(query.exec(
            u"INSERT INTO `stock_lots` (`id`, `codebar`, `nomproduit`, `prixg`, `prixt`, `prixt2`, "
            "`priixbini`, `prixg2`, `prixbini2`, `qtac`, `stock`, `exp`, `time`, `mois`, `anne`, "
            "`nomfornuseur`, `numfornuseur`, `etat`) VALUES ('902', '6130000000902', '%1', "
            "'8888888.5', '9999999.99', '9999999', '1111111.49', '7777777', '1111110.99', '9', "
            "'9999999', '2027-01-31', '2026-03-15', '2026-03', '2026', 'Atlas', '0661000000', "
            "'false')"_s.arg(kLongName)));
        for (const QString& model : {kSixty, u"Câble USB-C tressé 2 m"_s})
            m_server.write(u"rip.php"_s, {{u"nom"_s, u"Samir"_s},
                                          {u"nomproduit"_s, model},
                                          {u"prixg"_s, u"1500"_s},
                                          {u"prixt"_s, u"9999999"_s},
                                          {u"priixbini"_s, u"1500"_s},
                                          {u"numbon"_s, u"611227"_s},
                                          {u"date_retour"_s, u"2026-03-20"_s},
                                          {u"telephone"_s, kRepairPhone},
                                          {u"problem"_s, u"Ecran cassé, ne charge plus"_s},
                                          {u"total"_s, u"9999999"_s}});
        m_server.write(u"rip.php"_s, {{u"nom"_s, u"Nadia"_s},
                                      {u"nomproduit"_s, u"Samsung Galaxy A52s 5G Awesome Violet"_s},
                                      {u"prixg"_s, u"4500"_s},
                                      {u"prixt"_s, u"12500"_s},
                                      {u"priixbini"_s, u"8000"_s},
                                      {u"numbon"_s, u"611228"_s},
                                      {u"date_retour"_s, u"2026-03-22"_s},
                                      {u"telephone"_s, kVioletPhone},
                                      {u"problem"_s, u"Ecran fissure, tactile bloque en bas"_s},
                                      {u"total"_s, u"12500"_s}});
        // Credits of a client with a name of usual length, on a long product.
        for (int i = 0; i < 2; ++i)
            QVERIFY(query.exec(
                u"INSERT INTO `credit_rows` (`nom`, `prenom`, `card`, `telephone`, `nomproduit`, "
                "`qt`, `prixt`, `cridii`, `prixg`, `prixbene`, `numbon`, `date`, `mois`, `year`, "
                "`datecridi`) VALUES ('Abdelkader Benmoussa', 'Karim', '5001', '0770000901', '%1', "
                "'1', '2300000', '100000', '1200000', '1100000', '%2', '2026-12-15', '2026-12', "
                "'2026', '2026-12-20')"_s.arg(kLongName)
                    .arg(900100 + i)));
        QVERIFY(query.exec(
            u"INSERT INTO `stock_lots` (`id`, `codebar`, `nomproduit`, `prixg`, `prixt`, `prixt2`, "
            "`priixbini`, `prixg2`, `prixbini2`, `qtac`, `stock`, `exp`, `time`, `mois`, `anne`, "
            "`nomfornuseur`, `numfornuseur`, `etat`) VALUES ('903', '6130000000903', '%1', "
            "'2500', '4500', '4500', '2500', '2500', '2500', '20', '20', '2027-01-31', "
            "'2026-03-15', '2026-03', '2026', 'Atlas', '0661000000', 'treu')"_s.arg(kGarment)));
        // A name whose cut leaves the size's single letter at the very end of the room.
        QVERIFY(query.exec(
            u"INSERT INTO `stock_lots` (`id`, `codebar`, `nomproduit`, `prixg`, `prixt`, `prixt2`, "
            "`priixbini`, `prixg2`, `prixbini2`, `qtac`, `stock`, `exp`, `time`, `mois`, `anne`, "
            "`nomfornuseur`, `numfornuseur`, `etat`) VALUES ('904', '6130000000904', "
            "'Creme hydratante visage peau seche 50ml bio', '900', '1450', '1450', '900', '900', "
            "'900', '30', '30', '2027-01-16', '2026-03-15', '2026-03', '2026', 'Atlas', "
            "'0661000000', 'treu')"_s));
        // A client of a long name, owing on long products (the credit screen's client list).
        for (int i = 0; i < 2; ++i)
            QVERIFY(query.exec(
                u"INSERT INTO `credit_rows` (`nom`, `prenom`, `card`, `telephone`, `nomproduit`, "
                "`qt`, `prixt`, `cridii`, `prixg`, `prixbene`, `numbon`, `date`, `mois`, `year`, "
                "`datecridi`) VALUES ('%1', 'Mohamed Amine', '5002', '%2', '%3', '1', '9999999', "
                "'1234567', '1200000', '1100000', '%4', '2026-12-15', '2026-12', '2026', "
                "'2026-12-20')"_s.arg(kLongClient, kLongClientPhone, i ? kLongName : kSixty)
                    .arg(900200 + i)));
        for (int i = 0; i < 5; ++i)
            QVERIFY(query.exec(
                u"INSERT INTO `credit_rows` (`nom`, `prenom`, `card`, `telephone`, `nomproduit`, "
                "`qt`, `prixt`, `cridii`, `prixg`, `prixbene`, `numbon`, `date`, `mois`, `year`, "
                "`datecridi`) VALUES ('%1', 'Yacine', '5003', '%2', '%3', '1', '1250000', '%4', "
                "'1000000', '250000', '%5', '2026-12-15', '2026-12', '2026', '2026-12-20')"_s
                    .arg(kThirtyClient, kThirtyClientPhone, i % 2 ? kLongName : kGarment)
                    .arg(i < 2 ? 1250000 : 250000 * i)
                    .arg(900300 + i)));
        pointServerAt(m_server.url(u"/"_s));
        Clock::setFixed(kNow);

        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::boutique), u"Amel Phone متجر الأمل"_s);
        store.setText(QLatin1String(keys::telephone), u"0550123456"_s);
        store.setText(QLatin1String(keys::motdepass), QLatin1String(values::yes));
        store.setText(QLatin1String(keys::user), u"Amine"_s);
        store.setText(QLatin1String(keys::typedeboutique), QLatin1String(values::shopPhone));
        applyTheme(false);

        m_window = std::make_unique<QMainWindow>();
        m_app = std::make_unique<MyApp>(m_window.get(), store);
        registerScreens(m_app->navigator());
        m_window->resize(screenSize());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        m_app->navigator().replace(new QWidget);
        settle();
        m_app.reset();
        m_window.reset();
        m_server.stop();
    }

    void cleanup()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->close();
        }
        settle();
    }

    void totalsBannerShowsEveryAmount_data()
    {
        QTest::addColumn<bool>("second");
        QTest::addColumn<bool>("french");
        QTest::newRow("first counter, French") << false << true;
        QTest::newRow("first counter, Arabic") << false << false;
        QTest::newRow("second counter, French") << true << true;
        QTest::newRow("second counter, Arabic") << true << false;
    }

    // The largest totals a counter sells, on both counters: every figure of the line shows.
    void totalsBannerShowsEveryAmount()
    {
        QFETCH(bool, second);
        QFETCH(bool, french);
        useLanguage(french);
        // The counter as the home screen shows it, beside its side menu.
        QWidget* home = open(u"MyHomePage"_s);
        QVERIFY(home);
        enter* first = home->findChild<enter*>();
        QVERIFY(first);
        QWidget* host = first;
        if (second) {
            auto* scan = first->findChild<QLineEdit*>(u"scan"_s);
            QVERIFY(scan);
            QTest::keyClick(scan, Qt::Key_F6);
            QDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = [] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(top);
                        d && d->isVisible() && d->findChild<QLabel*>(u"totals"_s))
                        return d;
                return static_cast<QDialog*>(nullptr);
            }()));
            settle();
            host = dialog;
        }
        auto* banner = host->findChild<QLabel*>(u"totals"_s);
        QVERIFY(banner && banner->isVisible());
        for (const double amount : {999.0, 24200.0, 9999999.99}) {
            banner->setText(
                sale::bannerText(amount, amount, french ? Language::french() : Language::arabic()));
            banner->repaint();
            const int wide = QFontMetrics(banner->font()).horizontalAdvance(banner->text());
            QVERIFY2(wide <= banner->contentsRect().width(),
                     qPrintable(u"\"%1\" needs %2, the banner has %3"_s.arg(banner->text())
                                    .arg(wide)
                                    .arg(banner->contentsRect().width())));
        }
    }

    void stockRowsShowWhole_data() { bothLanguages(); }

    // Prices of seven figures and dates, under their headings.
    void stockRowsShowWhole()
    {
        QFETCH(bool, french);
        useLanguage(french);
        QWidget* screen = open(u"stock"_s);
        QVERIFY(screen);
        auto* table = screen->findChild<QTableView*>(u"wholeStock"_s);
        QVERIFY(table);
        QTRY_VERIFY(table->isVisible() && table->model()->rowCount() > 0);
        QStringList cut = cutInTable(table, table->model()->rowCount(), 1);
        // The supplier is cut past its heading while the product reads longer than usual.
        cut.removeIf([](const QString& line) { return line.contains(u"Atlas"_s); });
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    void stockColumnsShowNameAndNumber_data() { bothLanguages(); }

    // The stock as the home's page beside its menu: the number ("1-ON") whole, every value
    // whole but the supplier's, and the product's column as wide as a usual name.
    void stockColumnsShowNameAndNumber()
    {
        QFETCH(bool, french);
        useLanguage(french);
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        home->sideMenu()->select(1);
        QTableView* table = nullptr;
        QTRY_VERIFY((table = home->findChild<QTableView*>(u"wholeStock"_s)) && table->isVisible() &&
                    table->model()->rowCount() > 0);
        settle();
        QStringList wrong = cutInTable(table, table->model()->rowCount(), 1);
        wrong.removeAll(u"the table scrolls sideways"_s);
        // The supplier may be cut past its heading; the product keeps a usual name whole.
        wrong.removeIf([](const QString& line) { return line.contains(u"Atlas"_s); });
        const int margin =
            2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        // A usual name, in the column's own letters (the first 20 of each product's name).
        int usual = 0;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            usual = std::max(
                usual, table->fontMetrics().horizontalAdvance(
                           table->model()->index(r, 1).data().toString().left(kUsualNameLength)) +
                           margin);
        if (table->columnWidth(1) < usual)
            wrong << u"the product's column is %1 px, a usual name needs %2"_s
                         .arg(table->columnWidth(1))
                         .arg(usual);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // The figure cards under the stock list keep the first letter of each of their lines.
    void stockFiguresKeepTheirFirstLetter()
    {
        useLanguage(false);
        QWidget* screen = open(u"stock"_s);
        auto* table = screen->findChild<QTableView*>(u"wholeStock"_s);
        QTRY_VERIFY(table && table->isVisible() && table->model()->rowCount() > 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 1)).center());
        settle();
        const QList<FigureCard*> cards = screen->findChildren<FigureCard*>();
        QVERIFY(cards.size() >= 3);
        for (FigureCard* card : cards) {
            auto* figure = card->findChild<QLabel*>(u"figure"_s);
            QVERIFY(figure && figure->isVisible());
            const QStringList lines = figure->text().split(u'\n');
            const QImage image = figure->grab().toImage();
            const QColor ground = image.pixelColor(0, 0);
            const int lineHeight = figure->fontMetrics().lineSpacing();
            const int top = (figure->height() - int(lines.size()) * lineHeight) / 2;
            // Each line where the same line alone would stand: a line pushed towards the
            // card's right edge has lost its first letter there.
            for (int i = 0; i < lines.size(); ++i) {
                if (lines.at(i).trimmed().isEmpty())
                    continue;
                QLabel alone(lines.at(i));
                alone.setFont(figure->font());
                alone.setLayoutDirection(figure->layoutDirection());
                alone.setAlignment(figure->alignment());
                alone.setFixedSize(figure->width(), lineHeight * 2);
                alone.setPalette(figure->palette());
                const QImage reference = alone.grab().toImage();
                const int band = top + i * lineHeight;
                const int shown =
                    leftmostInk(image, band + lineHeight / 4, band + lineHeight * 3 / 4, ground);
                const int meant =
                    leftmostInk(reference, 0, reference.height(), reference.pixelColor(0, 0));
                QVERIFY2(std::abs(shown - meant) <= 2,
                         qPrintable(
                             u"\"%1\" ends at x %2, alone at x %3 (card %4 wide)"_s.arg(lines.at(i))
                                 .arg(shown)
                                 .arg(meant)
                                 .arg(figure->width())));
            }
        }
    }

    void listsFollowTheRule_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("night");
        for (const char* list : {"stock", "purchases", "credits", "sales", "repairs"})
            for (const bool french : {true, false})
                for (const bool night : {false, true})
                    QTest::newRow(qPrintable(u"%1, %2, %3"_s.arg(QLatin1String(list),
                                                                 french ? u"French"_s : u"Arabic"_s,
                                                                 night ? u"night"_s : u"day"_s)))
                        << QString::fromLatin1(list) << french << night;
    }

    // Every list as a seller sees it (beside the home's menu; the repair list in the whole
    // window): the list stays in its box, its headings and figures whole, and the column read
    // first keeps a usual name whole before any other column takes room beyond its own need.
    void listsFollowTheRule()
    {
        QFETCH(QString, list);
        QFETCH(bool, french);
        QFETCH(bool, night);
        const auto restore = dress(french, night);
        QTableView* table = nullptr;
        if (list == u"repairs") {
            QWidget* screen = open(u"riparatione"_s);
            QVERIFY(screen);
            table = screen->findChild<QTableView*>(u"repairs"_s);
            auto* phone = screen->findChild<QLineEdit*>(u"search"_s);
            auto* recherche = screen->findChild<QPushButton*>(u"recherche"_s);
            QVERIFY(table && phone && recherche);
            phone->setText(kRepairPhone);
            QTest::mouseClick(recherche, Qt::LeftButton);
        } else {
            const QHash<QString, std::pair<int, QString>> pages{
                {u"stock"_s, {1, u"wholeStock"_s}},
                {u"sales"_s, {2, u"salesTable"_s}},
                {u"purchases"_s, {3, u"purchaseList"_s}},
                {u"credits"_s, {4, u"allRows"_s}}};
            auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
            QVERIFY(home);
            home->sideMenu()->select(pages.value(list).first);
            QTRY_VERIFY((table = home->findChild<QTableView*>(pages.value(list).second)));
            if (list == u"sales") {
                auto* screen = home->findChild<vente_details*>();
                auto* day = screen->findChild<QLineEdit*>(u"dateSearch"_s);
                QVERIFY(day);
                day->setText(u"2026-03-15"_s);
                QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
            }
        }
        QTRY_VERIFY(table->isVisible() && table->model()->rowCount() > 0);
        settle();
        QStringList wrong = listRuleBroken(table);
        // The list's box lies in the window, the page around it does not scroll sideways.
        const QRect box(table->viewport()->mapTo(m_window.get(), QPoint()),
                        table->viewport()->size());
        if (!m_window->rect().contains(box))
            wrong << u"the list's box at x %1..%2 in a window %3 wide"_s.arg(box.left())
                         .arg(box.right())
                         .arg(m_window->width());
        for (QWidget* up = table->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up);
                scroll && scroll->horizontalScrollBar()->isVisible())
                wrong << u"the page around the list scrolls sideways (%1 of %2)"_s
                             .arg(scroll->widget()->minimumSizeHint().width())
                             .arg(scroll->viewport()->width());
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }

    void salesTableShowsWhole_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("beside");
        QTest::newRow("French") << true << false;
        QTest::newRow("Arabic") << false << false;
        QTest::newRow("French, beside the home's menu") << true << true;
        QTest::newRow("Arabic, beside the home's menu") << false << true;
    }

    // Thirteen columns and the box: every heading and every cell whole, none behind a scroll,
    // in the whole window (the archive's tile) and as a page of the home screen.
    void salesTableShowsWhole()
    {
        QFETCH(bool, french);
        QFETCH(bool, beside);
        useLanguage(french);
        QWidget* screen = nullptr;
        if (beside) {
            auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
            QVERIFY(home);
            home->sideMenu()->select(2);
            QTRY_VERIFY((screen = home->findChild<vente_details*>()) && screen->isVisible());
            settle();
        } else {
            screen = open(u"vente_details"_s);
        }
        QVERIFY(screen);
        auto* table = screen->findChild<QTableView*>(u"salesTable"_s);
        auto* day = screen->findChild<QLineEdit*>(u"dateSearch"_s);
        QVERIFY(table && day);
        // The day's lines, as the seller searches them.
        day->setText(u"2026-03-15"_s);
        QTest::mouseClick(static_cast<vente_details*>(screen)->searchButton(), Qt::LeftButton);
        QTRY_VERIFY(table->model()->rowCount() > 0);
        // The product, read first, is cut past a usual name (a return's "(R)" in sight); a
        // list that must scroll sideways is the rule's walk's to judge (listsFollowTheRule).
        QStringList cut =
            cutInTable(table, 12, qobject_cast<ListModel*>(table->model())->firstColumn());
        cut.removeAll(u"the table scrolls sideways"_s);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    void dashboardShowsWhole_data() { bothLanguages(); }

    // The sellers' names and the month's and year's figures stay inside their cards.
    void dashboardShowsWhole()
    {
        QFETCH(bool, french);
        useLanguage(french);
        QWidget* screen = open(u"state"_s);
        QVERIFY(screen);
        QStringList cut;
        for (const char* name : {"moinsmois", "plusmois", "plusanne", "benemois", "ventemois",
                                 "beneanne", "venteanne"}) {
            auto* label = screen->findChild<QLabel*>(QLatin1String(name));
            QVERIFY2(label, name);
            // A product's name gives way with "…" (dashboardReadsAtAGlance judges it).
            if (const QString why = qobject_cast<ElidedLabel*>(label) ? QString() : cutLabel(label);
                !why.isEmpty())
                cut << QLatin1String(name) + u": "_s + why;
            // Clear of its card's rounded edge.
            QWidget* card = label->parentWidget();
            while (card && card->objectName() != u"card")
                card = card->parentWidget();
            QVERIFY(card);
            const QRect inCard(label->mapTo(card, QPoint(0, 0)), label->size());
            const QRect text = QStyle::alignedRect(
                label->layoutDirection(), label->alignment(),
                QSize(
                    std::min(label->fontMetrics().horizontalAdvance(label->text()), label->width()),
                    label->height()),
                inCard);
            if (text.left() < 6 || text.right() > card->width() - 7)
                cut << QLatin1String(name) + u": at %1..%2 in a card %3 wide"_s.arg(text.left())
                                                 .arg(text.right())
                                                 .arg(card->width());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // The repair intake's headings over its parts list.
    void repairIntakeHeadingsShowWhole()
    {
        useLanguage(true);
        enter* counterScreen = counter();
        QVERIFY(counterScreen);
        // As the phone shop's counter opens it: in a dialog 45 % of the window wide.
        auto* repair = counterScreen->findChild<QAbstractButton*>(u"reparation"_s);
        QVERIFY(repair);
        repair->click();
        QWidget* screen = nullptr;
        QTRY_VERIFY((screen = [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->findChild<QTableView*>(u"cart"_s))
                    return top;
            return static_cast<QWidget*>(nullptr);
        }()));
        settle();
        auto* table = screen->findChild<QTableView*>(u"cart"_s);
        QVERIFY(table && table->isVisible());
        QStringList cut = cutInTable(table);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        // Two parts of long names: the list follows every list's rule, the name keeps a
        // usual name's room, the operations read whole, no column stands empty.
        auto* intake = screen->findChild<reparation2*>();
        QVERIFY(intake);
        for (const QString& code : {u"6130000000903"_s, u"6130000000904"_s}) {
            intake->scanField()->setFocus();
            QTest::keyClicks(intake->scanField(), code);
            QTest::keyClick(intake->scanField(), Qt::Key_Return);
        }
        QTRY_COMPARE(table->model()->rowCount(), 2);
        settle();
        cut = cutInTable(table, 12, 0) + listRuleBroken(table);
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            bool empty =
                table->model()->headerData(c, Qt::Horizontal).toString().trimmed().isEmpty();
            for (int r = 0; r < table->model()->rowCount() && empty; ++r)
                empty = table->model()->index(r, c).data().toString().trimmed().isEmpty();
            if (empty && !table->isColumnHidden(c) && table->columnWidth(c) > 0)
                cut << u"column %1 has neither a heading nor a value"_s.arg(c);
        }
        cut.removeDuplicates();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // Rows at 27 pixels under headings at 27 and 30, in a box that takes the page's height
    // (more than half the screen's), and the counters' line under it whole and on the screen.
    void repairListSizes()
    {
        useLanguage(true);
        QWidget* screen = open(u"riparatione"_s);
        QVERIFY(screen);
        auto* table = screen->findChild<QTableView*>(u"repairs"_s);
        auto* phone = screen->findChild<QLineEdit*>(u"search"_s);
        auto* recherche = screen->findChild<QPushButton*>(u"recherche"_s);
        QVERIFY(table && phone && recherche);
        phone->setText(u"0550123456"_s);
        QTest::mouseClick(recherche, Qt::LeftButton);
        QTRY_VERIFY(table->isVisible() && table->model()->rowCount() > 0);
        QCOMPARE(table->model()->index(0, 0).data(Qt::FontRole).isValid()
                     ? table->model()->index(0, 0).data(Qt::FontRole).value<QFont>().pixelSize()
                     : table->font().pixelSize(),
                 27);
        QVERIFY(table->rowHeight(0) >= QFontMetrics(table->font()).height());
        QCOMPARE(
            table->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().pixelSize(),
            27);
        QCOMPARE(
            table->model()->headerData(2, Qt::Horizontal, Qt::FontRole).value<QFont>().pixelSize(),
            30);
        const QStringList cut = cutInTable(table);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        auto* box = screen->findChild<QWidget*>(u"listBox"_s);
        QVERIFY(box);
        QVERIFY2(box->height() > screenSize().height() / 2,
                 qPrintable(u"the list's box is %1 px high on a screen %2 high"_s.arg(box->height())
                                .arg(screenSize().height())));
        for (const char* name : {"open", "repaired"}) {
            auto* label = screen->findChild<QLabel*>(QLatin1String(name));
            QVERIFY(label && label->isVisible());
            QVERIFY2(cutLabel(label).isEmpty(), qPrintable(cutLabel(label)));
            const QRect shown(label->mapTo(m_window.get(), QPoint(0, 0)), label->size());
            QVERIFY2(m_window->rect().contains(shown),
                     qPrintable(u"\"%1\" at y %2..%3 in a window %4 high"_s.arg(label->text())
                                    .arg(shown.top())
                                    .arg(shown.bottom())
                                    .arg(m_window->height())));
        }
    }

    void purchaseValuesStandUnderTheirHeadings_data() { bothLanguages(); }

    // Today's purchase with amounts of seven figures: each value read whole in its column
    // (under its heading), more than one product in sight at a time, and the form, "ajouter"
    // and the row's menu on the screen.
    void purchaseValuesStandUnderTheirHeadings()
    {
        QFETCH(bool, french);
        useLanguage(french);
        auto* screen = static_cast<add*>(open(u"add"_s));
        QVERIFY(screen);
        QTableView* list = screen->purchaseList();
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible() && list->model()->rowCount() > 0);
        settle();
        const auto inWindow = [this](const QWidget* w) {
            return QRect(w->mapTo(m_window.get(), QPoint(0, 0)), w->size());
        };
        QStringList wrong = cutInTable(list, 12, 1);
        wrong.removeAll(u"the table scrolls sideways"_s); // the rule's walk judges it
        // Rows of one line, five of them in the list's box at least.
        if (list->viewport()->height() < 5 * list->verticalHeader()->defaultSectionSize())
            wrong << u"%1 px of rows %2 px high"_s.arg(list->viewport()->height())
                         .arg(list->verticalHeader()->defaultSectionSize());
        // Nothing of the screen past the window's right edge.
        QList<QWidget*> inSight{screen->findChild<QPushButton*>(u"ajouter"_s),
                                screen->findChild<QLineEdit*>(u"codebarCopy"_s),
                                screen->findChild<QLineEdit*>(u"supplierSearch"_s)};
        for (QToolButton* menu : screen->findChildren<QToolButton*>(u"rowMenu"_s))
            inSight << menu;
        for (QWidget* widget : inSight) {
            QVERIFY(widget);
            if (!m_window->rect().contains(inWindow(widget)))
                wrong << u"%1 at x %2..%3 in a window %4 wide"_s.arg(widget->objectName())
                             .arg(inWindow(widget).left())
                             .arg(inWindow(widget).right())
                             .arg(m_window->width());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    void purchaseListOfLongNamesStaysInItsBox_data() { bothLanguages(); }

    // Today's purchase as a wholesaler enters it: products of 20 to 30 letters and one of 45,
    // seven-figure prices, a supplier of 30 letters. The list beside the home's menu follows
    // every list's rule: each name keeps its usual 20 letters, nothing scrolls sideways.
    void purchaseListOfLongNamesStaysInItsBox()
    {
        QFETCH(bool, french);
        useLanguage(french);
        const QStringList names{u"Chargeur rapide USB-C 25W"_s, u"Ecouteurs sans fil Pro Blanc"_s,
                                u"Coque silicone iPhone 14 Pro"_s, u"Verre trempe Galaxy A54"_s,
                                u"Televiseur Samsung 55 pouces 4K UHD Smart Noir"_s};
        for (qsizetype i = 0; i < names.size(); ++i)
            m_server.write(u"addclass.php"_s,
                           {{u"id"_s, QString::number(950 + i)},
                            {u"nomproduit"_s, names.at(i)},
                            {u"prixg"_s, u"1250000"_s},
                            {u"prixt"_s, u"1875000"_s},
                            {u"priixbini"_s, u"625000"_s},
                            {u"codebar"_s, u"61300000095%1"_s.arg(i)},
                            {u"stock"_s, u"1250"_s},
                            {u"exp"_s, u"2027-06-30"_s},
                            {u"prixt2"_s, u"1800000"_s},
                            {u"fornuseur"_s, u"Societe Atlas Distribution Sud"_s},
                            {u"numfornuseur"_s, u"0661000001"_s},
                            {u"prixg2"_s, u"1249999.5"_s},
                            {u"qtac"_s, u"1250"_s},
                            {u"priixbini2"_s, u"550000.5"_s}});
        const auto removeLots = qScopeGuard([&] {
            for (const QJsonValue& lot : m_server.rows(u"get_add.php"_s))
                if (names.contains(lot[u"nomproduit"_s].toString()))
                    m_server.write(u"suppro.php"_s,
                                   {{u"nom"_s, lot[u"idd"_s].toVariant().toString()}});
        });
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        home->sideMenu()->select(3);
        QTableView* table = nullptr;
        QTRY_VERIFY((table = home->findChild<QTableView*>(u"purchaseList"_s)) &&
                    table->isVisible());
        QTRY_VERIFY(table->model()->rowCount() >= names.size());
        settle();
        QStringList wrong = listRuleBroken(table);
        for (QWidget* up = table->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up);
                scroll && scroll->horizontalScrollBar()->isVisible())
                wrong << u"the page around the list scrolls sideways"_s;
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }

    // A sixty-character model and a shorter one: the dates, the problem and the deliver sign
    // stay in the list, the problem and the model keep a usual text whole, the model is cut
    // only when the problem has no room left beyond its own text, and the sign is the icon
    // font's dollar.
    void longRepairModelLeavesTheColumnsOnScreen()
    {
        useLanguage(true);
        QWidget* screen = open(u"riparatione"_s);
        QVERIFY(screen);
        auto* table = screen->findChild<QTableView*>(u"repairs"_s);
        auto* phone = screen->findChild<QLineEdit*>(u"search"_s);
        auto* recherche = screen->findChild<QPushButton*>(u"recherche"_s);
        QVERIFY(table && phone && recherche);
        phone->setText(kRepairPhone);
        QTest::mouseClick(recherche, Qt::LeftButton);
        QTRY_VERIFY(table->isVisible() && table->model()->rowCount() == 2);
        settle();
        // The model and the problem are both read first: past their usual length they are the
        // rule's to judge (cut only when no other column has room beyond its need).
        QStringList wrong = cutInTable(table, 12, riparatione::Modele);
        for (int r = 0; r < table->model()->rowCount(); ++r)
            wrong.removeIf([&](const QString& line) {
                return line.startsWith(u"cell \"%1\""_s.arg(
                    table->model()->index(r, riparatione::Problem).data().toString()));
            });
        wrong << listRuleBroken(table);
        QAbstractItemModel* model = table->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            const int right =
                table->horizontalHeader()->sectionViewportPosition(c) + table->columnWidth(c);
            if (right > table->viewport()->width())
                wrong << u"\"%1\" ends at %2 in a list %3 wide"_s
                             .arg(model->headerData(c, Qt::Horizontal).toString())
                             .arg(right)
                             .arg(table->viewport()->width());
        }
        const int margin =
            2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        // The problem is read first: a usual text of it (20 characters) stays whole, however
        // long the model.
        const QFontMetrics metrics(table->font());
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString problem = model->index(r, riparatione::Problem).data().toString();
            const int need = std::min(metrics.horizontalAdvance(problem),
                                      metrics.averageCharWidth() * kUsualNameLength) +
                             margin;
            if (table->columnWidth(riparatione::Problem) < need)
                wrong << u"the problem \"%1\" has %2 px, its usual text needs %3"_s.arg(problem)
                             .arg(table->columnWidth(riparatione::Problem))
                             .arg(need);
        }
        // The model is a name a seller reads too: its usual length (20 characters) whole
        // beside a problem kept whole.
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, riparatione::Modele).data().toString();
            const int need = std::min(metrics.horizontalAdvance(text),
                                      metrics.averageCharWidth() * kUsualNameLength) +
                             margin;
            if (table->columnWidth(riparatione::Modele) < need)
                wrong << u"the model \"%1\" has %2 px, its usual text needs %3"_s.arg(text)
                             .arg(table->columnWidth(riparatione::Modele))
                             .arg(need);
        }
        const int problemRoom =
            table->columnWidth(riparatione::Problem) -
            std::max(table->horizontalHeader()->sectionSizeHint(riparatione::Problem), [&] {
                int widest = 0;
                for (int r = 0; r < model->rowCount(); ++r)
                    widest = std::max(widest,
                                      metrics.horizontalAdvance(
                                          model->index(r, riparatione::Problem).data().toString()) +
                                          margin);
                return widest;
            }());
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, riparatione::Modele).data().toString();
            const int need = QFontMetrics(table->font()).horizontalAdvance(text) + margin;
            if (need > table->columnWidth(riparatione::Modele) &&
                problemRoom > 8) // past the cell's own padding
                wrong << u"\"%1\" cut to %2 px while the problem keeps %3 px to spare"_s.arg(text)
                             .arg(table->columnWidth(riparatione::Modele))
                             .arg(problemRoom);
            const QVariant font = model->index(r, riparatione::Operation).data(Qt::FontRole);
            if (!font.canConvert<QFont>() ||
                font.value<QFont>().family() != QLatin1String(icons::kFamily))
                wrong << u"the deliver sign is not drawn in the icon font"_s;
        }
        wrong.removeDuplicates();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    void repairOperationGivesWayToTheModelAndProblem_data() { bothLanguages(); }

    // A long model and a long problem on the repair list in the whole window: the operation's
    // column, a single sign under its heading, takes no room the model or the problem could
    // read with; the dates and the headings stay whole.
    void repairOperationGivesWayToTheModelAndProblem()
    {
        QFETCH(bool, french);
        useLanguage(french);
        QWidget* screen = open(u"riparatione"_s);
        QVERIFY(screen);
        auto* table = screen->findChild<QTableView*>(u"repairs"_s);
        auto* phone = screen->findChild<QLineEdit*>(u"search"_s);
        auto* recherche = screen->findChild<QPushButton*>(u"recherche"_s);
        QVERIFY(table && phone && recherche);
        phone->setText(kVioletPhone);
        QTest::mouseClick(recherche, Qt::LeftButton);
        QTRY_VERIFY(table->isVisible() && table->model()->rowCount() == 1);
        settle();
        QAbstractItemModel* model = table->model();
        const int margin =
            2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
        const auto need = [&](int column) {
            const QModelIndex index = model->index(0, column);
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>()
                                                                : table->font());
            return metrics.horizontalAdvance(index.data().toString()) + margin;
        };
        QStringList wrong = listRuleBroken(table);
        QStringList cut;
        for (const int column :
             {int(riparatione::Modele), int(riparatione::Problem), int(riparatione::DateRetour)})
            if (need(column) > table->columnWidth(column))
                cut << u"\"%1\" needs %2, has %3"_s.arg(model->index(0, column).data().toString())
                           .arg(need(column))
                           .arg(table->columnWidth(column));
        // What the operation's column holds beyond its sign and its heading's longest word as
        // the header draws it (a heading may take two lines, a word of it is never cut).
        const QVariant headingFont =
            model->headerData(riparatione::Operation, Qt::Horizontal, Qt::FontRole);
        const QFontMetrics headingMetrics(headingFont.canConvert<QFont>()
                                              ? headingFont.value<QFont>()
                                              : table->horizontalHeader()->font());
        const QString heading =
            model->headerData(riparatione::Operation, Qt::Horizontal).toString();
        int word = 0;
        for (const QString& part : heading.split(u' ', Qt::SkipEmptyParts))
            word = std::max(word, headingMetrics.horizontalAdvance(part));
        const int wordSection = table->horizontalHeader()->sectionSizeHint(riparatione::Operation) -
                                (headingMetrics.horizontalAdvance(heading) - word);
        const int spare = table->columnWidth(riparatione::Operation) -
                          std::max(need(riparatione::Operation), wordSection);
        if (!cut.isEmpty() && spare > 0)
            wrong << cut.join(u", "_s) +
                         u" while the operation's sign keeps %1 px it does not use"_s.arg(spare);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }

    void returnDialogsSayWhatTheyTake_data() { bothLanguages(); }

    // The bon and the defect dialogs, opened from their buttons: each titled as its button,
    // the two titles apart, and the hint that tells a bon's code from a product's whole.
    void returnDialogsSayWhatTheyTake()
    {
        QFETCH(bool, french);
        useLanguage(french);
        enter* screen = counter();
        QVERIFY(screen);
        QStringList titles;
        QStringList wrong;
        for (const char* name : {"retourDate", "probleme"}) {
            auto* button = screen->findChild<QAbstractButton*>(QLatin1String(name));
            QVERIFY2(button, name);
            QTest::mouseClick(button, Qt::LeftButton);
            QDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = [] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(top);
                        d && d->isVisible() && d->findChild<QLineEdit*>(u"returnField"_s))
                        return d;
                return static_cast<QDialog*>(nullptr);
            }()));
            settle();
            auto* field = dialog->findChild<QLineEdit*>(u"returnField"_s);
            const QString title = dialog->windowTitle();
            titles << title;
            if (title.trimmed().isEmpty())
                wrong << QLatin1String(name) + u" has no title"_s;
            else if (QLabel* heading = dialogHeading(dialog);
                     !heading || !heading->isVisible() || heading->text() != title)
                wrong << QLatin1String(name) + u" does not show its title \"%1\""_s.arg(title);
            const QString hint = field->placeholderText();
            const QRect room =
                field->style()->subElementRect(QStyle::SE_LineEditContents, nullptr, field);
            const int wide = field->fontMetrics().horizontalAdvance(hint);
            // The line edit keeps two pixels each side of its text.
            if (wide > (room.isValid() ? room.width() : field->contentsRect().width()) - 4)
                wrong << u"\"%1\" needs %2, the field has %3"_s.arg(hint).arg(wide).arg(
                    field->width());
            dialog->close();
            settle();
        }
        if (titles.size() == 2 && titles.first() == titles.last())
            wrong << u"both dialogs are titled \"%1\""_s.arg(titles.first());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    void shopNameReadsWholeInTheBar_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("shop");
        QTest::newRow("French, long name") << true << u"Boutique El Amel Téléphonie"_s;
        QTest::newRow("French, centre-ville") << true << u"Boutique Centre-Ville Oran"_s;
        QTest::newRow("Arabic, long name") << false << u"متجر الأمل للهواتف النقالة وسط المدينة"_s;
        QTest::newRow("Arabic, short name") << false << u"Amel Phone"_s;
    }

    // The shop's name in the home's bar reads whole while the bar has room for it, clear of
    // the banner and of the places.
    void shopNameReadsWholeInTheBar()
    {
        QFETCH(bool, french);
        QFETCH(QString, shop);
        useLanguage(french);
        PreferenceStore& store = PreferenceStore::instance();
        const QString kept = store.text(QLatin1String(keys::boutique)).value_or(QString());
        store.setText(QLatin1String(keys::boutique), shop);
        QWidget* home = open(u"MyHomePage"_s);
        store.setText(QLatin1String(keys::boutique), kept);
        QVERIFY(home);
        auto* bar = home->findChild<QWidget*>(u"appBar"_s);
        QVERIFY(bar);
        auto* title = bar->findChild<QLabel*>(u"title"_s);
        QVERIFY(title && title->isVisible());
        QCOMPARE(title->text(), shop);
        QVERIFY2(cutLabel(title).isEmpty(), qPrintable(cutLabel(title)));
        const auto inBar = [bar](const QWidget* w) {
            return QRect(w->mapTo(bar, QPoint(0, 0)), w->size());
        };
        // Where the name is drawn: centred in its label.
        const int wide = title->fontMetrics().horizontalAdvance(shop);
        const QRect label = inBar(title);
        const QRect drawn(label.center().x() - wide / 2, label.top(), wide, label.height());
        QVERIFY2(bar->rect().contains(drawn), qPrintable(QDebug::toString(drawn)));
        for (QWidget* other : bar->findChildren<QWidget*>()) {
            if (other == title || !other->isVisible() || other->isAncestorOf(title) ||
                !(other->objectName() == u"banner" || other->objectName().startsWith(u"place")))
                continue;
            QVERIFY2(!inBar(other).intersects(drawn),
                     qPrintable(other->objectName() + u" over the name"_s));
        }
        // Still its own size when it has the room.
        if (shop == u"Amel Phone")
            QCOMPARE(title->font().pixelSize(), 40);
    }

    void formDialogsHoldTheirTexts_data() { bothLanguages(); }

    // The cart's price dialog keeps its label on its field, however tall it is made; the stock
    // edit dialog shows a sixty-character name whole in its field.
    void formDialogsHoldTheirTexts()
    {
        QFETCH(bool, french);
        useLanguage(french);
        enter* screen = counter();
        QVERIFY(screen);
        auto* scan = screen->findChild<QLineEdit*>(u"scan"_s);
        auto* cart = screen->findChild<QTableView*>(u"cartTable"_s);
        QVERIFY(scan && cart);
        scan->setFocus();
        QTest::keyClicks(scan, u"6130000000900"_s);
        QTest::keyClick(scan, Qt::Key_Return);
        QTRY_COMPARE(cart->model()->rowCount(), 1);
        settle();
        auto* price = cart->findChild<QToolButton*>(u"price"_s);
        QVERIFY(price);
        QTest::mouseClick(price, Qt::LeftButton);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<QDialog*>(u"priceDialog"_s)) &&
                    dialog->isVisible());
        settle();
        auto* field = dialog->findChild<QLineEdit*>();
        QVERIFY(field);
        QLabel* label = nullptr;
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == field->placeholderText() &&
                l != dialogHeading(dialog))
                label = l;
        QVERIFY(label);
        // Where the label's text is drawn in it (a label centres its line in its height).
        const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                               QSize(label->width(), label->fontMetrics().height()),
                                               label->contentsRect());
        const int gap =
            field->mapTo(dialog, QPoint(0, 0)).y() - label->mapTo(dialog, text.bottomLeft()).y();
        QVERIFY2(gap <= 12, qPrintable(u"the label stands %1 px above its field"_s.arg(gap)));
        dialog->close();
        settle();

        auto* stockScreen = static_cast<stock*>(open(u"stock"_s));
        QVERIFY(stockScreen);
        auto* barcode = stockScreen->findChild<QLineEdit*>(u"barcode"_s);
        QVERIFY(barcode);
        barcode->setFocus();
        QTest::keyClicks(barcode, u"6130000000901"_s);
        QTRY_VERIFY(!stockScreen->lots().isEmpty());
        settle();
        QDialog* edit = stockScreen->editLot(0);
        QVERIFY(edit);
        QTRY_VERIFY(edit->isVisible());
        settle();
        auto* name = edit->findChild<QLineEdit*>(u"nomproduit"_s);
        QVERIFY(name);
        QCOMPARE(name->text(), kSixty);
        const QRect room =
            name->style()->subElementRect(QStyle::SE_LineEditContents, nullptr, name);
        const int wide = name->fontMetrics().horizontalAdvance(kSixty);
        QVERIFY2(
            wide <= (room.isValid() ? room.width() : name->contentsRect().width()) - 4,
            qPrintable(u"the name needs %1, its field is %2 wide"_s.arg(wide).arg(name->width())));
        edit->close();
    }

    void pickingACreditClientKeepsTheWindow_data() { bothLanguagesDayAndNight(); }

    // A client of a long name, owing on sixty-character products, picked from the credit
    // page's search as a seller does: the window stays the screen's size, the page's buttons
    // and totals stay in it, and the next page opened is no wider.
    void pickingACreditClientKeepsTheWindow()
    {
        QFETCH(bool, french);
        QFETCH(bool, night);
        const auto restore = dress(french, night);
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        cridi* screen = creditPageWithClient(home, kLongClientPhone, 2);
        QVERIFY(screen);
        const QRect screenRect(QPoint(), screenSize());
        QStringList wrong;
        const auto outside = [&](const QString& page) {
            if (m_window->width() > screenSize().width() ||
                m_window->minimumSizeHint().width() > screenSize().width())
                wrong << u"%1: the window is %2 wide (needs %3) on a screen %4 wide"_s.arg(page)
                             .arg(m_window->width())
                             .arg(m_window->minimumSizeHint().width())
                             .arg(screenSize().width());
        };
        outside(u"credit"_s);
        for (const char* name :
             {"print", "printAll", "clientOutstanding", "clientPaid", "clientRows"}) {
            auto* widget = screen->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(widget, name);
            const QRect shown(widget->mapTo(m_window.get(), QPoint()), widget->size());
            if (!screenRect.contains(shown))
                wrong << u"%1 at x %2..%3 on a screen %4 wide"_s.arg(QLatin1String(name))
                             .arg(shown.left())
                             .arg(shown.right())
                             .arg(screenSize().width());
        }
        // The totals read whole (on more lines if they must), the client's name as far as
        // its room goes.
        for (const char* name : {"allOutstanding", "allPaid", "clientOutstanding", "clientPaid"})
            if (const QString why = cutLabel(screen->findChild<QLabel*>(QLatin1String(name)));
                !why.isEmpty())
                wrong << QLatin1String(name) + u": "_s + why;
        auto* name = screen->findChild<ElidedLabel*>(u"clientName"_s);
        QVERIFY(name);
        QCOMPARE(name->text(), kLongClient);
        // A seller reads the name's start: a usual name's letters before the ellipsis.
        const QString shownName = name->shownText();
        const qsizetype before =
            shownName.contains(QChar(0x2026)) ? shownName.indexOf(QChar(0x2026)) : shownName.size();
        if (before < kUsualNameLength)
            wrong << u"the client's name shows %1 letters: \"%2\""_s.arg(before).arg(shownName);
        // The pages opened after it keep the screen's width.
        home->sideMenu()->select(1);
        settle();
        outside(u"stock after credit"_s);
        open(u"riparatione"_s);
        outside(u"repairs after credit"_s);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }

    void everyPageKeepsTheWindow_data() { bothLanguages(); }

    // A seller opens every page of the menu one after another and, on the stock page, scans
    // each lot (its figures of seven digits fill the cards under the list): the window never
    // grows past the screen (with no window manager to hold it, it grew, and the pages opened
    // after reached past the screen's edge).
    void everyPageKeepsTheWindow()
    {
        QFETCH(bool, french);
        useLanguage(french);
        m_window->resize(screenSize());
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        QStringList wrong;
        const auto outside = [&](const QString& step) {
            if (m_window->width() > screenSize().width() ||
                m_window->minimumSizeHint().width() > screenSize().width())
                wrong << u"%1: the window is %2 wide (needs %3) on a screen %4 wide"_s.arg(step)
                             .arg(m_window->width())
                             .arg(m_window->minimumSizeHint().width())
                             .arg(screenSize().width());
        };
        for (int i = 0; home->sideMenu()->item(i); ++i) {
            QTest::mouseClick(home->sideMenu()->item(i), Qt::LeftButton);
            settle();
            const QString page = home->sideMenu()->item(i)->text().trimmed();
            outside(page);
            // The sales history fits the screen's height beside the menu: its list gives way
            // before the page must scroll.
            if (auto* history = home->findChild<vente_details*>();
                history && history->isVisible()) {
                const auto* scroll = history->findChild<QScrollArea*>();
                if (scroll && scroll->verticalScrollBar()->isVisible())
                    wrong << u"%1: the page scrolls (%2 px past its %3)"_s.arg(page)
                                 .arg(scroll->verticalScrollBar()->maximum())
                                 .arg(scroll->viewport()->height());
            }
            auto* barcode = home->findChild<QLineEdit*>(u"barcode"_s);
            if (!barcode || !barcode->isVisible())
                continue;
            for (int code = 900; code <= 904; ++code) {
                barcode->clear();
                QTest::keyClicks(barcode, u"6130000000%1"_s.arg(code));
                QTest::keyClick(barcode, Qt::Key_Return);
                settle();
                // The lot found, tapped: its sales fill the cards.
                auto* found = home->findChild<QTableView*>(u"lots"_s);
                QVERIFY(found);
                QTRY_VERIFY(found->isVisible() && found->model()->rowCount() > 0);
                QTest::mouseClick(found->viewport(), Qt::LeftButton, {},
                                  found->visualRect(found->model()->index(0, 1)).center());
                settle();
                outside(u"%1, lot %2"_s.arg(page).arg(code));
            }
        }
        m_window->resize(screenSize());
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }

    void everyPageSpeaksTheShopsLanguage_data() { bothLanguages(); }

    // A seller reads every page of the menu, and the compact menu's tooltips: no placeholder or
    // English word the program wrote itself ("Print", a seller card's "No" or "fff", the
    // compact menu's "This is a tooltip ..."), and no title with a stray comma or apostrophe
    // at its end.
    void everyPageSpeaksTheShopsLanguage()
    {
        QFETCH(bool, french);
        useLanguage(french);
        m_window->resize(screenSize());
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        static const QRegularExpression english(u"\\b(Print|tooltip|Dashboard|Problem)\\b"_s);
        // A stored key's name where a heading belongs.
        static const QRegularExpression key(u"[a-z]_[a-z]"_s);
        static const QRegularExpression placeholder(u"^(No|fff)$"_s);
        static const QRegularExpression strayEnd(u"[,']$"_s);
        QStringList wrong;
        const auto read = [&](const QString& page, const QString& text) {
            const QString shown = text.trimmed();
            if (english.match(shown).hasMatch() || placeholder.match(shown).hasMatch() ||
                strayEnd.match(shown).hasMatch() || key.match(shown).hasMatch())
                wrong << u"%1: \"%2\""_s.arg(page, shown);
        };
        const auto readAll = [&](const QString& page) {
            for (QWidget* widget : m_window->findChildren<QWidget*>()) {
                if (!widget->isVisible())
                    continue;
                if (auto* label = qobject_cast<QLabel*>(widget))
                    read(page, label->text());
                else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                    read(page, button->text());
                read(page, widget->toolTip());
                if (auto* table = qobject_cast<QTableView*>(widget))
                    for (int c = 0; c < table->model()->columnCount(); ++c)
                        if (!table->isColumnHidden(c))
                            read(page, table->model()->headerData(c, Qt::Horizontal).toString());
            }
        };
        for (int i = 0; home->sideMenu()->item(i); ++i) {
            QTest::mouseClick(home->sideMenu()->item(i), Qt::LeftButton);
            settle();
            readAll(home->sideMenu()->item(i)->text().trimmed());
        }
        // The repair list the phone shop's app bar opens.
        QVERIFY(open(u"riparatione"_s));
        readAll(u"repair list"_s);
        home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        // The narrow window's menu explains its icons.
        m_window->resize(600, screenSize().height());
        QTRY_VERIFY(home->sideMenu()->isCompact());
        readAll(u"compact menu"_s);
        m_window->resize(screenSize());
        QTRY_VERIFY(!home->sideMenu()->isCompact());
        wrong.removeDuplicates();
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }

    void creditClientTotalsStayOnTheScreen_data() { pickingACreditClientKeepsTheWindow_data(); }

    // A client of thirty letters with seven-figure credits, some paid, picked from the credit
    // page's search beside the menu: each of the four totals lies on the screen and every line
    // of it fits its box (a figure too wide for its line ran past the screen's edge).
    void creditClientTotalsStayOnTheScreen()
    {
        QFETCH(bool, french);
        QFETCH(bool, night);
        const auto restore = dress(french, night);
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        cridi* screen = creditPageWithClient(home, kThirtyClientPhone, 5);
        QVERIFY(screen);
        QCOMPARE(screen->nameLabel()->text(), kThirtyClient);
        const QRect screenRect(QPoint(), screenSize());
        QStringList wrong;
        for (const char* name : {"allOutstanding", "allPaid", "clientOutstanding", "clientPaid"}) {
            auto* total = screen->findChild<QLabel*>(QLatin1String(name));
            QVERIFY2(total && total->isVisible(), name);
            const QRect shown(total->mapTo(m_window.get(), QPoint()), total->size());
            if (!screenRect.contains(shown))
                wrong << u"%1 at x %2..%3 on a screen %4 wide"_s.arg(QLatin1String(name))
                             .arg(shown.left())
                             .arg(shown.right())
                             .arg(screenSize().width());
            if (const QString why = lineWiderThanLabel(total); !why.isEmpty())
                wrong << QLatin1String(name) + u": "_s + why;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }

    void todayPanelShowsItsLines_data() { bothLanguages(); }

    // Today's drawer opened from the bar, both sections opened by a tap on their titles, no
    // copy online: the empty online list takes no more than a row's room, the drawer has room
    // for five local lines, each product keeps a usual name whole on one line, and the
    // operations' column is as wide as its two buttons.
    void todayPanelShowsItsLines()
    {
        QFETCH(bool, french);
        useLanguage(french);
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        QTest::mouseClick(home->appBar()->place(HomeAppBar::TodaySales), Qt::LeftButton);
        TodayPanel* panel = home->todayPanel();
        QTRY_VERIFY(panel->isVisible());
        for (QToolButton* section : {panel->onlineSection(), panel->offlineSection()})
            QTest::mouseClick(section, Qt::LeftButton, {},
                              QPoint(french ? 30 : section->width() - 30, section->height() / 2));
        QTableWidget* list = panel->offlineList();
        QTRY_VERIFY(list->isVisible() && list->rowCount() > 0);
        QTRY_VERIFY(list->cellWidget(0, 6));
        settle();
        QStringList wrong;
        QTableWidget* online = panel->onlineList();
        if (online->rowCount() == 0 &&
            online->height() > 2 * list->rowHeight(0) + 2 * online->frameWidth())
            wrong << u"the empty online list is %1 px high"_s.arg(online->height());
        auto* drawer = panel->findChild<QScrollArea*>(u"drawer"_s);
        QVERIFY(drawer);
        const int top = list->viewport()->mapTo(drawer->viewport(), QPoint()).y();
        if (top + 5 * list->rowHeight(0) > drawer->viewport()->height())
            wrong << u"the local list starts at y %1 of a drawer %2 high (rows %3 high)"_s.arg(top)
                         .arg(drawer->viewport()->height())
                         .arg(list->rowHeight(0));
        const int margin =
            2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        const QFontMetrics metrics(list->font());
        for (int r = 0; r < list->rowCount(); ++r) {
            const QString product = list->item(r, 0)->text();
            const int need = std::min(metrics.horizontalAdvance(product),
                                      metrics.averageCharWidth() * kUsualNameLength) +
                             margin;
            if (list->columnWidth(0) < need)
                wrong << u"\"%1\" has %2 px, its usual text needs %3"_s.arg(product)
                             .arg(list->columnWidth(0))
                             .arg(need);
        }
        const int buttons = list->cellWidget(0, 6)->sizeHint().width();
        if (list->columnWidth(6) > buttons + 12)
            wrong << u"\"op\" is %1 px wide for buttons %2 wide"_s.arg(list->columnWidth(6))
                         .arg(buttons);
        wrong << cutInTable(list, 12, 0);
        wrong.removeDuplicates();
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }

    // The credit screen's four totals at 2 % of the screen's width.
    void creditTotalsAtTheirSize()
    {
        useLanguage(true);
        QWidget* screen = open(u"cridi"_s);
        QVERIFY(screen);
        for (const char* name : {"allOutstanding", "allPaid", "clientOutstanding", "clientPaid"}) {
            auto* total = screen->findChild<QLabel*>(QLatin1String(name));
            QVERIFY2(total, name);
            QCOMPARE(total->font().pixelSize(), qRound(screenSize().width() * 0.02));
        }
    }

    // The Arabic archive's back arrow points to the start of its line: to the right.
    void archiveBackArrowPointsToTheStart()
    {
        useLanguage(false);
        QWidget* screen = open(u"historique"_s);
        QVERIFY(screen);
        auto* back = screen->findChild<QToolButton*>(u"back"_s);
        QVERIFY(back && !back->icon().isNull());
        QCOMPARE(shapeOf(back->icon()), shapeOf(icons::icon(u"arrow_forward"_s, Qt::black)));
    }

    void clothingCartShowsTheSizeWhole_data() { bothLanguages(); }

    // A clothing shop's cart beside the home's menu, a long garment scanned in M and in XL:
    // however much of the name its column cuts, each line shows its size whole, after the
    // start of the name.
    void clothingCartShowsTheSizeWhole()
    {
        QFETCH(bool, french);
        useLanguage(french);
        const ClothingShop clothing;
        enter* screen = clothingCounterBesideTheMenu();
        QVERIFY(screen);
        auto* scan = screen->findChild<QLineEdit*>(u"scan"_s);
        auto* cart = screen->findChild<CartTable*>(u"cartTable"_s);
        QVERIFY(scan && cart);
        const QStringList sizes{u"M"_s, u"XL"_s, u"M"_s};
        const QStringList codes{u"6130000000903"_s, u"6130000000903"_s, u"6130000000904"_s};
        const QStringList names{u"Jean"_s, u"Jean"_s, u"Creme"_s};
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const QString& size = sizes.at(i);
            scan->setFocus();
            QTest::keyClicks(scan, codes.at(i));
            QTest::keyClick(scan, Qt::Key_Return);
            CounterPrompt* prompt = nullptr;
            QTRY_VERIFY((prompt = screen->findChild<CounterPrompt*>(u"sizePrompt"_s)) &&
                        prompt->isVisible());
            QTest::keyClicks(prompt->field(), size);
            QTest::keyClick(prompt->field(), Qt::Key_Return);
            QTRY_VERIFY(!screen->findChild<CounterPrompt*>(u"sizePrompt"_s));
        }
        QTRY_COMPARE(cart->model()->rowCount(), 3);
        settle();
        // What is painted, not only what is meant: the cell's ink spans the whole text (a
        // size pushed to a second line, or past the cell's edge, leaves the ink short of it).
        const QImage painted = cart->viewport()->grab().toImage();
        const qreal ratio = painted.devicePixelRatio();
        QStringList wrong;
        for (int row = 0; row < 3; ++row) {
            const QString shown = cart->shownProduct(row);
            if (!shown.contains(u"\u2014 "_s + sizes.at(row) + u'\u2069') ||
                !shown.startsWith(QChar(0x2066) + QString::number(row + 1) + u"-\u2069 \u2068"_s +
                                  names.at(row)))
                wrong << u"line %1 shows \"%2\" in %3 px"_s.arg(row + 1).arg(shown).arg(
                    cart->columnWidth(CartModel::Product));
            const QModelIndex index = cart->model()->index(row, CartModel::Product);
            const QRect cell = cart->visualRect(index).adjusted(1, 1, -1, -6);
            const QFontMetrics metrics(index.data(Qt::FontRole).value<QFont>());
            const QColor page = painted.pixelColor(QPoint(cell.left(), cell.top()) * ratio);
            int left = cell.right(), right = cell.left();
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QColor c = painted.pixelColor(QPoint(x, y) * ratio);
                    if (std::abs(c.lightness() - page.lightness()) > 60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            const int ink = right - left + 1;
            if (ink < metrics.horizontalAdvance(shown) - 6)
                wrong << u"line %1 paints %2 px of ink for \"%3\" (%4 px) in %5 px"_s.arg(row + 1)
                             .arg(ink)
                             .arg(shown)
                             .arg(metrics.horizontalAdvance(shown))
                             .arg(cart->columnWidth(CartModel::Product));
            // The line's operations keep their size beside the name (the name gives way), and
            // lie in the list's box.
            QWidget* operations =
                cart->indexWidget(cart->model()->index(row, CartModel::Operations));
            QVERIFY(operations);
            for (QToolButton* button : operations->findChildren<QToolButton*>()) {
                const QRect inView(button->mapTo(cart->viewport(), QPoint()), button->size());
                if (button->width() < button->minimumSizeHint().width() ||
                    button->width() < button->iconSize().width())
                    wrong << u"line %1: \"%2\" is %3 px wide for an icon of %4"_s.arg(row + 1)
                                 .arg(button->objectName())
                                 .arg(button->width())
                                 .arg(button->iconSize().width());
                else if (!cart->viewport()->rect().contains(inView))
                    wrong << u"line %1: \"%2\" at x %3..%4 in a list %5 wide"_s.arg(row + 1)
                                 .arg(button->objectName())
                                 .arg(inView.left())
                                 .arg(inView.right())
                                 .arg(cart->viewport()->width());
            }
        }
        if (cart->horizontalScrollBar()->isVisible())
            wrong << u"the cart scrolls sideways"_s;
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // The size prompt refusing a scanned code: its message names the product, however long,
    // and reads whole inside the dialog, the dialog wholly on the screen.
    void sizePromptRefusalReadsWhole_data() { clothingCartShowsTheSizeWhole_data(); }

    void sizePromptRefusalReadsWhole()
    {
        QFETCH(bool, french);
        useLanguage(french);
        const ClothingShop clothing;
        enter* screen = clothingCounterBesideTheMenu();
        QVERIFY(screen);
        auto* scan = screen->findChild<QLineEdit*>(u"scan"_s);
        QVERIFY(scan);
        scan->setFocus();
        QTest::keyClicks(scan, u"6130000000903"_s);
        QTest::keyClick(scan, Qt::Key_Return);
        QPointer<CounterPrompt> prompt;
        QTRY_VERIFY((prompt = screen->findChild<CounterPrompt*>(u"sizePrompt"_s)) &&
                    prompt->isVisible());
        QTest::keyClicks(prompt->field(), u"6130000000900"_s);
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        QTRY_VERIFY2(prompt && prompt->message().contains(kLongName),
                     qPrintable(prompt ? prompt->message() : u"closed"_s));
        const QString message = prompt->message();
        const QRect free = prompt->screen()->availableGeometry();
        // Whole: every line of the label inside it, the label inside the dialog, the dialog
        // on the screen.
        const auto whole = [&]() -> QString {
            if (!prompt)
                return u"the prompt closed"_s;
            QLabel* shown = nullptr;
            for (QLabel* label : prompt->findChildren<QLabel*>())
                if (label->isVisibleTo(prompt) && label->text() == message)
                    shown = label;
            if (!shown)
                return u"no label shows the message"_s;
            const int needs = shown->wordWrap()
                                  ? shown->heightForWidth(shown->width()) - shown->height()
                                  : shown->fontMetrics().horizontalAdvance(message) -
                                        shown->contentsRect().width();
            const QRect inside(shown->mapTo(prompt, QPoint()), shown->size());
            if (needs > 0 || !prompt->rect().contains(inside))
                return u"\"%1\" lacks %2 px in a label of %3x%4 at %5,%6 of a dialog %7x%8"_s
                    .arg(message)
                    .arg(needs)
                    .arg(shown->width())
                    .arg(shown->height())
                    .arg(inside.x())
                    .arg(inside.y())
                    .arg(prompt->width())
                    .arg(prompt->height());
            if (!free.contains(prompt->frameGeometry()))
                return u"the dialog leaves the screen"_s;
            return {};
        };
        QTRY_COMPARE(whole(), QString());
        if (prompt)
            prompt->close();
    }

    // A cart line: the operations as the dollar, pen, file-copy and bin icons, and the
    // product's name whole while its column has room.
    void cartLineShowsItsIconsAndName()
    {
        useLanguage(true);
        enter* screen = counter();
        QVERIFY(screen);
        auto* scan = screen->findChild<QLineEdit*>(u"scan"_s);
        auto* cart = screen->findChild<QTableView*>(u"cartTable"_s);
        QVERIFY(scan && cart);
        scan->setFocus();
        QTest::keyClicks(scan, u"6130000000900"_s);
        QTest::keyClick(scan, Qt::Key_Return);
        QTRY_COMPARE(cart->model()->rowCount(), 1);
        settle();
        const QList<std::pair<const char*, const char*>> operations{{"credit", "attach_money"},
                                                                    {"price", "edit"},
                                                                    {"warranty", "file_copy"},
                                                                    {"remove", "delete"}};
        for (const auto& [name, icon] : operations) {
            auto* button = cart->findChild<QToolButton*>(QLatin1String(name));
            QVERIFY2(button, name);
            QVERIFY2(button->text().isEmpty() && !button->icon().isNull(), name);
            QVERIFY2(shapeOf(button->icon()) ==
                         shapeOf(icons::icon(QLatin1String(icon), Qt::black)),
                     name);
        }
        const QStringList cut = cutInTable(cart);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // --- The stock's sales information, the repair, stock-lot and purchase lists, the users
    // list and the dashboard, as a seller reads them first.

    // The list of the open screen of `which`: the stock's sales information of the long
    // product's lot, the repairs of the long model, the lots of a barcode beside the menu, or
    // the purchase list; its dialog, if it is one, in `dialog`.
    QTableView* openList(const QString& which, QPointer<QDialog>* dialog = nullptr)
    {
        if (which == u"repairs") {
            QWidget* screen = open(u"riparatione"_s);
            auto* table = screen ? screen->findChild<QTableView*>(u"repairs"_s) : nullptr;
            auto* phone = screen ? screen->findChild<QLineEdit*>(u"search"_s) : nullptr;
            auto* recherche = screen ? screen->findChild<QPushButton*>(u"recherche"_s) : nullptr;
            if (!table || !phone || !recherche)
                return nullptr;
            phone->setText(kRepairPhone);
            QTest::mouseClick(recherche, Qt::LeftButton);
            return table;
        }
        if (which == u"purchases") {
            auto* screen = static_cast<add*>(open(u"add"_s));
            return screen ? screen->purchaseList() : nullptr;
        }
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        if (!home)
            return nullptr;
        auto* screen = testing::pageFromMenu<stock>(home, 1);
        if (!screen)
            return nullptr;
        settle();
        auto* barcode = screen->findChild<QLineEdit*>(u"barcode"_s);
        barcode->setFocus();
        QTest::keyClicks(barcode, u"6130000000900"_s);
        QTest::keyClick(barcode, Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return !screen->lots().isEmpty(); }))
            return nullptr;
        settle();
        if (which == u"lots")
            return screen->findChild<QTableView*>(u"lots"_s);
        QDialog* sales = screen->showSales(0);
        if (dialog)
            *dialog = sales;
        if (!sales || !QTest::qWaitForWindowExposed(sales))
            return nullptr;
        settle();
        return sales->findChild<QTableView*>(u"saleLines"_s);
    }

    void listsGiveTheirRoomToNames_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("french");
        for (const char* list : {"sales information", "repairs", "lots", "purchases"})
            for (const bool french : {true, false})
                QTest::newRow(qPrintable(
                    u"%1, %2"_s.arg(QLatin1String(list), french ? u"French"_s : u"Arabic"_s)))
                    << QString::fromLatin1(list) << french;
    }

    // Seven-figure prices, whole dates, a seller's and a supplier's name beside a long product:
    // every list follows the list rule; a column of a mark or a short count ("Opèration:",
    // "op:", "crédit:", "Ver:", "Retour:", "QT:") is no wider than its heading or its widest
    // value; the sales information shows a day's worth of lines at once, on the screen.
    void listsGiveTheirRoomToNames()
    {
        QFETCH(QString, list);
        QFETCH(bool, french);
        useLanguage(french);
        QPointer<QDialog> dialog;
        QTableView* table = openList(list, &dialog);
        QVERIFY(table);
        const auto closeDialog = qScopeGuard([&] {
            if (dialog)
                dialog->close();
        });
        QTRY_VERIFY(table->isVisible() && table->model()->rowCount() > 0);
        settle();
        QStringList wrong = listRuleBroken(table);
        auto* model = qobject_cast<ListModel*>(table->model());
        QVERIFY(model);
        const int margins =
            2 * table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 8;
        int narrow = 0;
        for (int c = model->firstColumn(); c < model->columnCount(); ++c) {
            const ListColumn& column = model->columns().at(c - model->firstColumn());
            if (!column.narrow)
                continue;
            ++narrow;
            int need = column.title.trimmed().isEmpty()
                           ? 0
                           : table->horizontalHeader()->sectionSizeHint(c);
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex index = model->index(r, c);
                const QVariant font = index.data(Qt::FontRole);
                const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>()
                                                                    : table->font());
                need = std::max(need, metrics.horizontalAdvance(index.data().toString()) + margins);
            }
            if (table->columnWidth(c) > need + 1)
                wrong << u"\"%1\" is %2 px for a need of %3"_s.arg(column.title)
                             .arg(table->columnWidth(c))
                             .arg(need);
        }
        if (narrow == 0)
            wrong << u"no column of marks or short counts"_s;
        if (dialog) {
            const int rows =
                table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
            if (rows < 12)
                wrong << u"%1 rows in sight"_s.arg(rows);
            if (!dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
                wrong << u"the dialog leaves the screen"_s;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }

    void usersListKeepsItsButtons_data() { bothLanguages(); }

    // An account of a 60-letter name in the users list beside the menu: the list follows the
    // list rule (the name keeps its usual start, then "…"), the delete, edit and details marks
    // lie whole in the list, nothing scrolls sideways, and a tap on "details" opens them.
    void usersListKeepsItsButtons()
    {
        QFETCH(bool, french);
        useLanguage(french);
        m_server.write(u"utulisateur.php"_s,
                       {{u"nom"_s, u"Abdelkader Benmoussa Ould Sidi Mohammed"_s},
                        {u"prenom"_s, u"El Hadj Benyoucef Zineddine"_s},
                        {u"date"_s, u"1990"_s},
                        {u"card"_s, u"0550999999"_s},
                        {u"mot_de_pass"_s, u"x"_s}});
        const auto removeUser = qScopeGuard([&] {
            for (const QJsonValue& user : m_server.rows(u"user.php"_s))
                if (user[u"card"_s].toString() == u"0550999999")
                    m_server.write(u"supuser.php"_s,
                                   {{u"id_user"_s, user[u"id_user"_s].toVariant().toString()}});
        });
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        userh* screen = testing::pageFromMenu<userh>(home, 9);
        QVERIFY(screen);
        ListTable* list = screen->list();
        QTRY_VERIFY(list->isVisible() && list->model()->rowCount() > 0);
        settle();
        QStringList wrong = listRuleBroken(list);
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, userh::Name).data().toString().contains(u"Abdelkader"_s))
                row = r;
        QVERIFY(row >= 0);
        for (const int column : {userh::Delete, userh::Edit, userh::Details}) {
            const QModelIndex index = list->model()->index(row, column);
            const QRect cell = list->visualRect(index);
            if (!list->viewport()->rect().contains(cell) ||
                list->shownText(index) != index.data().toString())
                wrong << u"column %1 at x %2..%3 in a list %4 wide"_s.arg(column)
                             .arg(cell.left())
                             .arg(cell.right())
                             .arg(list->viewport()->width());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, userh::Details)).center());
        QDialog* details = nullptr;
        QTRY_VERIFY((details = screen->findChild<QDialog*>(u"details"_s)) && details->isVisible());
        details->close();
    }

    void dashboardReadsAtAGlance_data() { bothLanguagesDayAndNight(); }

    // The dashboard beside the menu: every money figure and count at least as large as the
    // captions of its card (and never below the figures' smallest size); the best and least
    // sold products on one line each, cut with "…" after a usual name's start; the cards
    // spread over the page's width.
    void dashboardReadsAtAGlance()
    {
        QFETCH(bool, french);
        QFETCH(bool, night);
        const auto restore = dress(french, night);
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        QWidget* screen = testing::pageFromMenu<QWidget>(home, 5, u"state"_s);
        QVERIFY(screen);
        settle();
        QStringList wrong;
        const QStringList figures{u"benestockanne"_s, u"grosstockanne"_s, u"benestockmois"_s,
                                  u"grosstockmois"_s, u"stockTotal"_s,    u"stockGros"_s,
                                  u"stockGros2"_s,    u"beneanne"_s,      u"venteanne"_s,
                                  u"benemois"_s,      u"ventemois"_s,     u"cridiclient"_s,
                                  u"users"_s,         u"nbproduit"_s};
        const QStringList names{u"moinsmois"_s, u"plusanne"_s, u"plusmois"_s};
        const auto cardOf = [](QWidget* w) {
            while (w && w->objectName() != u"card")
                w = w->parentWidget();
            return w;
        };
        for (const QString& name : figures) {
            auto* figure = screen->findChild<QLabel*>(name);
            QVERIFY2(figure, qPrintable(name));
            const int size = QFontInfo(figure->font()).pixelSize();
            if (size < kSmallestFigure)
                wrong << u"%1 at %2 px"_s.arg(name).arg(size);
            int caption = 0;
            for (QLabel* other : cardOf(figure)->findChildren<QLabel*>())
                if (other->isVisible() && !other->text().isEmpty() &&
                    other->objectName().isEmpty() && other->pixmap().isNull())
                    caption = caption == 0
                                  ? QFontInfo(other->font()).pixelSize()
                                  : std::min(caption, QFontInfo(other->font()).pixelSize());
            if (size < caption)
                wrong << u"%1 at %2 px under captions of %3 px"_s.arg(name).arg(size).arg(caption);
        }
        for (const QString& name : names) {
            auto* label = qobject_cast<ElidedLabel*>(screen->findChild<QLabel*>(name));
            if (!label) {
                wrong << name + u" is not cut with an ellipsis"_s;
                continue;
            }
            const QString shown = label->shownText();
            const qsizetype before =
                shown.contains(QChar(0x2026)) ? shown.indexOf(QChar(0x2026)) : shown.size();
            if (before < std::min<qsizetype>(label->text().size(), kUsualNameLength))
                wrong << u"%1 shows \"%2\" of \"%3\""_s.arg(name, shown, label->text());
            QWidget* card = cardOf(label);
            const QRect inCard(label->mapTo(card, QPoint()), label->size());
            if (!card->rect().contains(inCard) || label->height() < label->fontMetrics().height())
                wrong << u"%1 at %2,%3 %4x%5 in a card %6x%7"_s.arg(name)
                             .arg(inCard.x())
                             .arg(inCard.y())
                             .arg(inCard.width())
                             .arg(inCard.height())
                             .arg(card->width())
                             .arg(card->height());
        }
        // The cards reach across the page: the widest row's far edge near the page's.
        auto* page = screen->findChild<QWidget*>(u"dashboardPage"_s);
        QVERIFY(page);
        int reach = 0;
        for (QWidget* card : page->findChildren<QWidget*>(u"card"_s)) {
            const QRect at(card->mapTo(page, QPoint()), card->size());
            reach = std::max(reach, french ? at.right() : page->width() - at.left());
        }
        if (reach < page->width() * 0.85)
            wrong << u"the cards reach %1 px of a page %2 wide"_s.arg(reach).arg(page->width());
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }

    void creditTotalsReadOnOneLine_data() { pickingACreditClientKeepsTheWindow_data(); }

    // The credit page's four totals, seven figures for a client of thirty letters, each read on
    // one line: the card has the room.
    void creditTotalsReadOnOneLine()
    {
        QFETCH(bool, french);
        QFETCH(bool, night);
        const auto restore = dress(french, night);
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        cridi* screen = creditPageWithClient(home, kThirtyClientPhone, 5);
        QVERIFY(screen);
        QStringList wrong;
        for (const char* name : {"allOutstanding", "allPaid", "clientOutstanding", "clientPaid"}) {
            auto* total = screen->findChild<QLabel*>(QLatin1String(name));
            QVERIFY2(total, name);
            const int line = QFontMetrics(total->font()).height();
            if (total->heightForWidth(total->width()) > line + line / 2)
                wrong << u"%1 \"%2\" takes %3 px in %4 px wide"_s
                             .arg(QLatin1String(name), total->text())
                             .arg(total->heightForWidth(total->width()))
                             .arg(total->width());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }

    void salesHistoryShowsItsRowsAndSteadyCards_data() { bothLanguages(); }

    // The sales history beside the menu, a day of sales searched: the list shows at least eight
    // rows at once, the four columns of cards share the page's width equally whatever the best
    // seller's name, and the Arabic date hint is in Arabic.
    void salesHistoryShowsItsRowsAndSteadyCards()
    {
        QFETCH(bool, french);
        useLanguage(french);
        auto* home = static_cast<MyHomePage*>(open(u"MyHomePage"_s));
        QVERIFY(home);
        vente_details* screen = testing::pageFromMenu<vente_details>(home, 2);
        QVERIFY(screen);
        settle();
        auto* table = screen->findChild<QTableView*>(u"salesTable"_s);
        QVERIFY(table);
        QStringList wrong;
        if (french == screen->dateSearchField()->placeholderText().contains(
                          QRegularExpression(u"\\p{Arabic}"_s)))
            wrong << u"the date hint reads \"%1\""_s.arg(
                screen->dateSearchField()->placeholderText());
        const auto cardWidths = [screen] {
            QList<int> widths;
            for (const FigureCard* card : screen->cards())
                widths << card->width();
            return widths;
        };
        const QList<int> before = cardWidths();
        screen->dateSearchField()->setText(u"2026-03"_s);
        QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
        QTRY_VERIFY(table->model()->rowCount() > 8);
        settle();
        const int rows = table->viewport()->height() / table->rowHeight(0);
        if (rows < 8)
            wrong << u"%1 rows in sight (%2 px of list)"_s.arg(rows).arg(
                table->viewport()->height());
        const QList<int> after = cardWidths();
        if (after != before)
            wrong << u"the cards were %1 px wide, are %2 px with the best seller \"%3\""_s
                         .arg(before.value(0))
                         .arg(after.value(0))
                         .arg(screen->cards().at(8)->figure());
        for (int i = 1; i < after.size(); ++i)
            if (std::abs(after.at(i) - after.at(0)) > 2)
                wrong << u"card %1 is %2 px wide, card 0 %3 px"_s.arg(i)
                             .arg(after.at(i))
                             .arg(after.at(0));
        QVERIFY2(wrong.isEmpty(), qPrintable(u"\n"_s + wrong.join(u'\n')));
    }
};

QTEST_MAIN(TestTextsWhole)
#include "tst_textswhole.moc"
