/*
 * Tests uploading sale and stock lines to a cloud document store. saleDocument and stockDocument
 * map a server row to document fields, and Uploader sends the documents with a bounded number in
 * flight, counting added, failed and skipped lines. The settings page runs an upload that can
 * outlive the page. Two RecordingPeers play the cloud endpoint, which answers each POST as created
 * unless told otherwise, and the shop server that serves the venteh.php and vented.php lists. The
 * page reads those lists when it opens.
 */
#include "admin/para.h"
#include "admin/uploadrun.h"
#include "admin/uploads.h"
#include "recordingpeer.h"
#include "records/serverrow.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "testenv.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace shop;
using namespace shop::testing;

namespace {

// The path under which the cloud peer takes documents; its project segment matches
// SHOP_CLOUD_PROJECT.
const QByteArray kDocuments = "/v1/projects/shop-test/databases/(default)/documents";

// Returns a field's text, with list fields joined by "|", or "<absent>" when the document has no
// such field, so a missing field shows up in the comparison.
QString fieldOf(const CloudDocument& doc, const QString& name)
{
    for (const CloudDocument::Field& f : doc.fields()) {
        if (f.name == name)
            return f.type == CloudDocument::Type::StringList ? f.texts.join(u'|') : f.text;
    }
    return QStringLiteral("<absent>");
}

// A complete sale row; only unm varies, since it decides whether the line is sent.
ServerRow saleLine(const QString& unm)
{
    return ServerRow{{"id", "5"},
                     {"nomproduit", "Lait"},
                     {"prixg", "80"},
                     {"prixt", "100"},
                     {"prixbene", "20"},
                     {"codebar", "613"},
                     {"date", "2026-12-14"},
                     {"yearr", "2026"},
                     {"mois", "2026-12"},
                     {"unm", unm}};
}

// A successful creation reply for a POST.
Fixture created()
{
    return Fixture{200, R"({"name": "projects/shop-test/databases/(default)/documents/x/id1"})"};
}

} // namespace

class TestUploads : public QObject
{
    Q_OBJECT
    RecordingPeer m_cloud;
    RecordingPeer m_server;

    // The settings page inside a shown window, its sale lines (n of them) read.
    para* openPageWithLines(QWidget& window, int n)
    {
        QJsonArray lines;
        // Every line has the whole stamp "3", so none is skipped.
        for (int i = 0; i < n; ++i)
            lines.append(
                QJsonObject{{"id", QString::number(i)}, {"unm", "3"}, {"nomproduit", "Lait"}});
        m_server.serveRead("venteh.php", Fixture{200, QJsonDocument(lines).toJson()});
        m_server.serveRead("vented.php", Fixture{200, "[]"});
        auto* layout = new QVBoxLayout(&window);
        auto* page = new para;
        layout->addWidget(page);
        window.resize(1000, 700);
        window.show();
        // A timeout only warns, so the case's own checks report the failure.
        if (!QTest::qWaitFor([page] { return page->listsLoaded(); }, 5000))
            qWarning("the settings page did not read its lists");
        // Cleared so the case sees only the upload's POSTs.
        m_cloud.clearRequests();
        return page;
    }

private slots:
    void initTestCase()
    {
        usePreferencesInTempDir();
        QVERIFY(m_cloud.listen());
        QVERIFY(m_server.listen());
        qputenv("SHOP_CLOUD_ENDPOINT", m_cloud.baseUrl().toString().toUtf8());
        qputenv("SHOP_CLOUD_PROJECT", "shop-test");
        pointServerAt(m_server.baseUrl());
        m_cloud.serve("POST", kDocuments + "/vente", created());
        m_cloud.serve("POST", kDocuments + "/stock", created());
    }

    void init() { m_cloud.clearRequests(); }

    // Only a whole-number stamp is sent: "7" passes, while empty, "null" and "7.5" produce no
    // document.
    void saleDocuments_data()
    {
        QTest::addColumn<QString>("unm");
        QTest::addColumn<bool>("sent");
        QTest::newRow("stored stamp") << "7" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("fraction") << "7.5" << false;
    }
    void saleDocuments()
    {
        QFETCH(QString, unm);
        QFETCH(bool, sent);
        const std::optional<CloudDocument> doc = uploads::saleDocument(saleLine(unm), "0661");
        QCOMPARE(doc.has_value(), sent);
        if (!doc)
            return;
        QStringList names;
        for (const auto& f : doc->fields())
            names << f.name;
        // The field order is fixed; prixbene from the row is sent under the name priixbini, and
        // telephone comes from the second argument.
        QCOMPARE(names, QStringList({"id", "nomproduit", "prixg", "prixt", "priixbini", "codebar",
                                     "date", "yearr", "mois", "telephone", "unm"}));
        QCOMPARE(fieldOf(*doc, "unm"), unm); // uploaded as stored, never re-stamped
        QCOMPARE(fieldOf(*doc, "priixbini"), QString("20"));
        // An empty telephone argument is sent as the text null.
        QCOMPARE(fieldOf(*uploads::saleDocument(saleLine("7"), ""), "telephone"), QString("null"));
    }

