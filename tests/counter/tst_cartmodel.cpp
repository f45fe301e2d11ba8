#include "counter/cartmodel.h"
#include "counter/cartrules.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace shop;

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
        QCOMPARE(cell(0, CartModel::Product), "1- Stylo");
        QCOMPARE(cell(0, CartModel::Price), "150");
        QCOMPARE(cell(0, CartModel::Amount), "1500.0");
        QCOMPARE(cell(0, CartModel::Paid), "25.0");
        QCOMPARE(cell(0, CartModel::Quantity), "10");
        QCOMPARE(cell(1, CartModel::Product), "2- Cahier");
        QCOMPARE(cell(1, CartModel::Amount), QString()); // a price that is not a number
        QCOMPARE(cell(1, CartModel::Paid), "0.0");

        model.setCart({b});
        QCOMPARE(cell(0, CartModel::Product), "1- Cahier");
        model.setCart({});
        QCOMPARE(model.rowCount(), 0);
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
