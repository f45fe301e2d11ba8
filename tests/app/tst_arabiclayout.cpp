// Right-to-left screens at 1366 x 768: nothing covers a heading, headings keep apart, and a
// line's number stays at the start of its name.
#include "counter/cartmodel.h"
#include "records/clock.h"
#include "sales/vente_details.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "stock/add.h"
#include "testenv.h"
#include "widgets/fonts.h"
#include "widgets/listtable.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QTableView>
#include <QTextLayout>
#include <QtTest>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

// The x range a run of characters takes once laid out in `direction` at `width`.
std::pair<qreal, qreal> span(QTextLayout& layout, int from, int to)
{
    const QTextLine line = layout.lineAt(0);
    qreal low = 1e9, high = -1e9;
    for (int i = from; i < to; ++i) {
        for (const qreal x : {line.cursorToX(i), line.cursorToX(i + 1)}) {
            low = std::min(low, x);
            high = std::max(high, x);
        }
    }
    return {low, high};
}

// A screen in a window of the size the shop's screen has.
void show(QMainWindow& window, QWidget* screen)
{
    window.setCentralWidget(screen);
    window.resize(1366, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

} // namespace

class TestArabicLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        usePreferencesInTempDir();
        registerFonts();
        pointServerAt({}); // nothing answers: the screens show their empty state
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 20)));
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::langage), QLatin1String(values::arabe));
        store.setText(QLatin1String(keys::motdepass), QLatin1String(values::yes));
        applyTheme(true);
    }

    // The select-all box sits in the box column's heading, clear of "م.الربح:" and the others.
    void selectAllBoxStaysInItsColumn()
    {
        QMainWindow window;
        auto* screen = new vente_details;
        show(window, screen);
        QHeaderView* header = screen->table()->horizontalHeader();
        QCheckBox* box = screen->headingCheckBox();
        const auto boxColumn = [header] {
            return QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0),
                         header->height());
        };
        QTRY_VERIFY2(boxColumn().contains(box->geometry()),
                     qPrintable(QStringLiteral("box at x %1, its column %2..%3")
                                    .arg(box->x())
                                    .arg(boxColumn().left())
                                    .arg(boxColumn().right())));
        // And again once the window is narrower.
        window.resize(1000, 700);
        QTRY_VERIFY(boxColumn().contains(box->geometry()));
    }

    // Every heading of the purchase list shows whole in its section, the list running right
    // to left: the product's heading at the right of the prices'.
    void purchaseHeadingsKeepApart()
    {
        QMainWindow window;
        auto* screen = new add;
        show(window, screen);
        QTableView* list = screen->purchaseList();
        QVERIFY(list);
        QHeaderView* header = list->horizontalHeader();
        QCOMPARE(list->layoutDirection(), Qt::RightToLeft);
        int product = -1, price = -1;
        for (int c = 0; c < list->model()->columnCount(); ++c) {
            const QString title = list->model()->headerData(c, Qt::Horizontal).toString();
            if (title == u"إسم المنتوج")
                product = c;
            if (title == u"س.الإجمالي")
                price = c;
            if (!title.trimmed().isEmpty())
                QVERIFY2(header->sectionSizeHint(c) <= header->sectionSize(c),
                         qPrintable(title + u" is cut: needs "_s +
                                    QString::number(header->sectionSizeHint(c)) + u", has "_s +
                                    QString::number(header->sectionSize(c))));
        }
        QVERIFY(product >= 0 && price >= 0);
        QVERIFY(header->sectionViewportPosition(product) > header->sectionViewportPosition(price));
    }

    void cartNumberStartsItsLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("mixed name, Arabic screen") << u"JBL سماعة بلوتو"_s << true;
        QTest::newRow("Latin name, Arabic screen") << u"Savon"_s << true;
        QTest::newRow("Arabic name, Arabic screen") << u"سماعة بلوتو"_s << true;
        QTest::newRow("Arabic name, French screen") << u"سماعة بلوتو"_s << false;
        QTest::newRow("mixed name, French screen") << u"JBL سماعة بلوتو"_s << false;
    }

    // The cart's name cell as the table lays it out: the number comes first in the screen's
    // reading direction (rightmost in Arabic) and the name follows it whole.
    void cartNumberStartsItsLine()
    {
        QFETCH(QString, name);
        QFETCH(bool, rightToLeft);
        CartModel model(rightToLeft ? Language::arabic() : Language::french());
        model.setCart(
            {ServerRow{{u"nomproduit"_s, name}, {u"prixt"_s, u"4500"_s}, {u"qt"_s, u"1"_s}},
             ServerRow{{u"nomproduit"_s, name}, {u"prixt"_s, u"4500"_s}, {u"qt"_s, u"1"_s}},
             ServerRow{{u"nomproduit"_s, name}, {u"prixt"_s, u"4500"_s}, {u"qt"_s, u"1"_s}}});
        const QString text = model.index(2, CartModel::Product).data().toString();
        const int number = int(text.indexOf(u'3'));
        const int nameAt = int(text.indexOf(name));
        QVERIFY(number >= 0 && nameAt > number);

        QTextLayout layout(text, QFont());
        QTextOption option;
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine().setLineWidth(1000);
        layout.endLayout();
        const auto [numberLow, numberHigh] = span(layout, number, number + 1);
        const auto [nameLow, nameHigh] = span(layout, nameAt, nameAt + int(name.size()));
        if (rightToLeft)
            QVERIFY2(numberLow >= nameHigh, "the number is not at the right of its name");
        else
            QVERIFY2(numberHigh <= nameLow, "the number is not at the left of its name");
    }
};

QTEST_MAIN(TestArabicLayout)
#include "tst_arabiclayout.moc"
