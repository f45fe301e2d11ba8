#include "counter/cartmodel.h"
#include "counter/carttable.h"
#include "counter/enter3.h"
#include "counterfixtures.h"
#include "platform/connectivity.h"
#include "platform/questionseam.h"
#include "recordingpeer.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/counterprompt.h"
#include "widgets/dialogplacement.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace shop;
using namespace shop::testing;

namespace {

// The colour in the middle of a widget as it is drawn.
QColor middleColour(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The widget's left and right edges in `to`'s coordinates.
std::pair<int, int> edges(QWidget* widget, QWidget* to)
{
    const QPoint left = widget->mapTo(to, QPoint(0, 0));
    return {left.x(), left.x() + widget->width()};
}

// How many lines with that text show in the dialog.
int linesShowing(QWidget* dialog, const QString& text)
{
    int n = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        n += label->text() == text && !label->isHidden() ? 1 : 0;
    return n;
}

} // namespace

// The second counter as a seller sees it, in its dialog over a window of 1366 × 768: its labels,
// its cart list, its app bar and the dialogs of its lines and of its add-client place.
class TestSecondCounterView : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    RecordingPeer m_peer;
    std::unique_ptr<QWidget> m_window;
    QDialog* m_dialog = nullptr;
    enter3* m_screen = nullptr;

