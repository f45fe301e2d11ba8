#include "counter/cartmodel.h"
#include "counter/carttable.h"
#include "records/cartrules.h"

#include <QAbstractItemModelTester>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

using namespace shop;

namespace {

// A product cell's text: the number with its dash, then the name, each a run set apart
// ("1- Stylo").
QString isolated(const QString& text)
{
    const qsizetype cut = text.indexOf(QLatin1String("- ")) + 1;
    return QChar(0x2066) + text.left(cut) + QChar(0x2069) + u' ' + QChar(0x2068) +
           text.mid(cut + 1) + QChar(0x2069);
}

} // namespace

class TestCartModel : public QObject
{
    Q_OBJECT
private slots:
    void cellsAndHeadings()
    {
        CartModel model(Language::french());
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        ServerRow a =
            cart::newLine(ServerRow{{"codebar", "1"}, {"nomproduit", "Stylo"}, {"prixt", "150"}});
        a.insert("qt", "10");
        a.insert("verssement", "25");
        ServerRow b =
            cart::newLine(ServerRow{{"codebar", "2"}, {"nomproduit", "Cahier"}, {"prixt", "x"}});
        model.setCart({a, b});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 6);
        const auto cell = [&](int row, int column) {
            return model.index(row, column).data().toString();
        };
        QCOMPARE(cell(0, CartModel::Product), isolated("1- Stylo"));
        QCOMPARE(cell(0, CartModel::Price), "150");
        QCOMPARE(cell(0, CartModel::Amount), "1500.0");
        QCOMPARE(cell(0, CartModel::Paid), "25.0");
        QCOMPARE(cell(0, CartModel::Quantity), "10");
        QCOMPARE(cell(1, CartModel::Product), isolated("2- Cahier"));
        QCOMPARE(cell(1, CartModel::Amount), QString()); // a price that is not a number
        QCOMPARE(cell(1, CartModel::Paid), "0.0");

        // A clothing line shows its size beside its name, on both counters.
        ServerRow sized = a;
        sized.insert("taille", "M");
        model.setCart({a, sized});
        QCOMPARE(cell(1, CartModel::Product), isolated(QStringLiteral("2- Stylo \u2014 M")));
        CartModel second(Language::french());
        second.setSecondCounter();
        second.setCart({sized});
        QCOMPARE(second.index(0, CartModel::Product).data().toString(),
                 QStringLiteral("Stylo \u2014 M"));

        model.setCart({b});
        QCOMPARE(cell(0, CartModel::Product), isolated("1- Cahier"));
        model.setCart({});
        QCOMPARE(model.rowCount(), 0);
    }

    // A scan adds a line and a plus changes one in place: the lines already shown keep their
    // buttons (rebuilding them all made each scan slower as the cart grew), and the shown
    // quantity follows.
    void linesShownKeepTheirButtons()
    {
        CartModel model(Language::french());
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        CartTable table(&model, Language::french(), false);
        ServerRow a =
            cart::newLine(ServerRow{{"codebar", "1"}, {"nomproduit", "A"}, {"prixt", "5"}});
        ServerRow b =
            cart::newLine(ServerRow{{"codebar", "2"}, {"nomproduit", "B"}, {"prixt", "7"}});
        model.setCart({a});
        QPointer<QWidget> first = table.indexWidget(model.index(0, CartModel::Operations));
        QVERIFY(first);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setCart({a, b});
        QCOMPARE(table.indexWidget(model.index(0, CartModel::Operations)), first.data());
        QVERIFY(table.indexWidget(model.index(1, CartModel::Operations)));
        a.insert("qt", "4");
        model.setCart({a, b});
        QCOMPARE(table.indexWidget(model.index(0, CartModel::Operations)), first.data());
        const QWidget* quantity = table.indexWidget(model.index(0, CartModel::Quantity));
        QCOMPARE(quantity->findChild<QLabel*>("qt")->text(), "4");
        QCOMPARE(reset.size(), 0);
        model.setCart({b}); // a removal renumbers the rows: every line is laid again
        QCOMPARE(reset.size(), 1);
        QVERIFY(table.indexWidget(model.index(0, CartModel::Operations)));
    }

    // Where the line number lands when the cell is drawn: in front of a Latin name whatever
    // the screen's direction, at the right of an Arabic name.
    void numberStaysInFrontOfTheName_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("numberAtLeft");
        QTest::newRow("fr, Latin name") << true << "Savon Palmolive" << true;
        // The number starts the line in the screen's reading direction, whatever the name.
        QTest::newRow("ar, Latin name") << false << "Savon Palmolive" << false;
        QTest::newRow("ar, Arabic name") << false << "صابون" << false;
        QTest::newRow("fr, Arabic name") << true << "صابون" << true;
        QTest::newRow("ar, Latin then Arabic") << false << "JBL سماعة بلوتو" << false;
        QTest::newRow("ar, Arabic then Latin") << false << "سماعة بلوتو JBL" << false;
    }

    void numberStaysInFrontOfTheName()
    {
        QFETCH(bool, french);
        QFETCH(QString, name);
        QFETCH(bool, numberAtLeft);
        const Language language = french ? Language::french() : Language::arabic();
        CartModel model(language);
        // The twelfth line: a caret between the number's two digits, or between the name's first
        // two letters, stands inside one run and so tells where that run was drawn.
        const ServerRow line = cart::newLine(ServerRow{{"codebar", "1"}, {"nomproduit", name}});
        model.setCart(QList<ServerRow>(12, line));
        const QString text = model.index(11, CartModel::Product).data().toString();

        // Laid out as the table lays its cells, in the screen's direction.
        QTextLayout layout(text, QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        QTextOption option;
        option.setTextDirection(language.direction());
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const qreal number = layout.lineAt(0).cursorToX(text.indexOf(u"12") + 1);
        const qreal nameStart = layout.lineAt(0).cursorToX(text.indexOf(name) + 1);
        QCOMPARE(number < nameStart, numberAtLeft);
        // The dash follows the number on the screen, so "12-" never reads as a minus "-12".
        const auto drawnAt = [&layout](qsizetype from, qsizetype length) {
            QRectF at;
            for (const QGlyphRun& run : layout.glyphRuns(int(from), int(length)))
                at |= run.boundingRect();
            return at;
        };
        const QRectF digits = drawnAt(text.indexOf(u"12-"), 2);
        const QRectF dash = drawnAt(text.indexOf(u"12-") + 2, 1);
        QVERIFY2(!digits.isEmpty() && !dash.isEmpty(), "the number or its dash is not drawn");
        QVERIFY2(dash.left() >= digits.right() - 1, "the dash is drawn before the number");
    }

    void headings_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("fr") << true << QStringList{"Produit:",  "Prix du Produit:", "Prix Total:",
                                                   "Versement", "quantite:",        "Opérations"};
        QTest::newRow("ar") << false << QStringList{"إسم المنتوج", "سعر المنتج", "الثمن الجملي",
                                                    "الدفع",       "الكمية",     "عمليات"};
    }

    void headings()
    {
        QFETCH(bool, french);
        QFETCH(QStringList, texts);
        CartModel model(french ? Language::french() : Language::arabic());
        QStringList shown;
        for (int c = 0; c < model.columnCount(); ++c)
            shown << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shown, texts);
    }
};

QTEST_MAIN(TestCartModel)
#include "tst_cartmodel.moc"
