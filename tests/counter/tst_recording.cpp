#include "counter/enter.h"
#include "counterfixtures.h"
#include "noticecheck.h"
#include "pdfcheck.h"
#include "platform/connectivity.h"
#include "platform/questionseam.h"
#include "platform/recordingprintservice.h"
#include "recordingpeer.h"
#include "records/bonnumber.h"
#include "records/checkedwrite.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/counterprompt.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace shop;
using namespace shop::testing;
using Outcome = PrintService::Outcome;

Q_DECLARE_METATYPE(shop::CounterCommand)

namespace {

const QByteArray kVente = "/v1/projects/shop-test/databases/(default)/documents/vente";
const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 5, 30));

QStringList keysOf(const RecordedRequest& r)
{
    QStringList keys;
    for (const auto& [key, value] : r.form)
        keys << key;
    return keys;
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    RecordingPeer m_peer;
    std::unique_ptr<RecordingPrintService> m_printer;
    QStringList m_launched;

    // A counter with "A" (250 × 3) and "B" (100 × 1) in its cart.
    std::unique_ptr<enter> counterWithCart(const QString& shopName = "Amal")
    {
        auto screen = counterWithScans(shopName, {"A", "A", "A", "B"});
        m_peer.clearRequests();
        return screen;
    }

    void record(enter& screen, CounterCommand command)
    {
        QSignalSpy finished(&screen, &enter::recordingFinished);
        screen.command(command);
        if (!screen.cart().isEmpty() || finished.count() > 0)
            QVERIFY(finished.count() > 0 || finished.wait(3000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_peer.listen());
        qputenv("SHOP_CLOUD_PROJECT", "shop-test");
        qputenv("SHOP_CLOUD_ENDPOINT", m_peer.baseUrl().toString().toUtf8());
        enter::setQuickSaleLauncher([this](const QStringList& arguments) {
            m_launched << arguments.join(' ');
            return !arguments.isEmpty();
        });
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        QVERIFY(logo.save(m_dir.filePath("logo.png")));
    }

    void cleanupTestCase()
    {
        // Let the last answers go out: the peer must not be destroyed with open connections.
        QTest::qWait(300);
    }

    // A fresh preference file with the shop's preferences, all but the one named.
    void setPreferences(const QString& unset = {})
    {
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("p%1.json").arg(++m_n)));
        PreferenceStore& store = PreferenceStore::instance();
        const QList<QPair<QString, QString>> values{{"langage", "Francer"},
                                                    {"boutique", "Amal"},
                                                    {"telephone", "0550123456"},
                                                    {"user", "Amine"},
                                                    {"facebook", "https://amal.example"},
                                                    {"logo", m_dir.filePath("logo.png")}};
        for (const auto& [key, value] : values) {
            if (key != unset)
                store.setText(key, value);
        }
    }

    void init()
    {
        setPreferences();
        Clock::setFixed(kNow);
        Connectivity::setForTests(Connectivity::Kind::Wifi);
        pointServerAt(m_peer.baseUrl());
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({lot("A", "Stylo", "250"),
                                                                lot("B", "Cahier", "100")})});
        m_peer.serveRead("venteh.php", Fixture{200, "[]"});
        m_peer.serveRead("getclient.php", Fixture{200, "[]"});
        m_peer.serveRead("crid1.php", Fixture{200, "[]"});
        m_peer.serveWrite("advente.php", Fixture{200, "ok"});
        m_peer.serve(
            "POST", kVente,
            Fixture{
                200,
                R"({"name": "projects/shop-test/databases/(default)/documents/vente/x", "fields": {}})"});
        m_peer.clearRequests();
        m_printer = std::make_unique<RecordingPrintService>();
        QuestionSeam::clearAsked();
        m_launched.clear();
    }

    void cleanup()
    {
        using namespace std::chrono_literals;
        LocalServer::setTransferTimeouts(30s, 5s);
        setWriteCheckPace(1000ms, 6);
        m_printer.reset();
        Clock::reset();
    }

    void commands_data()
    {
        QTest::addColumn<CounterCommand>("command");
        QTest::addColumn<QString>("taille");
        QTest::addColumn<bool>("cartEmptied");
        QTest::addColumn<bool>("printed");
        QTest::newRow("F1") << CounterCommand::RecordAndClear << "NO" << true << false;
        QTest::newRow("Left Ctrl") << CounterCommand::RecordKeep << "null" << false << false;
        QTest::newRow("Right Ctrl") << CounterCommand::RecordPrint << "null" << false << true;
        QTest::newRow("F5") << CounterCommand::RecordPreview << "null" << false << false;
    }

    void commands()
    {
        QFETCH(CounterCommand, command);
        QFETCH(QString, taille);
        QFETCH(bool, cartEmptied);
        QFETCH(bool, printed);
        auto screen = counterWithCart();
        const QString bon = bonNumber(screen->seed()).value();
        record(*screen, command);

        const QList<RecordedRequest> posts = m_peer.requestsTo("/torvane/advente.php");
        QCOMPARE(posts.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const RecordedRequest& post = posts.at(i);
            QCOMPARE(keysOf(post), (QStringList{"id", "nomproduit", "prixg", "prixt", "priixbini",
                                                "priixbini2", "codebar", "time", "unm", "user",
                                                "taille", "numbon", "verssement", "cridi", "retour",
                                                "qt", "nom", "telephone", "prixg2"}));
            QCOMPARE(formValue(post, "taille"), taille);
            QCOMPARE(formValue(post, "numbon"), bon);
            QCOMPARE(formValue(post, "user"), "Amine");
            QCOMPARE(formValue(post, "nom"), "client");
            QCOMPARE(formValue(post, "telephone"), "0550123456");
            QCOMPARE(formValue(post, "retour"), "0");
            QCOMPARE(formValue(post, "time"), "Sun, Dec 13, 2026");
        }
        // The stamp names the line within its sale: 5 × 2026 × 13 × 12 per line number (the
        // posts may reach the server in any order).
        QStringList stamps{formValue(posts.at(0), "unm"), formValue(posts.at(1), "unm")};
        stamps.sort();
        QCOMPARE(stamps, (QStringList{"1580280", "3160560"}));
        QCOMPARE(screen->cart().isEmpty(), cartEmptied);
        QCOMPARE(m_printer->requests().size(), printed ? 1 : 0);
        // The sale lines are read again once the posts have answered, so they hold the new
        // lines.
        QTRY_VERIFY(!m_peer.requestsTo("/torvane/venteh.php").isEmpty());
        QStringList order;
        for (const RecordedRequest& r : m_peer.requests()) {
            if (r.target == "/torvane/venteh.php" || r.target == "/torvane/advente.php")
                order << QString::fromLatin1(r.target);
        }
        QCOMPARE(order.indexOf("/torvane/venteh.php"), 2);
        QCOMPARE(screen->findChild<QDialog*>("preview") != nullptr,
                 command == CounterCommand::RecordPreview);
    }

    // The cart empties once the print job has ended, however it ended: the sale is recorded.
    // A job that failed tells the seller so.
    void ticketFollowUpWaitsForThePrintJob_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("told");
        QTest::newRow("printed") << Outcome::Printed << false;
        QTest::newRow("dialog closed without printing") << Outcome::Abandoned << false;
        QTest::newRow("printer refused") << Outcome::Failed << true;
    }

    void ticketFollowUpWaitsForThePrintJob()
    {
        QFETCH(Outcome, outcome);
        QFETCH(bool, told);
        auto screen = counterWithCart();
        QSignalSpy reloaded(screen.get(), &enter::salesLoaded);
        record(*screen, CounterCommand::RecordPrint);
        QVERIFY(!reloaded.isEmpty() || reloaded.wait(3000)); // the recording's own reload
        QCOMPARE(m_printer->requests().size(), 1);
        QCOMPARE(m_printer->requests().first().jobName, "Document");
        QCOMPARE(screen->cart().size(), 2); // not before the job has ended
        QVERIFY(screen->busy());

        const QByteArray pdf = m_printer->lastDocument();
        QCOMPARE(pdfFacts(pdf).pageSizes.value(0).width(), 210.0);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QRegularExpression("Stylo +250 +3 +750")), qPrintable(text));
        QVERIFY(text.contains("total:850.0 DA"));
        QCOMPARE(decodeOne(pdf, "Code128"), bonNumber(screen->seed()).value());

        m_peer.clearRequests();
        QuestionSeam::setNextAnswer(1); // "oki"
        m_printer->finish(outcome);
        QVERIFY(screen->cart().isEmpty());
        QCOMPARE(screen->total(), 0.0);
        QVERIFY(!screen->busy());
        QCOMPARE(!QuestionSeam::asked().isEmpty(), told);
        if (told) {
            QCOMPARE(QuestionSeam::asked().first().title, "Ticket non imprimé");
            QCOMPARE(QuestionSeam::asked().first().buttons, QStringList({"imprimer", "oki"}));
        }
        QTRY_COMPARE(m_peer.requestsTo("/torvane/venteh.php").size(), 1);
    }

    // A shop registered without a logo, or whose logo file is gone, sells and prints: the
    // ticket's logo place stays empty.
    void shopWithoutLogoSellsAndPrints_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::newRow("no logo") << QString();
        QTest::newRow("logo file gone") << "missing.png";
    }

    void shopWithoutLogoSellsAndPrints()
    {
        QFETCH(QString, logo);
        PreferenceStore::instance().setText("logo",
                                            logo.isEmpty() ? QString() : m_dir.filePath(logo));
        auto screen = counterWithCart();
        record(*screen, CounterCommand::RecordPrint);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 2);
        QCOMPARE(m_printer->requests().size(), 1);
        QVERIFY(m_printer->requests().first().errors.isEmpty());
        const QString text = pdfText(m_printer->lastDocument());
        QVERIFY2(text.contains(QRegularExpression("Stylo +250 +3 +750")), qPrintable(text));
        m_printer->finish(Outcome::Printed);
        QVERIFY(screen->cart().isEmpty());
        QVERIFY(QuestionSeam::asked().isEmpty());
    }

    // A ticket that did not print leaves the sale recorded once: the cart is empty, a later
    // "Vente" posts nothing of it, and the seller prints the ticket again from the message.
    void failedPrintIsNotRecordedAgain_data()
    {
        QTest::addColumn<QString>("shopName"); // null: a counter opened without one
        QTest::newRow("printer refused") << "Amal";
        QTest::newRow("ticket cannot be built") << QString();
    }

    void failedPrintIsNotRecordedAgain()
    {
        QFETCH(QString, shopName);
        auto screen = counterWithCart(shopName);
        QuestionSeam::setNextAnswer(1); // "oki"
        record(*screen, CounterCommand::RecordPrint);
        if (!shopName.isNull())
            m_printer->finish(Outcome::Failed);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 2);
        QCOMPARE(QuestionSeam::asked().size(), 1);
        QCOMPARE(QuestionSeam::asked().first().title, "Ticket non imprimé");
        // All French: why the job failed goes to the log, in the program's own words.
        const QString told = QuestionSeam::asked().first().text;
        QVERIFY2(!told.contains(QRegularExpression("\\b(the|has|no|shop|name|printer|job)\\b")),
                 qPrintable(told));
        QVERIFY(screen->cart().isEmpty());
        QVERIFY(!screen->busy());

        // "Vente" again: the next sale starts from an empty cart.
        QTest::qWait(50); // the answer of the message
        QTest::mouseClick(screen->findChild<QToolButton*>("vente"), Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 2);
    }

    void notPrintedTicketPrintsAgainWithoutAPost()
    {
        auto screen = counterWithCart();
        record(*screen, CounterCommand::RecordPrint);
        QuestionSeam::setNextAnswer(0); // "imprimer"
        m_printer->finish(Outcome::Failed);
        QTRY_COMPARE(m_printer->requests().size(), 2);
        QVERIFY(screen->busy()); // the reprint's job is open
        const QString text = pdfText(m_printer->lastDocument());
        QVERIFY2(text.contains(QRegularExpression("Stylo +250 +3 +750")), qPrintable(text));
        QVERIFY(text.contains("total:850.0 DA"));
        m_printer->finish(Outcome::Printed);
        QVERIFY(!screen->busy());
        QCOMPARE(QuestionSeam::asked().size(), 1);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 2);
        QVERIFY(screen->cart().isEmpty());
    }

    // Lines a command stored and left in the cart (Left Ctrl, a preview closed without its
    // button) are not posted again by the next command, which still ends the sale.
    void storedLinesAreNotPostedAgain_data()
    {
        QTest::addColumn<CounterCommand>("first");
        QTest::addColumn<CounterCommand>("then");
        QTest::newRow("Left Ctrl, then F1")
            << CounterCommand::RecordKeep << CounterCommand::RecordAndClear;
        QTest::newRow("Left Ctrl, then Right Ctrl")
            << CounterCommand::RecordKeep << CounterCommand::RecordPrint;
        QTest::newRow("preview closed, then F1")
            << CounterCommand::RecordPreview << CounterCommand::RecordAndClear;
    }

    void storedLinesAreNotPostedAgain()
    {
        QFETCH(CounterCommand, first);
        QFETCH(CounterCommand, then);
        auto screen = counterWithCart();
        record(*screen, first);
        if (auto* preview = screen->findChild<QDialog*>("preview"))
            preview->close();
        QCOMPARE(screen->cart().size(), 2);
        screen->command(then);
        QTest::qWait(100);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 2);
        if (then == CounterCommand::RecordPrint) {
            QCOMPARE(m_printer->requests().size(), 1);
            QVERIFY(pdfText(m_printer->lastDocument()).contains("total:850.0 DA"));
            m_printer->finish(Outcome::Printed);
        }
        QVERIFY(screen->cart().isEmpty());
    }

    // A product picked while the sale's posts are on their way is the next sale's: only what
    // was posted leaves the cart, and a posted line raised meanwhile keeps what was added.
    void pickDuringThePostsStays()
    {
        auto screen = counterWithScans("Amal", {"A", "A", "A"});
        m_peer.clearRequests();
        QSignalSpy finished(screen.get(), &enter::recordingFinished);
        screen->command(CounterCommand::RecordAndClear);
        QVERIFY(screen->busy());
        screen->pick("B");
        screen->pick("A"); // its quantity prompt: two more Stylos
        auto* prompt = screen->findChild<CounterPrompt*>("quantityPrompt");
        QVERIFY(prompt);
        prompt->field()->setText("2");
        prompt->button()->click();
        QVERIFY(finished.wait(3000));
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 1);
        QCOMPARE(formValue(m_peer.requestsTo("/torvane/advente.php").first(), "qt"), "3");
        QCOMPARE(screen->cart().size(), 2);
        QCOMPARE(screen->cart().at(0).value(u"codebar"), "A");
        QCOMPARE(screen->cart().at(0).value(u"qt"), "2");
        QCOMPARE(screen->cart().at(1).value(u"codebar"), "B");
        QCOMPARE(screen->total(), 600.0);
    }

    void emptyCartPostsNothingAndStillPrints()
    {
        enter screen("Amal");
        QTRY_VERIFY(!screen.catalogue().isEmpty());
        m_peer.clearRequests();
        screen.command(CounterCommand::RecordPrint);
        QTest::qWait(100);
        QVERIFY(m_peer.requestsTo("/torvane/advente.php").isEmpty());
        QCOMPARE(m_printer->requests().size(), 1);
        QVERIFY(pdfText(m_printer->lastDocument()).contains("total:0.0 DA"));
        QCOMPARE(screen.total(), 0.0);
    }

    void failedPostsStayInTheCart()
    {
        m_peer.serveWrite("advente.php", Fixture{500, "<html>erreur</html>", "text/html"});
        auto screen = counterWithCart();
        record(*screen, CounterCommand::RecordPrint);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 2);
        QCOMPARE(screen->cart().size(), 2);
        QVERIFY(m_printer->requests().isEmpty()); // no ticket for a sale that is not recorded
        QCOMPARE(shownNotice(screen.get()), "Vente non enregistrée");
        QVERIFY(m_peer.requestsTo(kVente).isEmpty()); // nor a cloud copy of it

        // The server is back: the same command records the lines and prints.
        m_peer.serveWrite("advente.php", Fixture{200, "ok"});
        record(*screen, CounterCommand::RecordPrint);
        QCOMPARE(m_printer->requests().size(), 1);
    }

    void unsetSellerPostsNothing_data()
    {
        QTest::addColumn<QString>("unset");
        QTest::newRow("user") << "user";
        QTest::newRow("shop phone") << "telephone";
    }

    // A sale line without its seller or the shop's phone would be stored with empty texts.
    void unsetSellerPostsNothing()
    {
        QFETCH(QString, unset);
        setPreferences(unset);
        auto screen = counterWithCart();
        screen->command(CounterCommand::RecordAndClear);
        QTest::qWait(100);
        QVERIFY(m_peer.requestsTo("/torvane/advente.php").isEmpty());
        QCOMPARE(screen->cart().size(), 2);
        QVERIFY(QuestionSeam::asked().isEmpty());
        QCOMPARE(shownNotice(screen.get()), "Vente non enregistrée");
        QVERIFY(!screen->busy());
    }

    void keptLineKeepsItsWriteKey_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::addColumn<bool>("changed");
        QTest::newRow("error status") << false << false;
        QTest::newRow("no answer") << true << false;
        QTest::newRow("error status, line changed before the retry") << false << true;
        QTest::newRow("no answer, line changed before the retry") << true << true;
    }

    // One post of two fails. Without an answer the server may hold it: its line stays in the
    // cart, and its retry names the same write, so that a server which stored it but whose
    // answer was lost does not store it twice. A refusal (an error status) rolled the post
    // back: the retry is a write of its own, of the line as it now stands. (The counter's own
    // check of a post without an answer is left out: it gives up at the first try.)
    void keptLineKeepsItsWriteKey()
    {
        QFETCH(bool, stuck);
        QFETCH(bool, changed);
        using namespace std::chrono_literals;
        LocalServer::setTransferTimeouts(30s, 300ms);
        setWriteCheckPace(0ms, 1);
        auto screen = counterWithCart();
        Fixture failure{500, "<html>erreur</html>", "text/html"};
        failure.stuck = stuck;
        m_peer.serveNext("POST", "/torvane/advente.php", Fixture{200, "ok"});
        m_peer.serveNext("POST", "/torvane/advente.php", failure);
        QuestionSeam::setNextAnswer(0);
        record(*screen, CounterCommand::RecordKeep);
        QVERIFY(!screen->busy());
        const QList<RecordedRequest> first = m_peer.requestsTo("/torvane/advente.php");
        QCOMPARE(first.size(), 2);
        const QByteArray key0 = first[0].header("Idempotency-Key");
        const QByteArray key1 = first[1].header("Idempotency-Key");
        QVERIFY(!key0.isEmpty() && !key1.isEmpty());
        QVERIFY(key0 != key1);
        QCOMPARE(screen->cart().size(), 1);
        const QString kept = screen->cart().first().value(u"codebar");
        QCOMPARE(formValue(first[1], "codebar"), kept); // the second post to arrive failed

        // A piece added meanwhile is a write of its own: a failed post without an answer
        // goes again as it was, since the server may hold it.
        if (changed)
            screen->plus(0);
        m_peer.clearRequests();
        record(*screen, CounterCommand::RecordKeep);
        const QList<RecordedRequest> retry = m_peer.requestsTo("/torvane/advente.php");
        QCOMPARE(retry.size(), changed && stuck ? 2 : 1);
        QSet<QByteArray> keys;
        qint64 pieces = 0;
        for (const RecordedRequest& post : retry) {
            QCOMPARE(formValue(post, "codebar"), kept);
            if (stuck)
                QCOMPARE(formValue(post, "qt"), formValue(first[1], "qt"));
            pieces += formValue(post, "qt").toLongLong();
            keys << post.header("Idempotency-Key");
        }
        QCOMPARE(pieces, formValue(first[1], "qt").toLongLong() + (changed ? 1 : 0));
        QCOMPARE(keys.contains(key1), stuck);
        QVERIFY(!keys.contains(key0));
        QCOMPARE(keys.size(), retry.size());

        // Recorded now: a later command does not post it again.
        m_peer.clearRequests();
        screen->command(CounterCommand::RecordKeep);
        QTest::qWait(100);
        QVERIFY(m_peer.requestsTo("/torvane/advente.php").isEmpty());
        QCOMPARE(screen->cart().size(), 1);
    }

    void lineThatCannotBeSentStaysAlone()
    {
        // "B" lacks the average purchase price that every sale line carries.
        QJsonObject b = lot("B", "Cahier", "100");
        b.remove("prixg2");
        m_peer.serveRead("vessale.php", Fixture{200, jsonArray({lot("A", "Stylo", "250"), b})});
        auto screen = counterWithCart();
        QuestionSeam::setNextAnswer(0);
        record(*screen, CounterCommand::RecordAndClear);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 1);
        QCOMPARE(screen->cart().size(), 1);
        QCOMPARE(screen->cart().first().value(u"codebar"), "B");
        QCOMPARE(shownNotice(screen.get()), "Vente non enregistrée");
    }

    // The pieces this bon recorded already count in a line's bound: a line recorded whole
    // left the cart, and the product picked again may not take the bon past its stock.
    void recordedPiecesCountInTheBound()
    {
        // "B" lacks the average purchase price every sale line carries: it stays, and the bon
        // with it. "A" has three pieces in stock.
        QJsonObject b = lot("B", "Cahier", "100");
        b.remove("prixg2");
        m_peer.serveRead("vessale.php",
                         Fixture{200, jsonArray({lot("A", "Stylo", "250", "3"), b})});
        auto screen = counterWithCart();
        QuestionSeam::setNextAnswer(0);
        record(*screen, CounterCommand::RecordKeep);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), 1);
        QCOMPARE(formValue(m_peer.requestsTo("/torvane/advente.php").first(), "qt"), "3");
        QCOMPARE(screen->cart().size(), 1);

        screen->pick("A");
        QCOMPARE(screen->cart().size(), 2);
        m_peer.clearRequests();
        QuestionSeam::setNextAnswer(0);
        screen->command(CounterCommand::RecordKeep);
        QTest::qWait(100);
        qint64 pieces = 0;
        for (const RecordedRequest& post : m_peer.requestsTo("/torvane/advente.php"))
            pieces += formValue(post, "codebar") == QStringLiteral("A")
                          ? formValue(post, "qt").toLongLong()
                          : 0;
        QCOMPARE(pieces, 0);
        QCOMPARE(shownNotice(screen.get()), "Vente non enregistrée");
        QCOMPARE(screen->cart().size(), 2);
    }

    void cloudCopiesOnline()
    {
        auto screen = counterWithCart();
        record(*screen, CounterCommand::RecordKeep);
        QTRY_COMPARE(m_peer.requestsTo(kVente).size(), 2);
        for (const RecordedRequest& r : m_peer.requestsTo(kVente)) {
            const QJsonObject fields =
                QJsonDocument::fromJson(r.body).object()["fields"].toObject();
            QCOMPARE(fields["telephone"].toObject()["stringValue"].toString(), "0550123456");
            QCOMPARE(fields["taille"].toObject()["stringValue"].toString(), "null");
            QCOMPARE(fields["date"].toObject()["stringValue"].toString(), "2026-12-13");
        }
        QVERIFY(screen->offlineQueue().isEmpty());
    }

    void offlineLinesGoOnceTheMachineIsOnline()
    {
        Connectivity::setForTests(Connectivity::Kind::Ethernet);
        auto screen = counterWithCart();
        QCOMPARE(screen->connectivity(), "notoki");
        record(*screen, CounterCommand::RecordKeep);
        record(*screen, CounterCommand::RecordAndClear); // stored already: nothing more
        QTest::qWait(100);
        QVERIFY(m_peer.requestsTo(kVente).isEmpty());
        QCOMPARE(screen->offlineQueue().size(), 2);

        Connectivity::setForTests(Connectivity::Kind::Wifi);
        QCOMPARE(screen->connectivity(), "oki");
        QTRY_COMPARE(m_peer.requestsTo(kVente).size(), 2);
        QVERIFY(screen->offlineQueue().isEmpty());
        // The next sale copies its own lines only.
        screen->pick("B");
        record(*screen, CounterCommand::RecordKeep);
        QTRY_COMPARE(m_peer.requestsTo(kVente).size(), 3);
        QTest::qWait(100);
        QCOMPARE(m_peer.requestsTo(kVente).size(), 3);
    }

    void previewButtonEmptiesTheCart()
    {
        auto screen = counterWithCart();
        QSignalSpy reloaded(screen.get(), &enter::salesLoaded);
        record(*screen, CounterCommand::RecordPreview);
        QVERIFY(reloaded.wait(3000)); // the reload of the recording itself
        m_peer.clearRequests();
        auto* dialog = screen->findChild<QDialog*>("preview");
        QVERIFY(dialog);
        auto* sell = dialog->findChild<QPushButton*>("vente");
        QCOMPARE(sell->text(), "vente");
        sell->click();
        QVERIFY(screen->cart().isEmpty());
        QTRY_COMPARE(m_peer.requestsTo("/torvane/venteh.php").size(), 1);
    }

    void bannerFollowsTheCart()
    {
        auto screen = counterWithCart();
        QCOMPARE(screen->banner()->text(), " Total:850.00DA     Crèdit:0.00DA ");
        record(*screen, CounterCommand::RecordAndClear);
        QCOMPARE(screen->banner()->text(), " Total:0.00DA     Crèdit:0.00DA ");
    }

    void controlKeysActOnATap_data()
    {
        QTest::addColumn<quint32>("keycode"); // Control as X11 reports it: 37 left, 105 right
        QTest::addColumn<int>("letter");      // pressed with Control held; 0: a plain tap
        QTest::addColumn<int>("posts");
        QTest::addColumn<int>("prints");
        QTest::newRow("Left Ctrl tap") << 37u << 0 << 2 << 0;
        QTest::newRow("Right Ctrl tap") << 105u << 0 << 2 << 1;
        QTest::newRow("Ctrl+A") << 37u << int(Qt::Key_A) << 0 << 0;
        QTest::newRow("Ctrl+C") << 37u << int(Qt::Key_C) << 0 << 0;
        QTest::newRow("Ctrl+V") << 37u << int(Qt::Key_V) << 0 << 0;
        QTest::newRow("Ctrl+Z") << 37u << int(Qt::Key_Z) << 0 << 0;
        QTest::newRow("Right Ctrl+C") << 105u << int(Qt::Key_C) << 0 << 0;
        QTest::newRow("Ctrl held over F2") << 37u << int(Qt::Key_F2) << 0 << 0;
    }

    void controlKeysActOnATap()
    {
        QFETCH(quint32, keycode);
        QFETCH(int, letter);
        QFETCH(int, posts);
        QFETCH(int, prints);
        auto screen = counterWithCart();
        QWidget* field = screen->scanField();
        const auto send = [&](QEvent::Type type, bool repeat) {
            QKeyEvent event(type, Qt::Key_Control, Qt::NoModifier, keycode,
                            keycode == 37 ? 0xffe3 : 0xffe4, 0, QString(), repeat);
            QApplication::sendEvent(field, &event);
        };
        QSignalSpy finished(screen.get(), &enter::recordingFinished);
        send(QEvent::KeyPress, false);
        send(QEvent::KeyPress, true);
        send(QEvent::KeyPress, true);
        if (letter)
            QTest::keyClick(field, Qt::Key(letter), Qt::ControlModifier);
        QVERIFY(finished.isEmpty()); // nothing while the key is down
        send(QEvent::KeyRelease, false);
        if (posts)
            QVERIFY(finished.wait(3000));
        QTest::qWait(100);
        QCOMPARE(finished.count(), posts ? 1 : 0);
        QCOMPARE(m_peer.requestsTo("/torvane/advente.php").size(), posts);
        QCOMPARE(m_printer->requests().size(), prints);
        QCOMPARE(screen->cart().size(), 2); // until the print job ends, or for good
    }

    void quickSaleStartsAnotherInstance()
    {
        enter screen("Amal");
        screen.findChild<QWidget*>("venteRapide")
            ->metaObject()
            ->invokeMethod(screen.findChild<QWidget*>("venteRapide"), "click");
        screen.findChild<QWidget*>("venteRapide")
            ->metaObject()
            ->invokeMethod(screen.findChild<QWidget*>("venteRapide"), "click");
        QCOMPARE(m_launched, (QStringList{"--vente-rapide 1", "--vente-rapide 1"}));
    }
};

QTEST_MAIN(TestRecording)
#include "tst_recording.moc"
