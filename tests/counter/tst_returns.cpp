#include "counter/enter.h"
#include "counter/returns.h"
#include "counterfixtures.h"
#include "documents/code.h"
#include "logcapture.h"
#include "noticecheck.h"
#include "platform/connectivity.h"
#include "recordingpeer.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/fonts.h"
#include "widgets/listtable.h"
#include "widgets/notice.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

// A sale line as venteh.php answers it.
QJsonObject sold(const QString& idd, const QString& codebar, const QString& qt,
                 const QString& numbon = QStringLiteral("5551"),
                 const QString& date = QStringLiteral("2024-03-01"))
{
    return QJsonObject{
        {"idd", idd},      {"id", "7"},       {"codebar", codebar}, {"nomproduit", "Stylo"},
        {"prixg", "800"},  {"prixt", "1200"}, {"prixbene", "400"},  {"prixbene2", "390"},
        {"prixg2", "790"}, {"qt", qt},        {"retour", "0"},      {"verssement", "0"},
        {"cridi", "0"},    {"taille", "XL"},  {"numbon", numbon},   {"date", date},
        {"etat", "treu"}};
}

const QByteArray kLine = "/torvane/advente.php";
const QByteArray kMark = "/torvane/retour.php";
const QByteArray kDefect = "/torvane/retourstock.php";

QLineEdit* fieldOf(const ReturnDesk* desk)
{
    return desk->dialog() ? desk->dialog()->findChild<QLineEdit*>("returnField") : nullptr;
}

QList<QToolButton*> rowIcons(const ReturnDesk* desk)
{
    QList<QToolButton*> icons;
    if (desk->dialog()) {
        for (QToolButton* icon : desk->dialog()->findChildren<QToolButton*>("returnLine"))
            if (!icon->parentWidget()->isHidden())
                icons << icon;
    }
    return icons;
}

// Where a label's text is drawn, in `in`'s coordinates: wider than the label when it does not
// fit (the part beyond is cut off, and the eye reads it into the next cell).
QRect textRect(const QLabel* label, const QWidget* in)
{
    // As the label paints plain text: aligned and laid out in the text's own direction.
    const Qt::LayoutDirection direction =
        label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    int flags =
        int(QStyle::visualAlignment(direction, label->alignment())) |
        (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    if (label->wordWrap())
        flags |= Qt::TextWordWrap;
    const QRect drawn =
        label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text());
    return drawn.translated(label->mapTo(in, QPoint()));
}

const QString kScanned = QStringLiteral("6130000000081");

} // namespace