    // A stock row becomes 16 fields. stock is sent as qt, time as date and anne as yearr, and
    // caseSearch lists each prefix of the product name. Keys missing from the row, and an empty
    // user, are sent as null.
    void stockDocuments()
    {
        const ServerRow lot{
            {"id", "9"},      {"nomproduit", "Lait"}, {"stock", "4"},   {"time", "2026-12-01"},
            {"anne", "2026"}, {"mois", "2026-12"},    {"etat", "false"}};
        const CloudDocument doc = uploads::stockDocument(lot, "0661", "");
        QCOMPARE(doc.fields().size(), 16);
        QCOMPARE(fieldOf(doc, "etat"), QString("false"));
        // For "Lait" the prefixes are L, La, Lai and Lait.
        QCOMPARE(fieldOf(doc, "caseSearch"), QString("L|La|Lai|Lait"));
        QCOMPARE(fieldOf(doc, "date"), QString("2026-12-01"));
        QCOMPARE(fieldOf(doc, "qt"), QString("4"));
        QCOMPARE(fieldOf(doc, "yearr"), QString("2026"));
        QCOMPARE(fieldOf(doc, "user"), QString("null"));
        QCOMPARE(fieldOf(doc, "prixg"), QString("null")); // a key missing from the row
    }

    // Every addition settles before the counts are given: refused ones count as failed.
    void countsCoverRefusedAndSkipped()
    {
        // The first three POSTs get a 500, so 7 of the 10 sendable lines succeed.
        for (int i = 0; i < 3; ++i)
            m_cloud.serveNext("POST", kDocuments + "/vente", Fixture{500, "{}"});
        QList<ServerRow> rows;
        for (int i = 0; i < 10; ++i)
            rows << saleLine("7");
        // The eleventh line has an empty stamp, so it is counted as skipped and never sent.
        rows << saleLine("");
        uploads::Uploader run("vente", rows,
                              [](const ServerRow& r) { return uploads::saleDocument(r, "0661"); });
        QSignalSpy finished(&run, &uploads::Uploader::finished);
        run.start();
        QVERIFY(finished.wait(10000));
        const auto counts = finished.at(0).at(0).value<uploads::Counts>();
        QCOMPARE(counts.added, 7);
        QCOMPARE(counts.failed, 3);
        QCOMPARE(counts.skipped, 1);
        QCOMPARE(uploads::summary(counts, true),
                 QString("11 lignes : 7 ajoutés, 3 échoués, 1 ignorés"));
    }