    // The counter in its dialog, 80 % of the window wide and 90 % high, its catalogue in.
    enter3* open()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1366, 768);
        m_window->show();
        m_dialog = new QDialog(m_window.get());
        auto* layout = new QVBoxLayout(m_dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        m_screen = new enter3;
        QSignalSpy loaded(m_screen, &enter3::catalogueLoaded);
        layout->addWidget(m_screen);
        m_dialog->resize(qRound(1366 * 0.8), qRound(768 * 0.9));
        openDialog(m_dialog, {}, DialogOpening::Modeless);
        if (!QTest::qWaitForWindowExposed(m_dialog) || !loaded.wait(3000))
            qWarning("the second counter did not open");
        return m_screen;
    }

    // Clicks the middle of a line's product cell, as a seller taps the line.
    static void tapLine(enter3* screen, int row)
    {
        CartTable* table = screen->cartTable();
        const QRect cell = table->visualRect(screen->cartModel()->index(row, CartModel::Product));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        Connectivity::setForTests(Connectivity::Kind::None);
    }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore& store = PreferenceStore::instance();
        store.setText("langage", "Francer");
        store.setText("telephone", "0550123456");
        store.setText("user", "Amine");
        pointServerAt(m_peer.baseUrl());
        QJsonObject pen = lot("A", "Stylo", "150");
        pen["prixg"] = "100";
        pen["prixt2"] = "150";
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({pen, lot("B", "Cahier", "100")})});
        m_peer.serveRead("venteh.php", Fixture{200, "[]"});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        m_peer.serveRead("crid1.php", Fixture{200, "[]"});
        m_peer.serveWrite("addclient.php", Fixture{200, "ok"});
        QuestionSeam::clearAsked();
    }

    void cleanup()
    {
        m_window.reset(); // the dialog and the counter with it
        m_screen = nullptr;
        m_dialog = nullptr;
        m_peer.clearRequests();
    }

    void language_data()
    {
        QTest::addColumn<QString>("langage");
        QTest::newRow("French") << "Francer";
        QTest::newRow("Arabic") << "Arabe";
    }

    // "La Recherche Manuel :" stands 24 % of W after the first label, past the scan field,
    // whichever way the screen reads.
    void labels_data() { language_data(); }
    void labels()
    {
        QFETCH(QString, langage);
        PreferenceStore::instance().setText("langage", langage);
        enter3* screen = open();
        const bool french = langage == "Francer";
        QLabel* manual = nullptr;
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            if (label->text() ==
                (french ? QStringLiteral("La Recherche Manuel :") : QStringLiteral("بحث يدوي")))
                manual = label;
        }
        QVERIFY(manual);
        const auto [labelStart, labelEnd] = edges(manual, screen);
        const auto [scanStart, scanEnd] = edges(screen->scanField(), screen);
        if (screen->layoutDirection() == Qt::LeftToRight)
            QVERIFY2(labelStart >= scanEnd,
                     qPrintable(QString("%1 < %2").arg(labelStart).arg(scanEnd)));
        else
            QVERIFY2(labelEnd <= scanStart,
                     qPrintable(QString("%1 > %2").arg(labelEnd).arg(scanStart)));
    }

    // Under the scan field, its example barcode; an emptied field says so there.
    void scanLine_data() { language_data(); }
    void scanLine()
    {
        QFETCH(QString, langage);
        PreferenceStore::instance().setText("langage", langage);
        enter3* screen = open();
        const bool french = langage == "Francer";
        const QString example = french ? QStringLiteral("expl :25025115272752 ")
                                       : QStringLiteral("مثال:25025115272752 ");
        QCOMPARE(screen->scanLine()->text(), example);
        QTest::keyClicks(screen->scanField(), "Z");
        QCOMPARE(screen->scanLine()->text(), example);
        QTest::keyClick(screen->scanField(), Qt::Key_Backspace);
        QCOMPARE(screen->scanLine()->text(), french ? QStringLiteral("Entez Code Bar Du Produit")
                                                    : QStringLiteral("أدخل الرمز الشريطي للمنتج"));
    }

    // An empty cart shows the sale picture, 8 % of W wide; a line takes its place.
    void emptyCartPicture()
    {
        enter3* screen = open();
        auto* picture = screen->cartTable()->findChild<QLabel*>("emptyCart");
        QVERIFY(picture);
        QVERIFY(!picture->pixmap().isNull());
        QVERIFY(picture->isVisible());
        QVERIFY(qAbs(picture->width() - qRound(1366 * 0.08)) <= 2);
        // Drawn where it stands, dark on the white list.
        const QImage drawn = screen->cartTable()->viewport()->grab(picture->geometry()).toImage();
        int dark = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                dark += drawn.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        }
        QVERIFY2(dark > drawn.width() * drawn.height() / 10, qPrintable(QString::number(dark)));
        QTest::keyClicks(screen->scanField(), "A");
        QCOMPARE(screen->cart().size(), 1);
        QVERIFY(!picture->isVisible());
        screen->supprimerligne(0);
        QVERIFY(picture->isVisible());
    }

    // A line shows its name alone in the first cell, and a divider under it.
    void cartRows()
    {
        enter3* screen = open();
        QTest::keyClicks(screen->scanField(), "A");
        QCOMPARE(screen->cartModel()->index(0, CartModel::Product).data().toString(), "Stylo");
    }

    void rowDivider()
    {
        enter3* screen = open();
        QTest::keyClicks(screen->scanField(), "A");
        // The foot of the row is drawn black at 54 % over the white list: a grey near 117.
        CartTable* table = screen->cartTable();
        const QImage image = table->viewport()->grab().toImage();
        const QRect cell = table->visualRect(screen->cartModel()->index(0, CartModel::Price));
        const QColor foot = image.pixelColor(cell.left() + 2, cell.bottom() - 1);
        const QColor middle = image.pixelColor(cell.left() + 2, cell.top() + 2);
        QVERIFY2(qAbs(foot.red() - 117) <= 12 && foot.red() == foot.blue(),
                 qPrintable(foot.name()));
        QVERIFY2(middle.red() > 200, qPrintable(middle.name()));
    }

    // The back arrow of the app bar closes the counter's dialog.
    void backArrow()
    {
        enter3* screen = open();
        auto* back = screen->findChild<QToolButton*>("back");
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(!m_dialog->isVisible());
    }

    // A tap on a line: the typed digits go to the quantity, the identifier keeps the barcode.
    void quantityDialog()
    {
        enter3* screen = open();
        QTest::keyClicks(screen->scanField(), "A");
        tapLine(screen, 0);
        auto* dialog = screen->findChild<CounterPrompt*>("lineQuantity");
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->field(0)->placeholderText(), "le ID de produit");
        QCOMPARE(linesShowing(dialog, "ID de produit "), 1);
        QCOMPARE(linesShowing(dialog, "quantitè "), 1);
        const QColor button = middleColour(dialog->button());
        QVERIFY2(button.green() > button.red() + 40 && button.green() > button.blue() + 40,
                 qPrintable(button.name()));

        QWidget* typing = dialog->focusWidget();
        QVERIFY(typing);
        QTest::keyClicks(typing, "5");
        QCOMPARE(dialog->field(0)->text(), "A");
        QTest::keyClick(typing, Qt::Key_Return);
        QCOMPARE(screen->cart().first().value(u"qt"), "5");
        QCOMPARE(screen->total(), 750.0);
    }

    // The price dialog: its money icon, its line under the field, its indigo button; a price
    // under the purchase price is refused under the field.
    void priceDialog()
    {
        enter3* screen = open();
        QTest::keyClicks(screen->scanField(), "A");
        QTest::mouseClick(screen->cartTable()->findChild<QToolButton*>("price"), Qt::LeftButton);
        auto* dialog = screen->findChild<CounterPrompt*>("priceDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), "150"); // the lot's reduced price
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->field()->actions().size(), 1);
        // Its label, and the same text as the line under the field.
        QCOMPARE(linesShowing(dialog, "le prix avec benefice"), 2);
        const QColor button = middleColour(dialog->button());
        QVERIFY2(button.blue() > button.red() + 40 && button.blue() > button.green() + 40,
                 qPrintable(button.name()));

        dialog->field()->setText("99"); // below the purchase price
        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        QCOMPARE(dialog->message(), "Prix inférieur au prix d'achat");
        // Under the field, in place of its line.
        QCOMPARE(linesShowing(dialog, "le prix avec benefice"), 1);
        QCOMPARE(screen->cart().first().value(u"prixt"), "150");
    }

    // Enter in the name moves to the phone; each empty field says so under itself; a filled
    // form posts the name and the phone and stays open for the next client.
    void addClient()
    {
        enter3* screen = open();
        QTest::mouseClick(screen->appBarPlace("addClient"), Qt::LeftButton);
        auto* dialog = screen->findChild<QDialog*>("addClient");
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* name = dialog->findChild<QLineEdit*>("field1");
        auto* phone = dialog->findChild<QLineEdit*>("field2");
        QVERIFY(name && phone);
        auto* nameError = dialog->findChild<QLabel*>("error1");
        auto* phoneError = dialog->findChild<QLabel*>("error2");
        QVERIFY(nameError && phoneError);
        QCOMPARE(dialog->focusWidget(), name); // the dialog opens on the name
        QTest::keyClicks(name, "Karim B");
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(dialog->focusWidget(), phone);
        QVERIFY(nameError->isHidden());
        QVERIFY(phoneError->isHidden());

        auto* add = dialog->findChild<QPushButton*>("ajouter");
        QVERIFY(add);
        QVERIFY(add->minimumHeight() >= 44);
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(nameError->isHidden());
        QVERIFY(phoneError->isVisible());
        QCOMPARE(phoneError->text(), "Text est vide");
        QVERIFY(m_peer.requestsTo("/torvane/addclient.php").isEmpty());

        QTest::keyClicks(phone, "0550111222");
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_COMPARE(m_peer.requestsTo("/torvane/addclient.php").size(), 1);
        QCOMPARE(m_peer.requestsTo("/torvane/addclient.php").first().form,
                 (QList<QPair<QString, QString>>{{"nom", "Karim B"}, {"telephone", "0550111222"}}));
        QTRY_VERIFY(name->text().isEmpty());
        QVERIFY(dialog->isVisible());
    }

    // The return, defect and bon dialogs take their shares of the window, not of the
    // counter's dialog.
    void returnDialogsShareTheWindow()
    {
        enter3* screen = open();
        screen->findChild<QToolButton*>("retour")->click();
        auto* returnDialog = screen->findChild<QDialog*>("returnDialog");
        QVERIFY(returnDialog);
        QCOMPARE(returnDialog->findChild<QLineEdit*>("returnField")->minimumWidth(),
                 int(1366 * 0.25));
        returnDialog->close();
        screen->findChild<QToolButton*>("probleme")->click();
        auto* defect = screen->findChild<QDialog*>("defectDialog");
        QVERIFY(defect);
        QCOMPARE(defect->findChild<QLineEdit*>("returnField")->minimumHeight(), int(768 * 0.10));
    }
};

QTEST_MAIN(TestSecondCounterView)
#include "tst_secondview.moc"