// The first counter's returns: F3 and the return button, the defect report, the bon recall
// with its returns and its reprint, each against a recording peer.
class TestReturns : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    RecordingPeer m_peer;

    std::unique_ptr<enter> counter(const QList<QJsonObject>& sales)
    {
        m_peer.serveRead("venteh.php", Fixture{200, jsonArray(sales)});
        auto screen = counterWithScans("Amal", {});
        if (!QTest::qWaitFor(
                [&] { return !screen->returnDesk()->returnLines().isEmpty() || sales.isEmpty(); }))
            qWarning("the sale lines of the returns did not load");
        m_peer.clearRequests();
        return screen;
    }

    // Opens the bon dialog of `bon` on the counter.
    bool recallBon(enter& screen, const QString& bon)
    {
        ReturnDesk* desk = screen.returnDesk();
        desk->openBon();
        QLineEdit* field = fieldOf(desk);
        if (!field)
            return false;
        QTest::keyClicks(field, bon);
        QDialog* dialog = desk->dialog();
        if (!dialog || dialog->objectName() != u"bonDialog")
            return false;
        // The rows are drawn once the dialog is up.
        auto* area = dialog->findChild<QStackedWidget*>("bonArea");
        return area && QTest::qWaitFor([area] { return area->currentIndex() == 1; });
    }

    // The counter shown and active at 1366 x 768, and its bon prompt opened by a click on
    // "retour un produit avec date", its field holding the keys; false when any step did not come.
    bool bonPromptByClick(enter& screen)
    {
        screen.resize(1366, 768);
        screen.show();
        screen.activateWindow();
        if (!QTest::qWaitForWindowActive(&screen))
            return false;
        QTest::mouseClick(screen.findChild<QToolButton*>("retourDate"), Qt::LeftButton);
        ReturnDesk* desk = screen.returnDesk();
        return QTest::qWaitFor([desk] { return fieldOf(desk) && fieldOf(desk)->hasFocus(); });
    }

    // The counter shown at `window`'s size with bon 5551's list open, its `lines` rows and what
    // each hands back drawn and laid out before anything is measured; nullptr when any step
    // did not come.
    QDialog* bonListLaidOut(enter& screen, QSize window, qsizetype lines)
    {
        screen.resize(window);
        screen.show();
        if (!QTest::qWaitForWindowExposed(&screen) || !recallBon(screen, "5551"))
            return nullptr;
        QDialog* dialog = screen.returnDesk()->dialog();
        if (!QTest::qWaitForWindowExposed(dialog) || !QTest::qWaitFor([dialog, lines] {
                return std::ranges::count_if(
                           dialog->findChildren<QLabel*>("handBack"),
                           [](const QLabel* label) { return label->isVisible(); }) == lines;
            }))
            return nullptr;
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return dialog;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        Connectivity::setForTests(Connectivity::Kind::Wifi);
    }

    void cleanupTestCase() { QTest::qWait(300); }

    void init()
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore::instance().setText("langage", "Francer");
        PreferenceStore::instance().setText("user", "Amine");
        PreferenceStore::instance().setText("telephone", "0550");
        pointServerAt(m_peer.baseUrl());
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({lot("A", "Stylo", "150")})});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        m_peer.serveRead("crid1.php", Fixture{200, "[]"});
        m_peer.serveWrite("advente.php", Fixture{200, ""});
        m_peer.serveWrite("retour.php", Fixture{200, ""});
        m_peer.serveWrite("retourstock.php", Fixture{200, ""});
        Clock::reset();
    }

    void cleanup()
    {
        Clock::reset();
        QTest::qWait(50);
    }

    void whichLineEachDialogReturns_data()
    {
        QTest::addColumn<bool>("f3");
        QTest::addColumn<QString>("idd");
        // A line of 1 sold, then a line of 2: the return button takes the one of quantity 1,
        // F3 the newest whatever its quantity.
        QTest::newRow("return button: quantity 1") << false << "1";
        QTest::newRow("F3: the newest, any quantity") << true << "2";
    }

    void whichLineEachDialogReturns()
    {
        QFETCH(bool, f3);
        QFETCH(QString, idd);
        auto screen = counter({sold("1", "111", "1"), sold("2", "111", "2")});
        if (f3)
            screen->command(CounterCommand::ReturnDialog);
        else
            screen->findChild<QToolButton*>("retour")->click();
        ReturnDesk* desk = screen->returnDesk();
        QSignalSpy returned(desk, &ReturnDesk::lineReturned);
        QTest::keyClicks(fieldOf(desk), "111");
        QVERIFY(returned.wait(3000));
        QCOMPARE(returned.first().first().toString(), idd);
        const QList<RecordedRequest> lines = m_peer.requestsTo(kLine);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(formValue(lines.first(), "nomproduit"), "Stylo(R)");
        // Every piece of the line came back: its whole price.
        QCOMPARE(formValue(lines.first(), "retour"), f3 ? "2400" : "1200");
        QCOMPARE(formValue(lines.first(), "numbon"), "111");
        QCOMPARE(formValue(lines.first(), "user"), "Amine");
        QCOMPARE(formValue(m_peer.requestsTo(kMark).value(0), "nom"), idd);
        // The first counter keeps the dialog for the next product, its field emptied.
        QVERIFY(desk->dialog());
        QCOMPARE(fieldOf(desk)->text(), QString());
    }

    // The open lines of a code differ in what their return gives back, or to whom: F3 lists
    // them, newest first, and the seller picks the sale brought back with the keys. Alike
    // lines stay one scan.
    void differingLinesAreChosenFromAList_data()
    {
        QTest::addColumn<QString>("key"); // the older line's value that differs
        QTest::addColumn<QString>("value");
        QTest::newRow("on credit and cash") << "cridi"
                                            << "1200";
        QTest::newRow("two clients") << "telephone"
                                     << "0777000111";
        QTest::newRow("two sizes") << "taille"
                                   << "M";
        QTest::newRow("two prices") << "prixt"
                                    << "1000";
        QTest::newRow("alike: no list") << ""
                                        << "";
    }
    void differingLinesAreChosenFromAList()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QJsonObject older = sold("1", "111", "1");
        if (!key.isEmpty())
            older.insert(key, value);
        auto screen = counter({older, sold("2", "111", "1")});
        dismissNotices(screen.get());
        QTest::keyClick(screen->scanField(), Qt::Key_F3);
        ReturnDesk* desk = screen->returnDesk();
        QTRY_VERIFY(fieldOf(desk));
        QSignalSpy returned(desk, &ReturnDesk::lineReturned);
        QTest::keyClicks(fieldOf(desk), "111");
        QTest::keyClick(fieldOf(desk), Qt::Key_Return);
        if (key.isEmpty()) {
            QVERIFY(returned.wait(3000));
            QCOMPARE(returned.first().first().toString(), u"2"_s);
            QVERIFY(!desk->dialog()->findChild<QDialog*>("returnPick"));
            return;
        }
        QDialog* pick = nullptr;
        QTRY_VERIFY((pick = desk->dialog()->findChild<QDialog*>("returnPick")));
        auto* list = pick->findChild<QListWidget*>("returnChoices");
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        QVERIFY(list->hasFocus());
        // Day, time, client, size, price and what was paid, the newest first.
        QVERIFY2(list->item(1)->text().contains(u"2024-03-01"), qPrintable(list->item(1)->text()));
        QVERIFY2(list->item(1)->text().contains(key == u"cridi" ? u"crédit"_s : u"comptant"_s),
                 qPrintable(list->item(1)->text()));
        QVERIFY(m_peer.requestsTo(kMark).isEmpty()); // nothing taken back before the pick
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(returned.wait(3000));
        QCOMPARE(returned.first().first().toString(), u"1"_s);
        QCOMPARE(formValue(m_peer.requestsTo(kMark).value(0), "nom"), u"1"_s);
        QCOMPARE(m_peer.requestsTo(kLine).size(), 1);
    }

    // Escape on the list takes nothing back and says so.
    void givingUpThePickTakesNothingBack()
    {
        QJsonObject older = sold("1", "111", "1");
        older.insert("taille", "M");
        auto screen = counter({older, sold("2", "111", "1")});
        dismissNotices(screen.get());
        QTest::keyClick(screen->scanField(), Qt::Key_F3);
        ReturnDesk* desk = screen->returnDesk();
        QTRY_VERIFY(fieldOf(desk));
        QTest::keyClicks(fieldOf(desk), "111");
        QTest::keyClick(fieldOf(desk), Qt::Key_Return);
        QPointer<QDialog> pick;
        QTRY_VERIFY((pick = desk->dialog()->findChild<QDialog*>("returnPick")));
        QTest::keyClick(pick->findChild<QListWidget*>("returnChoices"), Qt::Key_Escape);
        QTRY_VERIFY(!pick);
        QTRY_VERIFY(noticeNames(screen.get(), u"annulé"_s));
        QVERIFY(m_peer.requestsTo(kLine).isEmpty());
        QVERIFY(m_peer.requestsTo(kMark).isEmpty());
    }

    // A burst of scans into F3 or the return button's dialog: twenty sold pieces, a code
    // never sold, then the twenty again. Each code is taken on its own while the returns are
    // on their way: every piece is taken back once, and each refusal names its own code.
    void burstTakesEachCodeOnItsOwn_data()
    {
        QTest::addColumn<bool>("f3");
        QTest::newRow("F3") << true;
        QTest::newRow("return button") << false;
    }

    void burstTakesEachCodeOnItsOwn()
    {
        QFETCH(bool, f3);
        constexpr int kPieces = 20;
        const auto code = [](int i) {
            return QStringLiteral("76130000000%1").arg(i, 2, 10, QChar(u'0'));
        };
        QList<QJsonObject> sales;
        for (int i = 0; i < kPieces; ++i)
            sales << sold(QString::number(i + 1), code(i), "1");
        auto screen = counter(sales);
        dismissNotices(screen.get());
        if (f3)
            screen->command(CounterCommand::ReturnDialog);
        else
            screen->findChild<QToolButton*>("retour")->click();
        ReturnDesk* desk = screen->returnDesk();
        QTRY_VERIFY(fieldOf(desk));
        QSignalSpy returned(desk, &ReturnDesk::lineReturned);
        QStringList scans;
        for (int i = 0; i < kPieces; ++i)
            scans << code(i);
        scans << QStringLiteral("7613000000999");
        for (int i = 0; i < kPieces; ++i)
            scans << code(i);
        for (const QString& scan : scans) {
            QTest::keyClicks(fieldOf(desk), scan);
            QTest::keyClick(fieldOf(desk), Qt::Key_Return);
        }
        QTRY_COMPARE(returned.size(), kPieces);
        QTest::qWait(200);
        QCOMPARE(returned.size(), kPieces);
        QStringList bons;
        for (const RecordedRequest& line : m_peer.requestsTo(kLine))
            bons << formValue(line, "numbon");
        QCOMPARE(bons, scans.mid(0, kPieces));
        QCOMPARE(fieldOf(desk)->text(), QString());
        // The last code's own refusal: taken back already, not a code joined to others.
        QStringList texts;
        for (QWidget* notice : screen->findChildren<QWidget*>("notice"))
            for (QLabel* label : notice->findChildren<QLabel*>())
                texts << label->text();
        QVERIFY2(texts.join(u'|').contains(u"a déjà été retourné"), qPrintable(texts.join(u'|')));
        // Above it, all the burst took back while the notice was up: each line, and the sum
        // to hand back first; a notice never taller than its bound, its lines scrolling.
        const QString said = texts.join(u'|');
        QCOMPARE(said.count(u"Retourné : Stylo × 1"), kPieces);
        QVERIFY2(said.contains(sale::handBackText(kPieces * 1200).first + u" (20 lignes)"),
                 qPrintable(said));
        for (QWidget* notice : screen->findChildren<QWidget*>("notice"))
            QVERIFY(notice->height() <= screen->height() / 2);
    }

    // A burst of 40 returns: the notice that gathers them shows long enough for its length,
    // counted from its last change, and the first return's notice is the one that grows.
    // Its button still ends it at once.
    void gatheredNoticeStaysForItsLength()
    {
        constexpr int kShown = 300;
        Notice::setTimes(kShown, 1);
        const auto times = qScopeGuard([] { Notice::setTimes(); });
        constexpr int kPieces = 40;
        const auto code = [](int i) {
            return QStringLiteral("76130000000%1").arg(i, 2, 10, QChar(u'0'));
        };
        QList<QJsonObject> sales;
        for (int i = 0; i < kPieces; ++i)
            sales << sold(QString::number(i + 1), code(i), "1");
        auto screen = counter(sales);
        screen->resize(1280, 800);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        dismissNotices(screen.get());
        screen->command(CounterCommand::ReturnDialog);
        ReturnDesk* desk = screen->returnDesk();
        QTRY_VERIFY(fieldOf(desk));
        QSignalSpy returned(desk, &ReturnDesk::lineReturned);
        QTest::keyClicks(fieldOf(desk), code(0));
        QTest::keyClick(fieldOf(desk), Qt::Key_Return);
        QTRY_COMPARE(returned.size(), 1);
        const QPointer<QWidget> first = screen->findChild<QWidget*>("notice");
        QVERIFY(first);
        for (int i = 1; i < kPieces; ++i) {
            QTest::keyClicks(fieldOf(desk), code(i));
            QTest::keyClick(fieldOf(desk), Qt::Key_Return);
        }
        QElapsedTimer sinceLast;
        QTRY_VERIFY2_WITH_TIMEOUT(returned.size() == kPieces && (sinceLast.start(), true),
                                  qPrintable(QString::number(returned.size())), 20000);
        QVERIFY2(first && noticeNames(screen.get(), u"(40 lignes)"_s),
                 "the first notice was replaced");
        // Forty lines and the sum are read well past a three-line notice's time.
        QTRY_VERIFY_WITH_TIMEOUT(!first || first->isHidden() || first->objectName() != u"notice",
                                 60000);
        QVERIFY2(sinceLast.elapsed() >= 4 * kShown,
                 qPrintable(QString::number(sinceLast.elapsed())));

        // Its button ends it at once, however long it would have stayed.
        Notice::setTimes(60000, 1);
        QTest::keyClicks(fieldOf(desk), code(0));
        QTest::keyClick(fieldOf(desk), Qt::Key_Return);
        QTRY_VERIFY(noticeNames(screen.get(), u"a déjà été retourné"_s));
        auto* notice = screen->findChild<Notice*>("notice");
        QVERIFY(notice);
        QTest::mouseClick(notice->button(), Qt::LeftButton);
        QTRY_COMPARE(shownNotice(screen.get()), QString());
    }

    void failedPostsStopTheChain_data()
    {
        QTest::addColumn<int>("lineStatus");
        QTest::addColumn<int>("markStatus");
        QTest::addColumn<int>("marks");
        QTest::newRow("return line refused: not marked") << 500 << 200 << 0;
        QTest::newRow("mark refused: the line stays to return") << 200 << 500 << 1;
    }

    void failedPostsStopTheChain()
    {
        QFETCH(int, lineStatus);
        QFETCH(int, markStatus);
        QFETCH(int, marks);
        auto screen = counter({sold("1", "111", "1")});
        m_peer.serveNext("POST", kLine, Fixture{lineStatus, ""});
        m_peer.serveNext("POST", kMark, Fixture{markStatus, ""});
        screen->command(CounterCommand::ReturnDialog);
        ReturnDesk* desk = screen->returnDesk();
        QSignalSpy returned(desk, &ReturnDesk::lineReturned);
        QTest::keyClicks(fieldOf(desk), "111");
        QTRY_COMPARE(m_peer.requestsTo(kLine).size(), 1);
        QTest::qWait(200);
        QCOMPARE(m_peer.requestsTo(kMark).size(), marks);
        QCOMPARE(returned.size(), 0);
        QCOMPARE(fieldOf(desk)->text(), "111");
        // Enter tries again; now both posts succeed, and the return line goes under the same
        // write key, so a server that stored the first one keeps one.
        QTest::keyClick(fieldOf(desk), Qt::Key_Return);
        QVERIFY(returned.wait(3000));
        const QList<RecordedRequest> lines = m_peer.requestsTo(kLine);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).header("Idempotency-Key"), lines.at(1).header("Idempotency-Key"));
        // Taken back once: the same scan finds nothing more.
        m_peer.clearRequests();
        QTest::keyClicks(fieldOf(desk), "111");
        QTest::keyClick(fieldOf(desk), Qt::Key_Return);
        QTest::qWait(200);
        QVERIFY(m_peer.requestsTo(kLine).isEmpty());
        QVERIFY(m_peer.requestsTo(kMark).isEmpty());
    }

    void failedReturnIsNotSentAgainWhenTheLinesArrive()
    {
        // The lines asked for when the dialog opens come back after the seller's own try
        // failed: the failure stands until the seller tries again.
        auto screen = counter({sold("1", "111", "1")});
        LocalServer::setTransferTimeouts(std::chrono::milliseconds(1500), std::chrono::seconds(5));
        const auto restore = qScopeGuard([] {
            LocalServer::setTransferTimeouts(std::chrono::seconds(30), std::chrono::seconds(5));
            stopLogCapture();
        });
        Fixture late;
        late.stuck = true;
        m_peer.serveNext("GET", "/torvane/venteh.php", late);
        m_peer.serveNext("POST", kLine, Fixture{500, ""});
        startLogCapture();
        screen->command(CounterCommand::ReturnDialog);
        ReturnDesk* desk = screen->returnDesk();
        QTest::keyClicks(fieldOf(desk), "111");
        QTRY_COMPARE(m_peer.requestsTo(kLine).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(capturedLog().join(u'\n').contains(u"venteh.php not loaded"),
                                 10000);
        QTest::qWait(200);
        QCOMPARE(m_peer.requestsTo(kLine).size(), 1);
        QCOMPARE(fieldOf(desk)->text(), "111");
    }

    void shorterBarcodeWaitsForEnter()
    {
        auto screen = counter({sold("1", "12", "1"), sold("2", "123", "1")});
        screen->command(CounterCommand::ReturnDialog);
        ReturnDesk* desk = screen->returnDesk();
        QSignalSpy returned(desk, &ReturnDesk::lineReturned);
        QTest::keyClicks(fieldOf(desk), "123");
        QVERIFY(returned.wait(3000));
        QCOMPARE(returned.size(), 1);
        QCOMPARE(returned.first().first().toString(), "2");
        QTest::keyClicks(fieldOf(desk), "12");
        QTest::qWait(200);
        QCOMPARE(returned.size(), 1);
        QTest::keyClick(fieldOf(desk), Qt::Key_Return);
        QVERIFY(returned.wait(3000));
        QCOMPARE(returned.at(1).first().toString(), "1");
        QCOMPARE(m_peer.requestsTo(kLine).size(), 2);
    }

    // A code with no line to take back says why, by F3 or by the return button, and sends
    // nothing.
    void nothingToTakeBackSaysWhy_data()
    {
        QTest::addColumn<bool>("f3");
        QTest::addColumn<QString>("codebar");
        QTest::addColumn<QString>("told");
        QTest::newRow("F3: never sold") << true << "999"
                                        << "Aucune vente du code 999";
        QTest::newRow("F3: taken back already") << true << "222"
                                                << "a déjà été retourné";
        QTest::newRow("button: never sold") << false << "999"
                                            << "Aucune vente du code 999";
        QTest::newRow("button: only a line of two") << false << "111"
                                                    << "Aucune vente d'une seule pièce";
    }

    void nothingToTakeBackSaysWhy()
    {
        QFETCH(bool, f3);
        QFETCH(QString, codebar);
        QFETCH(QString, told);
        QJsonObject back = sold("3", "222", "1");
        back.insert("retour", "1200");
        auto screen = counter({sold("1", "111", "2"), back});
        dismissNotices(screen.get());
        if (f3)
            QTest::keyClick(screen->scanField(), Qt::Key_F3);
        else
            screen->findChild<QToolButton*>("retour")->click();
        ReturnDesk* desk = screen->returnDesk();
        QTRY_VERIFY(fieldOf(desk));
        QTest::keyClicks(fieldOf(desk), codebar);
        QTest::keyClick(fieldOf(desk), Qt::Key_Return);
        QTRY_COMPARE(shownNotice(screen.get()), u"Retour"_s);
        QStringList texts;
        for (QWidget* notice : screen->findChildren<QWidget*>("notice"))
            for (QLabel* label : notice->findChildren<QLabel*>())
                texts << label->text();
        QVERIFY2(texts.join(u'|').contains(told), qPrintable(texts.join(u'|')));
        QVERIFY(m_peer.requestsTo(kLine).isEmpty());
        QVERIFY(m_peer.requestsTo(kMark).isEmpty());
    }

    void defectPostsOnceForTheFirstRow()
    {
        QJsonObject second = lot("88", "Câble 2", "150");
        second["nomfornuseur"] = "Other";
        QJsonObject first = lot("88", "Câble", "150");
        first["prixg"] = "300";
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({lot("8", "Court", "10"), first,
                                                                second, lot("889", "Long", "1")})});
        auto screen = counter({});
        screen->findChild<QToolButton*>("probleme")->click();
        ReturnDesk* desk = screen->returnDesk();
        QSignalSpy recorded(desk, &ReturnDesk::defectRecorded);
        // "8" and "88" begin longer barcodes: nothing is reported until Enter.
        QTest::keyClicks(fieldOf(desk), "88");
        QTest::qWait(200);
        QVERIFY(m_peer.requestsTo(kDefect).isEmpty());
        QTest::keyClick(fieldOf(desk), Qt::Key_Return);
        QVERIFY(recorded.wait(3000));
        QTRY_VERIFY(!desk->dialog());
        const QList<RecordedRequest> posts = m_peer.requestsTo(kDefect);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().form, (QList<QPair<QString, QString>>{{"nomproduit", "Câble"},
                                                                     {"codebar", "88"},
                                                                     {"prixg", "300"},
                                                                     {"nomfornuseur", "Atlas"}}));
        // Said, naming the product reported.
        QTRY_COMPARE(shownNotice(screen.get()), u"Problème"_s);
        QVERIFY(noticeNames(screen.get(), u"Produit signalé défectueux : Câble"_s));
    }

    // Two products scanned one after the other into the defect dialog of a counter shown as a
    // window, the keys going where the system sends them: the first is reported and said by
    // name, the dialog closes, and the second reaches the cart.
    void defectScanIsSaidAndTheNextReachesTheCart()
    {
        m_peer.serveRead("vessale.php",
                         Fixture{200, jsonArray({lot("6130000000011", "Câble", "150"),
                                                 lot(kScanned, "Jean", "2500")})});
        auto screen = counter({});
        QTRY_COMPARE(screen->catalogue().size(), 2);
        screen->resize(1366, 768);
        screen->show();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        dismissNotices(screen.get());
        QTest::mouseClick(screen->findChild<QToolButton*>("probleme"), Qt::LeftButton);
        ReturnDesk* desk = screen->returnDesk();
        QTRY_VERIFY(fieldOf(desk) && fieldOf(desk)->hasFocus());
        QSignalSpy recorded(desk, &ReturnDesk::defectRecorded);
        typeAtFocus(QStringLiteral("6130000000011"), true, 5);
        QVERIFY(recorded.size() == 1 || recorded.wait(3000));
        QTRY_VERIFY(!desk->dialog());
        // Said by name before the next scan (whose own notices may take its place).
        QTRY_VERIFY2(noticeNames(screen.get(), QStringLiteral("Câble")),
                     qPrintable(shownNotice(screen.get())));
        typeAtFocus(kScanned, true, 5);
        QTRY_COMPARE(screen->cart().size(), 1);
        QCOMPARE(screen->cart().first().value(u"codebar"), kScanned);
        QCOMPARE(m_peer.requestsTo(kDefect).size(), 1);
        QCOMPARE(formValue(m_peer.requestsTo(kDefect).first(), "codebar"), "6130000000011");
    }

    void bonLinesAreReturnedOneByOne()
    {
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 7)));
        auto screen =
            counter({sold("1", "111", "1", "5551", "2024-03-04"),
                     sold("2", "222", "1", "5551", "2024-03-05"),
                     sold("3", "333", "1", "5551", "2024-03-04"), sold("4", "444", "1", "6000")});
        QVERIFY(recallBon(*screen, "5551"));
        ReturnDesk* desk = screen->returnDesk();
        QCOMPARE(rowIcons(desk).size(), 3);
        QSignalSpy returned(desk, &ReturnDesk::lineReturned);
        // The second line, sold today: only marked returned. A double press returns once.
        QToolButton* icon = rowIcons(desk).at(1);
        icon->click();
        icon->click();
        QVERIFY(returned.wait(3000));
        QTest::qWait(100);
        QCOMPARE(m_peer.requestsTo(kMark).size(), 1);
        QVERIFY(m_peer.requestsTo(kLine).isEmpty());
        QTRY_COMPARE(rowIcons(desk).size(), 2);
        // The former third, sold yesterday: its return line first, line number 2.
        rowIcons(desk).at(1)->click();
        QVERIFY(returned.wait(3000));
        QCOMPARE(returned.at(1).first().toString(), "3");
        const QList<RecordedRequest> lines = m_peer.requestsTo(kLine);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(formValue(lines.first(), "codebar"), "333");
        QCOMPARE(formValue(lines.first(), "unm"), QString::number(2LL * 7 * 2024 * 5 * 3));
        QCOMPARE(formValue(m_peer.requestsTo(kMark).at(1), "nom"), "3");
        QTRY_COMPARE(rowIcons(desk).size(), 1);
        // Closed by Escape: the next bon lists its own lines only.
        QTest::keyClick(desk->dialog(), Qt::Key_Escape);
        QTRY_VERIFY(!desk->dialog());
        QVERIFY(recallBon(*screen, "6000"));
        QCOMPARE(rowIcons(desk).size(), 1);
    }

    // The bon's list says to start the local server until its rows are drawn; then the rows
    // take its place.
    void bonListSaysToStartTheServerUntilItsRowsAreDrawn()
    {
        auto screen = counter({sold("1", "111", "1", "5551", "2024-03-04"),
                               sold("2", "222", "1", "5551", "2024-03-04")});
        ReturnDesk* desk = screen->returnDesk();
        desk->openBon();
        QTest::keyClicks(fieldOf(desk), "5551");
        QVERIFY(desk->dialog());
        QCOMPARE(desk->dialog()->objectName(), "bonDialog");
        auto* waiting = desk->dialog()->findChild<QLabel*>("waiting");
        QVERIFY(waiting);
        QCOMPARE(waiting->text(), "actve votre exmp ou wapserveur");
        QVERIFY(waiting->isVisible());
        QVERIFY(rowIcons(desk).isEmpty());
        QTRY_COMPARE(rowIcons(desk).size(), 2);
        QVERIFY(!waiting->isVisible());
    }

    // Long names in the recall dialog on a 1366 x 768 window, in the program's fonts: each
    // name shows whole within its cell, on several lines where needed, clear of its price.
    void longNamesStayClearOfTheirPrices_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("French") << "Francer";
        QTest::newRow("Arabic") << "arabe";
    }
    void longNamesStayClearOfTheirPrices()
    {
        QFETCH(QString, language);
        registerFonts();
        PreferenceStore::instance().setText("langage", language);
        const QStringList names{
            QStringLiteral("Coque iPhone 15 Pro Max silicone transparente"),
            QStringLiteral("سماعة بلوتوث JBL Tune 510BT لاسلكية أصلية مع علبة الشحن"),
            QStringLiteral("Chargeur rapide Samsung 25W USB-C avec câble 1m")};
        QList<QJsonObject> sales;
        for (qsizetype i = 0; i < names.size(); ++i) {
            QJsonObject line = sold(QString::number(i + 1), "111", "1");
            line["nomproduit"] = names.at(i);
            line["prixt"] = QStringLiteral("15%1").arg(i);
            sales.append(line);
        }
        auto screen = counter(sales);
        screen->resize(1366, 768);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QVERIFY(recallBon(*screen, "5551"));
        QDialog* dialog = screen->returnDesk()->dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The rows show, then take the heights of their wrapped names: every pending layout
        // runs before anything is measured.
        QTRY_VERIFY(std::ranges::all_of(names, [dialog](const QString& text) {
            const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
            return std::ranges::any_of(labels, [&text](const QLabel* label) {
                return label->isVisible() && label->text() == text;
            });
        }));
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString price = QStringLiteral("15%1").arg(i);
            QLabel* name = nullptr;
            QLabel* priceLabel = nullptr;
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->isVisible() && label->text() == names.at(i))
                    name = label;
                if (label->isVisible() && label->text() == price)
                    priceLabel = label;
            }
            QVERIFY2(name && priceLabel, qPrintable(names.at(i)));
            const QRect nameText = textRect(name, dialog);
            const QRect nameCell(name->mapTo(dialog, name->contentsRect().topLeft()),
                                 name->contentsRect().size());
            QVERIFY2(nameCell.contains(nameText),
                     qPrintable(names.at(i) + u" is cut: drawn over " +
                                QString::number(nameText.width()) + u"x" +
                                QString::number(nameText.height()) + u" in a cell of " +
                                QString::number(nameCell.width()) + u"x" +
                                QString::number(nameCell.height())));
            QVERIFY2(!nameText.intersects(textRect(priceLabel, dialog)), qPrintable(names.at(i)));
        }
    }

    // A bon's barcode scanned into the bon prompt: its lines are listed at the last figure,
    // and the scanner's Enter that follows, landing on that list, neither prints the ticket
    // again nor closes the list. A product scanned into the list is named, also one taken
    // back before by its barcode, whose return line has that barcode for its bon number.
    void scannedBonListsItsLines_data()
    {
        QTest::addColumn<bool>("returnedBefore");
        QTest::newRow("never returned") << false;
        QTest::newRow("returned before by its barcode") << true;
    }

    void scannedBonListsItsLines()
    {
        QFETCH(bool, returnedBefore);
        // A product of the catalogue, scanned while the list is open.
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({lot("A", "Stylo", "150"),
                                                                lot(kScanned, "Jean", "2500")})});
        QList<QJsonObject> sales{sold("1", "111", "1", "519978056333274"),
                                 sold("2", "222", "1", "519978056333274")};
        if (returnedBefore) {
            QJsonObject returnLine = sold("3", kScanned, "1", kScanned);
            returnLine["nomproduit"] = "Jean(R)";
            returnLine["retour"] = "2500";
            sales << returnLine;
        }
        auto screen = counter(sales);
        QVERIFY(bonPromptByClick(*screen));
        ReturnDesk* desk = screen->returnDesk();
        typeAtFocus(QStringLiteral("519978056333274"), false);
        QTRY_COMPARE(rowIcons(desk).size(), 2);
        // The list that opened has the keys (a window manager hands them to it), and the
        // scanner's Enter comes.
        desk->dialog()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), desk->dialog());
        typeAtFocus(QString());
        QTest::qWait(200);
        QVERIFY(!screen->findChild<QDialog*>("reprint"));
        QVERIFY(desk->dialog() && desk->dialog()->isVisible());
        QCOMPARE(desk->dialog()->objectName(), "bonDialog");
        scanIntoBonList(screen.get(), desk->dialog(), QStringLiteral("519978056333274"), kScanned,
                        QStringLiteral("Jean"));
        desk->dialog()->close();
    }

    // A bon of many lines on a 1366 x 768 counter, its list scrolled: what the list says (one
    // product scanned into it, then a burst of forty, then a line taken back) shows inside the
    // list, clear of its rows and above its buttons, and the list never grows past the screen.
    void bonListSaysItInSight()
    {
        constexpr int kBurst = 40;
        const auto code = [](int i) {
            return QStringLiteral("61300000002%1").arg(i, 2, 10, QChar(u'0'));
        };
        QList<QJsonObject> catalogue{lot("A", "Stylo", "150")};
        for (int i = 0; i < kBurst; ++i)
            catalogue << lot(code(i), QStringLiteral("Article %1").arg(i), "100");
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray(catalogue)});
        QList<QJsonObject> sales;
        for (int i = 0; i < 12; ++i)
            sales << sold(QString::number(i + 1), QString::number(111 + i), "1", "5551");
        auto screen = counter(sales);
        screen->resize(1366, 768);
        screen->show();
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        QVERIFY(recallBon(*screen, "5551"));
        ReturnDesk* desk = screen->returnDesk();
        QDialog* list = desk->dialog();
        QTRY_COMPARE(rowIcons(desk).size(), 12);
        list->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), list);

        typeAtFocus(code(0), true, 5);
        QTRY_VERIFY2(bonNoticeInSight(list).contains(u"Article 0"),
                     qPrintable(bonNoticeInSight(list)));
        for (int i = 1; i < kBurst; ++i)
            typeAtFocus(code(i), true, 5);
        QTRY_VERIFY2(bonNoticeInSight(list).contains(u"(40)"), qPrintable(bonNoticeInSight(list)));
        QCOMPARE(bonNoticeInSight(list).count(u"Article "), kBurst);
        const QRect free = list->screen()->availableGeometry();
        QVERIFY2(free.contains(list->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(list->x())
                                                                      .arg(list->y())
                                                                      .arg(list->width())
                                                                      .arg(list->height())));
        const auto* area = list->findChild<QWidget*>("bonNoticeArea");
        QVERIFY(area->height() <= free.height() / 4);
        // Above the buttons.
        const auto* ok = list->findChild<QPushButton*>("ok");
        QVERIFY(area->mapTo(list, QPoint(0, area->height())).y() <= ok->mapTo(list, QPoint()).y());

        QSignalSpy returned(desk, &ReturnDesk::lineReturned);
        rowIcons(desk).last()->click();
        QVERIFY(returned.wait(3000));
        QTRY_VERIFY2(bonNoticeInSight(list).contains(u"Retourné : Stylo × 1"),
                     qPrintable(bonNoticeInSight(list)));
        QVERIFY(bonNoticeInSight(list).contains(sale::handBackText(1200).first));
        list->close();
    }

    // The bon prompt: a wrong code scanned (or a burst of them) is refused by name and leaves
    // nothing in the field, so that the right bon scanned next lists its lines; the refusal
    // stays clear of the field and the prompt within the screen.
    void bonPromptRefusesAndStartsAfresh()
    {
        auto screen = counter(
            {sold("1", "111", "1", "2519984650239362"), sold("2", "222", "1", "2519984650239362")});
        QVERIFY(bonPromptByClick(*screen));
        ReturnDesk* desk = screen->returnDesk();
        QDialog* entry = desk->dialog();
        QLineEdit* field = fieldOf(desk);
        auto* message = entry->findChild<QLabel*>("message");
        const QRect free = entry->screen()->availableGeometry();
        for (int i = 0; i < 40; ++i)
            typeAtFocus(QStringLiteral("61300000000%1").arg(i % 5 + 10), true, 5);
        QTRY_VERIFY(message->isVisible());
        QTRY_VERIFY2(message->text().contains(u"6130000000014"), qPrintable(message->text()));
        QCOMPARE(field->text(), QString());
        QTRY_VERIFY(free.contains(entry->frameGeometry()));
        QCoreApplication::processEvents();
        // The refusal under the field, not over it.
        const QRect fieldRect(field->mapTo(entry, QPoint()), field->size());
        const QRect messageRect(message->mapTo(entry, QPoint()), message->size());
        QVERIFY2(!fieldRect.intersects(messageRect) && messageRect.top() >= fieldRect.bottom(),
                 qPrintable(QStringLiteral("field %1-%2, message %3-%4")
                                .arg(fieldRect.top())
                                .arg(fieldRect.bottom())
                                .arg(messageRect.top())
                                .arg(messageRect.bottom())));
        QVERIFY(entry->rect().contains(messageRect));
        // The right bon, scanned next, is read alone.
        typeAtFocus(QStringLiteral("2519984650239362"), false, 5);
        QTRY_VERIFY(desk->dialog() && desk->dialog()->objectName() == u"bonDialog");
        QTRY_COMPARE(rowIcons(desk).size(), 2);
        desk->dialog()->close();
    }

    // A product's barcode scanned into the bon prompt: the product is named, said not added,
    // and the bon's number asked for, in the seller's language; the right bon still opens.
    void bonPromptNamesAScannedProduct_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("said");
        QTest::newRow("French") << "Francer"
                                << "« Jean » est un produit, pas un bon";
        QTest::newRow("Arabic") << "arabe"
                                << "«Jean» منتج وليس قسيمة";
    }

    void bonPromptNamesAScannedProduct()
    {
        QFETCH(QString, language);
        QFETCH(QString, said);
        PreferenceStore::instance().setText("langage", language);
        m_peer.serveRead("vessale.php",
                         Fixture{200, jsonArray({lot("A", "Stylo", "150"),
                                                 lot("6130000000046", "Jean", "1000")})});
        auto screen = counter({sold("1", "111", "1", "2519984650239362")});
        QVERIFY(bonPromptByClick(*screen));
        ReturnDesk* desk = screen->returnDesk();
        auto* message = desk->dialog()->findChild<QLabel*>("message");
        typeAtFocus(QStringLiteral("6130000000046"), true, 5);
        QTRY_VERIFY(message->isVisible());
        QVERIFY2(message->text().contains(said), qPrintable(message->text()));
        QVERIFY2(!message->text().contains(u"Aucun bon"), qPrintable(message->text()));
        QCOMPARE(fieldOf(desk)->text(), QString());
        typeAtFocus(QStringLiteral("2519984650239362"), false, 5);
        QTRY_VERIFY(desk->dialog() && desk->dialog()->objectName() == u"bonDialog");
        desk->dialog()->close();
    }

    void refusedMarkKeepsTheRow()
    {
        auto screen = counter({sold("1", "111", "1", "5551", "2024-03-04")});
        m_peer.serveNext("POST", kLine, Fixture{500, ""});
        QVERIFY(recallBon(*screen, "5551"));
        ReturnDesk* desk = screen->returnDesk();
        rowIcons(desk).first()->click();
        QTRY_COMPARE(m_peer.requestsTo(kLine).size(), 1);
        QTest::qWait(200);
        QVERIFY(m_peer.requestsTo(kMark).isEmpty());
        QCOMPARE(rowIcons(desk).size(), 1);
        QVERIFY(rowIcons(desk).first()->isEnabled());
    }

    void bonDialogShowsItsHeadingsAndDatesWhole_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("price");
        for (const char* shop : {"vetement", "general"}) {
            for (const QSize size : {QSize(1366, 768), QSize(1280, 800)}) {
                for (const char* language : {"Francer", "arabe"}) {
                    for (const char* price : {"1200", "1250000"}) {
                        QTest::addRow("%s, %dx%d, %s, %s", shop, size.width(), size.height(),
                                      language, price)
                            << size << language << shop << price;
                    }
                }
            }
        }
    }

    // A clothing shop's bon dialog has a size column more: its headings ("Opèration:") and the
    // sale dates still read whole, each word on its line within its cell; a price of seven
    // figures and what it hands back read whole too, beside a long name.
    void bonDialogShowsItsHeadingsAndDatesWhole()
    {
        QFETCH(QSize, window);
        QFETCH(QString, language);
        QFETCH(QString, shop);
        QFETCH(QString, price);
        registerFonts();
        PreferenceStore::instance().setText("langage", language);
        PreferenceStore::instance().setText("typedeboutique", shop);
        QJsonObject big = sold("1", "111", "1", "5551", "2024-12-15");
        big["prixt"] = price;
        big["nomproduit"] = "Televiseur OLED 65 pouces 4K HDR Smart Ultra2";
        QJsonObject small = sold("2", "222", "1", "5551", "2024-12-15");
        small["prixt"] = "3900";
        auto screen = counter({big, small});
        QDialog* dialog = bonListLaidOut(*screen, window, 2);
        QVERIFY(dialog);
        QStringList cut;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const QRect inside = label->contentsRect();
            for (const QString& word : label->text().split(u' ', Qt::SkipEmptyParts)) {
                const int wide = label->fontMetrics().horizontalAdvance(word);
                if (wide > inside.width())
                    cut << QStringLiteral("\"%1\" needs %2, has %3")
                               .arg(word)
                               .arg(wide)
                               .arg(inside.width());
            }
            // The name is read first: it keeps room for a usual name's characters on a line.
            if (label->text() == big["nomproduit"].toString()) {
                const int usual =
                    label->fontMetrics().horizontalAdvance(label->text().left(kUsualNameLength));
                if (usual > inside.width())
                    cut << QStringLiteral("the name has %1, a usual name needs %2")
                               .arg(inside.width())
                               .arg(usual);
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // A bon of 44 lines at the counter's sizes: each price and what it hands back stand
    // whole on one line, so each row stays two short lines high and the list shows many
    // rows at once, not three.
    void bonRowsStayShort_data() { bonDialogShowsItsHeadingsAndDatesWhole_data(); }

    void bonRowsStayShort()
    {
        QFETCH(QSize, window);
        QFETCH(QString, language);
        QFETCH(QString, shop);
        QFETCH(QString, price);
        registerFonts();
        PreferenceStore::instance().setText("langage", language);
        PreferenceStore::instance().setText("typedeboutique", shop);
        constexpr int kLines = 44;
        QList<QJsonObject> sales;
        for (int i = 0; i < kLines; ++i) {
            QJsonObject line = sold(QString::number(i + 1),
                                    QStringLiteral("61300000%1").arg(i, 2, 10, QChar(u'0')), "1",
                                    "5551", "2024-12-15");
            line["prixt"] = price;
            line["verssement"] = price;
            line["nomproduit"] = QStringLiteral("Article%1").arg(i, 2, 10, QChar(u'0'));
            sales << line;
        }
        auto screen = counter(sales);
        QDialog* dialog = bonListLaidOut(*screen, window, kLines);
        QVERIFY(dialog);
        QStringList wrapped;
        for (QLabel* label : dialog->findChildren<QLabel*>("handBack")) {
            const int lines = textRect(label, dialog).height() / label->fontMetrics().lineSpacing();
            if (lines > 1)
                wrapped << QStringLiteral("\"%1\" on %2 lines").arg(label->text()).arg(lines);
            // Its price above it, whole on its line too.
            const auto* cell = label->parentWidget();
            for (const QLabel* amount : cell->findChildren<QLabel*>())
                if (textRect(amount, dialog).height() / amount->fontMetrics().lineSpacing() > 1)
                    wrapped << QStringLiteral("\"%1\" wraps").arg(amount->text());
        }
        QVERIFY2(wrapped.isEmpty(), qPrintable(wrapped.mid(0, 4).join(u'\n')));
        // Many rows in sight at once.
        const auto* rows = dialog->findChild<QWidget*>("bonRows");
        const QWidget* viewport = rows->parentWidget();
        int inSight = 0;
        for (QLabel* label : dialog->findChildren<QLabel*>("handBack")) {
            const QRect at(label->mapTo(viewport, QPoint()), label->size());
            if (viewport->rect().contains(at))
                ++inSight;
        }
        QVERIFY2(inSight >= 6, qPrintable(QString::number(inSight)));
    }

    void reprint_data()
    {
        QTest::addColumn<QString>("bon");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("credit");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("client");
        QTest::newRow("credit row 2000/500") << "5551" << 5000.0 << 1500.0 << 3500.0 << "Karim";
        QTest::newRow("no credit after a credit bon") << "6000" << 1200.0 << 0.0 << 0.0 << "";
        QTest::newRow("recorded since the counter opened") << "7000" << 1200.0 << 0.0 << 0.0 << "";
    }

    void reprint()
    {
        QFETCH(QString, bon);
        QFETCH(double, total);
        QFETCH(double, credit);
        QFETCH(double, paid);
        QFETCH(QString, client);
        QJsonObject a = sold("1", "111", "2"), b = sold("2", "222", "1");
        a["prixt"] = "1500";
        b["prixt"] = "2000";
        const QList<QJsonObject> atOpen{a, b, sold("3", "333", "1", "6000")};
        auto screen = counter(atOpen);
        // A credit bon reprinted first, so that the name it sets cannot stay.
        m_peer.serveRead("crid1.php", Fixture{200, jsonArray({QJsonObject{{"numbon", "5551"},
                                                                          {"nom", "Karim"},
                                                                          {"prixt", "2000"},
                                                                          {"cridii", "500"}}})});
        ReturnDesk* desk = screen->returnDesk();
        if (bon != u"5551") {
            QVERIFY(recallBon(*screen, "5551"));
            desk->dialog()->findChild<QPushButton*>("print")->click();
            QTRY_VERIFY(screen->findChild<QDialog*>("reprint"));
            delete screen->findChild<QDialog*>("reprint");
        }
        // The bon dialog finds a purchase in the lines the counter reloads; its print reloads
        // the lines it gathers from.
        m_peer.serveRead("venteh.php",
                         Fixture{200, jsonArray(atOpen + QList{sold("9", "999", "1", "7000")})});
        QVERIFY(QTest::qWaitFor([&] { return recallBon(*screen, bon); }, 3000));
        // Its print button is named in the screen's language, never in English.
        QVERIFY(QStringList({u"Imprimer"_s, u"طباعة"_s})
                    .contains(desk->dialog()->findChild<QPushButton*>("print")->text()));
        desk->dialog()->findChild<QPushButton*>("print")->click();
        QTRY_VERIFY(screen->findChild<QDialog*>("reprint"));
        const code* ticket = screen->findChild<QDialog*>("reprint")->findChild<code*>();
        QVERIFY(ticket);
        QCOMPARE(ticket->total, total);
        QCOMPARE(ticket->cridi, credit);
        QCOMPARE(ticket->verssement, paid);
        QCOMPARE(ticket->nomclient, client);
        QCOMPARE(ticket->numbon, bon.toLongLong());
    }

    void bonNotAWholeNumberPrintsNothing()
    {
        auto screen = counter({sold("1", "111", "1", "12ab")});
        ReturnDesk* desk = screen->returnDesk();
        QSignalSpy gathered(desk, &ReturnDesk::bonGathered);
        QVERIFY(recallBon(*screen, "12ab"));
        desk->dialog()->findChild<QPushButton*>("print")->click();
        QVERIFY(gathered.wait(3000));
        QTest::qWait(100);
        QVERIFY(!screen->findChild<QDialog*>("reprint"));
    }
};

QTEST_MAIN(TestReturns)
#include "tst_returns.moc"
