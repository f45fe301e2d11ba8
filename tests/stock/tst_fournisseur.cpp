/*
 * Drives the suppliers' stock screen against a local recording peer that serves canned lot,
 * catalogue and sale rows and answers every write script with "ok". initTestCase sets up the peer,
 * a preference file and the French language once. Before each test, init empties the recorded
 * requests and asked questions. openAndPick opens a screen, picks supplier "A" at "0661" and
 * clears the requests that pick caused, so each test checks only the posts its own actions make.
 * The tests cover the sales figures, the Arabic texts, the drop-down pick, emptying, editing and
 * deleting lots.
 */
#include "platform/questionseam.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "stock/fournisseur.h"
#include "stock/stockwidgets.h"
#include "stockfixtures.h"
#include "suggestionpick.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace shop;
using namespace shop::testing;

namespace {

// Builds one sale line of product "A" from saleRow, then sets the lot id, the supplier phone that
// decides whether the line belongs to the picked supplier, and the two amounts the figures add up.
// A non-zero retour keeps the line out of the sold figures, as the first test shows.
QJsonObject sale(const QString& id, const QString& phone, const QString& prixt,
                 const QString& prixbene, const QString& retour = "0")
{
    QJsonObject line = saleRow("A", "1", "treu", retour);
    line["id"] = id;
    line["numfornuseur"] = phone;
    line["prixt"] = prixt;
    line["prixbene"] = prixbene;
    return line;
}

} // namespace