    void atMostEightInFlight()
    {
        // 10000 lines give the window of concurrent requests time to fill; the peak must equal
        // kInFlight and never exceed it.
        QList<ServerRow> rows(10000, saleLine("7"));
        uploads::Uploader run("vente", rows,
                              [](const ServerRow& r) { return uploads::saleDocument(r, "0661"); });
        QSignalSpy finished(&run, &uploads::Uploader::finished);
        run.start();
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.at(0).at(0).value<uploads::Counts>().added, 10000);
        QCOMPARE(run.peakInFlight(), uploads::Uploader::kInFlight);
        // One request per line, so nothing was sent twice.
        QCOMPARE(m_cloud.requests().size(), 10000);
    }

    // The page copies what it read when it opened: with no list, a press does nothing; a
    // second press while an upload runs is ignored; the dialog comes once all have settled.
    void pageUploadsTheListsItRead()
    {
        // With the server unreachable the page reads no lists, so a press sends nothing and opens
        // no dialog.
        pointServerAt(unusedBaseUrl());
        {
            // Scoped so this page is destroyed before the second one is built.
            para page;
            QTest::qWait(300);
            page.uploadSales();
            QTest::qWait(100);
            QVERIFY(m_cloud.requests().isEmpty());
            QVERIFY(!page.dialog());
        }
        pointServerAt(m_server.baseUrl());
        QJsonObject line{{"id", "1"}, {"unm", "3"}, {"nomproduit", "Lait"}};
        // Two lines, so exactly two POSTs are expected.
        m_server.serveRead("venteh.php",
                           Fixture{200, QJsonDocument(QJsonArray{line, line}).toJson()});
        m_server.serveRead("vented.php", Fixture{200, "[]"});
        para page;
        QTRY_VERIFY(page.listsLoaded());
        QSignalSpy ended(&page, &para::uploadEnded);
        page.uploadSales();
        // The second press comes while the first upload runs and is ignored, which leaves one
        // uploadEnded and two requests.
        page.uploadSales();
        QVERIFY(ended.wait(10000));
        // An extra wait so that a late second uploadEnded would still be counted.
        QTest::qWait(200);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(m_cloud.requests().size(), 2);
        auto* end = page.findChild<QDialog*>("uploadEnd");
        QVERIFY(end);
        QCOMPARE(end->findChild<QLabel*>("counts")->text(), QString("2 سطر: تمت إضافة 2، فشل 0"));
    }

    // An upload belongs to the window: leaving the settings page right after the press
    // neither stops it nor loses its end dialog, which counts every line.
    void leavingThePageKeepsTheUpload()
    {
        QWidget window;
        auto* page = openPageWithLines(window, 300);
        // Tile 4 uploads the sales.
        QTest::mouseClick(page->tiles()[4], Qt::LeftButton);
        QTRY_VERIFY(!m_cloud.requests().isEmpty());
        // The page is deleted mid-upload; the end dialog is then looked for under the window.
        delete page;
        QDialog* end = nullptr;
        // Allows up to 60 s for all 300 lines.
        QTRY_VERIFY_WITH_TIMEOUT((end = window.findChild<QDialog*>("uploadEnd")), 60000);
        QCOMPARE(end->findChild<QLabel*>("counts")->text(),
                 QString("300 سطر: تمت إضافة 300، فشل 0"));
        QCOMPARE(m_cloud.requests().size(), 300);
        end->close();
    }

    // Escape puts the progress away; an upload that ends while the seller is on another screen
    // opens nothing over it, and the next settings page tells its counts.
    void anUnwatchedEndWaitsForTheSettingsPage()
    {
        QWidget window;
        auto* page = openPageWithLines(window, 200);
        QTest::mouseClick(page->tiles()[4], Qt::LeftButton);
        QPointer<QDialog> progress = window.findChild<QDialog*>("uploadProgress");
        QVERIFY(progress);
        // Escape goes to the active window, so the case first waits for that window to be the
        // progress dialog.
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == progress; }));
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !progress || !progress->isVisible(); }));
        // Another widget takes the page's place, as when the seller moves to another screen.
        window.layout()->addWidget(new QLabel("another screen"));
        delete page;
        // Waits on UploadRun's own state rather than on a page, since no settings page exists at
        // this point.
        QVERIFY(QTest::qWaitFor([] { return !uploads::UploadRun::running("vente"); }, 60000));
        QCOMPARE(m_cloud.requests().size(), 200);
        QVERIFY(!window.findChild<QDialog*>("uploadEnd"));

        // Adding a new settings page is what brings up the pending end dialog with its counts.
        window.layout()->addWidget(new para);
        QDialog* end = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (end = window.findChild<QDialog*>("uploadEnd")); }));
        QCOMPARE(end->findChild<QLabel*>("counts")->text(),
                 QString("200 سطر: تمت إضافة 200، فشل 0"));
        end->close();
    }

    // While it runs, a bar over the window counts the settled lines, up to all of them.
    void progressCountsTheLines()
    {
        QWidget window;
        auto* page = openPageWithLines(window, 120);
        QTest::mouseClick(page->tiles()[4], Qt::LeftButton);
        // The bar is under the window and visible as soon as the upload starts, with one step per
        // line.
        auto* bar = window.findChild<QProgressBar*>();
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->maximum(), 120);
        QList<int> seen;
        // Records every value change to check that the count never goes back and ends at 120.
        connect(bar, &QProgressBar::valueChanged, this, [&seen](int value) { seen << value; });
        QDialog* end = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((end = window.findChild<QDialog*>("uploadEnd")), 60000);
        // More than two values shows the bar moved in steps rather than jumping from start to end.
        QVERIFY(seen.size() > 2);
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        QCOMPARE(seen.last(), 120);
        end->close();
    }
};

QTEST_MAIN(TestUploads)
#include "tst_uploads.moc"