class TestFournisseur : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Shared by every test; each test clears its recorded requests before asserting on them.
    RecordingPeer m_peer;

    // A load timeout only warns, so the failure shows up in a later comparison. The 50 ms wait
    // lets the reloads started by the pick go out before the requests are cleared; clearing sooner
    // would leave them in a test's postedScripts.
    std::unique_ptr<fournisseur> openAndPick()
    {
        auto screen = std::make_unique<fournisseur>();
        if (!QTest::qWaitFor([&] { return screen->listsLoaded(); }))
            qWarning("the suppliers' screen did not load");
        screen->pick("A", "0661");
        QTest::qWait(50); // the reloads the pick started
        m_peer.clearRequests();
        return screen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        // Keeps the tests' preferences in the temporary directory.
        PreferenceStore::useFile(m_dir.filePath("p.json"));
        PreferenceStore::instance().setText("langage", "Francer");
        pointServerAt(m_peer.baseUrl());
        // Lots 7 and 9 of "A" (9 active), one of "B".
        QJsonObject old = lotRow("7", "A", "150", "10", "false");
        m_peer.serveRead("vented.php", Fixture{200, rowsJson({old, lotRow("8", "B", "10"),
                                                              lotRow("9", "A", "160")})});
        // The search offers the catalogue's suppliers: "A" of "Atlas", "B" of "Bachir".
        QJsonObject other = lotRow("8", "B", "10");
        other["nomfornuseur"] = "Bachir";
        other["numfornuseur"] = "0777";
        m_peer.serveRead("vessale.php", Fixture{200, rowsJson({other, lotRow("9", "A", "160")})});
        // Five sales of lot 7: three plain lines at 0661, one line of the other supplier at 0777,
        // and one line at 0661 with retour 200; the first test's figures come from these.
        m_peer.serveRead(
            "venteh.php",
            Fixture{200, rowsJson({sale("7", "0661", "200", "50"), sale("7", "0661", "200", "50"),
                                   sale("7", "0661", "250", "100"), sale("7", "0777", "999", "1"),
                                   sale("7", "0661", "200", "50", "200")})});
        // Every write answers 200 "ok", so posts succeed and tests can assert which scripts were
        // called.
        for (const char* script :
             {"modproduit.php", "suppro.php", "modeprod.php", "supproduit.php"})
            m_peer.serveWrite(QString::fromLatin1(script), Fixture{200, "ok"});
    }

    void cleanupTestCase() { QTest::qWait(300); }

    // Runs before each test, so questions and requests left by the previous test do not show up in
    // this one's asserts.
    void init()
    {
        QuestionSeam::clearAsked();
        m_peer.clearRequests();
    }

    void aPickListsTheLotsAndATapCountsTheSupplierSales()
    {
        auto screen = openAndPick();
        QCOMPARE(screen->table()->rowCount(), 2);
        QCOMPARE(screen->table()->item(0, 1)->text(), "150DA");
        QCOMPARE(screen->supplierLines().size(), 4); // the other supplier's line is out
        // Row 0 is lot 7. Of its four 0661 lines the returned one is left out: sold 3, total
        // 200+200+250 = 650, profit 50+50+100 = 200, and the rest shown is 7.
        screen->tapRow(0);
        QCOMPARE(screen->figuresLabel(0)->text(), "Quantité vendue:3");
        QCOMPARE(screen->figuresLabel(1)->text(), "Quantité Rest: 7 ");
        QCOMPARE(screen->figuresLabel(2)->text(), "Total vendue:650.0DA");
        QCOMPARE(screen->figuresLabel(3)->text(), "Bènèfices: 200.0DA ");
    }

    // An Arabic shop reads the page in Arabic, right to left: its headers, figures, hints and
    // buttons carry no French word.
    void anArabicShopReadsThePageInArabic()
    {
        PreferenceStore::instance().setText("langage", "arabe");
        // The guard puts French back even when a check fails, so later tests still see French
        // texts.
        auto restore =
            qScopeGuard([] { PreferenceStore::instance().setText("langage", "Francer"); });
        auto screen = openAndPick();
        screen->tapRow(0);
        QCOMPARE(screen->layoutDirection(), Qt::RightToLeft);
        QStringList texts;
        for (int c = 0; c < screen->table()->columnCount(); ++c)
            texts << screen->table()->horizontalHeaderItem(c)->text();
        for (int i = 0; i < 4; ++i)
            texts << screen->figuresLabel(i)->text().remove("DA");
        for (const QLabel* label : screen->findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : screen->findChildren<QAbstractButton*>())
            texts << button->text() << button->toolTip().section(':', 0, 0);
        texts << screen->searchField()->placeholderText();
        // Two or more Latin letters, accented ones included, count as a foreign word; the currency
        // suffix "DA" is removed first, and single letters pass.
        static const QRegularExpression word("[A-Za-zÀ-ÿ]{2,}");
        for (const QString& text : std::as_const(texts))
            QVERIFY2(!word.match(QString(text).remove("DA")).hasMatch(), qPrintable(text));
    }

    // The supplier's product picked in the drop-down, after the field once lost the focus,
    // lists that product's lots and that supplier's sales.
    void aPickFromTheDropDownListsTheLots()
    {
        auto screen = std::make_unique<fournisseur>();
        screen->resize(1366, 700);
        QVERIFY(QTest::qWaitFor([&] { return screen->listsLoaded(); }));
        // "atl" matches the supplier "Atlas" served by vessale.php; suggestion 0 leads to the same
        // lots and lines as pick("A", "0661").
        QVERIFY(testing::pickSuggestion(screen->searchField(), "atl", 0));
        QCOMPARE(screen->table()->rowCount(), 2);
        QCOMPARE(screen->table()->item(0, 1)->text(), "150DA");
        QCOMPARE(screen->supplierLines().size(), 4);
    }

    void viderAsksFirst()
    {
        auto screen = std::make_unique<fournisseur>();
        QVERIFY(QTest::qWaitFor([&] { return screen->listsLoaded(); }));
        // With nothing picked, the question offers only "Annuler".
        QuestionSeam::setNextAnswer(0);
        QTest::mouseClick(screen->viderButton(), Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(QuestionSeam::asked().last().buttons, QStringList{"Annuler"});
        screen->pick("A", "0661");
        QTest::qWait(50);
        m_peer.clearRequests();
        QuestionSeam::setNextAnswer(1); // "Annuler"
        QTest::mouseClick(screen->viderButton(), Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(postedScripts(m_peer.requests()).isEmpty());
        // Confirming posts supproduit.php with the product name as its only form field.
        QuestionSeam::setNextAnswer(0);
        QTest::mouseClick(screen->viderButton(), Qt::LeftButton);
        QTRY_COMPARE(postedScripts(m_peer.requests()), QStringList{"supproduit.php"});
        QCOMPARE(m_peer.requests().last().form, (QList<QPair<QString, QString>>{{"nom", "A"}}));
    }

    // Each row types one value into one field of the edit dialog, and the dialog must reject it: a
    // fraction or a negative number.
    void anEditPostsWholePricesOnly_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("real purchase price") << 1 << "12.5";
        QTest::newRow("negative purchase price") << 1 << "-5";
        QTest::newRow("negative sale price") << 2 << "-200";
        QTest::newRow("negative reduced price") << 4 << "-1";
        QTest::newRow("negative stock") << 3 << "-3";
    }
    void anEditPostsWholePricesOnly()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        auto screen = openAndPick();
        // Row 1 is lot 9, whose price field reads 160.
        auto* dialog = static_cast<FormPrompt*>(screen->editRow(1));
        QCOMPARE(dialog->text(1), "160");
        const QString kept = dialog->text(field);
        dialog->field(field)->clear();
        QTest::keyClicks(dialog->field(field), typed);
        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(postedScripts(m_peer.requests()).isEmpty());
        // A rejected value posts nothing, shows a message in slot 4 and leaves the dialog open.
        QVERIFY(!dialog->message(4).isEmpty());
        QVERIFY(dialog->isVisible());

        // After the field is restored and the whole price 100 is typed, the same dialog posts
        // once, with its form keys in this order and the lot id 9.
        dialog->field(field)->clear();
        QTest::keyClicks(dialog->field(field), kept);
        dialog->field(1)->clear();
        QTest::keyClicks(dialog->field(1), "100");
        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        QTRY_COMPARE(postedScripts(m_peer.requests()), QStringList{"modproduit.php"});
        const RecordedRequest post = m_peer.requests().last();
        QCOMPARE(formKeys(post), (QStringList{"codebar", "id", "nomproduit", "prixg", "prixt",
                                              "priixbini", "stock", "prixt2"}));
        QCOMPARE(formValue(post, "id"), "9");
        QCOMPARE(formValue(post, "priixbini"), "50.0");
    }

    void deletingTheActiveLotHandsOverFirst_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("posts");
        // Row 1 is the active lot 9: it first posts modeprod.php carrying id 7, the other lot of
        // "A", then suppro.php. Row 0, lot 7, posts only suppro.php.
        QTest::newRow("active") << 1 << QStringList{"modeprod.php", "suppro.php"};
        QTest::newRow("inactive") << 0 << QStringList{"suppro.php"};
    }
    void deletingTheActiveLotHandsOverFirst()
    {
        QFETCH(int, row);
        auto screen = openAndPick();
        screen->deleteRow(row);
        QFETCH(QStringList, posts);
        QTRY_COMPARE(postedScripts(m_peer.requests()), posts);
        if (row == 1)
            QCOMPARE(formValue(m_peer.requests().first(), "id"), "7");
        QCOMPARE(screen->table()->rowCount(), 2); // the row stays until the next pick
    }
};

QTEST_MAIN(TestFournisseur)
#include "tst_fournisseur.moc"
