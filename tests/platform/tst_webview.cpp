/*
 * Tests ExampleBrowser, which shows a banner page read from SHOP_BANNER_URL. Until the page is
 * loaded it shows a "Not Initialized" label, and then a card with a QWebEngineView. Questions to
 * the user go through QuestionSeam: dialogAnswersWithThePressedButton uses its real dialog, while
 * the other tests queue an answer with setNextAnswer and read back what was asked. Pages come from
 * a RecordingPeer per test, built by page(). Whether the engine started is judged by widgets and
 * by child processes found under /proc, so the helper count needs Linux.
 */
#include "platform/bannerengine.h"
#include "platform/examplebrowser.h"
#include "platform/questionseam.h"
#include "recordingpeer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

using namespace shop;
using shop::testing::Fixture;
using shop::testing::RecordingPeer;

namespace {

// Starting the engine and rendering a page can take far longer than QTRY's default wait.
constexpr int kPageTimeoutMs = 30000;

// Wraps a script in a minimal HTML page served as text/html, so the engine runs it on load.
Fixture page(const QByteArray& script)
{
    return Fixture{200, "<!doctype html><html><body><script>" + script + "</script></body></html>",
                   "text/html; charset=utf-8"};
}

// Each peer listens on its own port, so this URL is unique to the peer.
QUrl bannerOn(const RecordingPeer& peer)
{
    QUrl url = peer.baseUrl();
    url.setPath(QStringLiteral("/banner.html"));
    return url;
}

void setBannerUrl(const QUrl& url)
{
    qputenv("SHOP_BANNER_URL", url.toString().toUtf8());
}

int viewCount()
{
    // Counts every QWebEngineView among all the application's widgets, not only the browser's
    // children.
    int views = 0;
    for (QWidget* widget : QApplication::allWidgets())
        views += qobject_cast<QWebEngineView*>(widget) ? 1 : 0;
    return views;
}

// Processes of the browser engine started by this one (its zygote and page processes).
int engineHelpers()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    int helpers = 0;
    // Entries with no readable stat file, such as non-process directories, are skipped.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/" + pid + u"/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so split after its ')'.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        // After ") " come the state and then the parent pid: for "42 (QtWebEngineProc) S 7 …",
        // fields[0] is "S" and fields[1] is "7".
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        const QByteArray name = line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1);
        // Only direct children of this process whose name starts with QtWebEngine are counted.
        if (fields.size() > 1 && fields[1] == self.toLatin1() && name.startsWith("QtWebEngine"))
            ++helpers;
    }
    return helpers;
}

} // namespace

class TestWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("SHOP_SETTINGS_FILE", "/nonexistent/settings.ini"); }
    void init()
    {
        QuestionSeam::clearAsked();
        // Puts the default engine back after noEngineIsAnError installs none.
        useBannerEngine(shop_banner_engine());
    }

    // The dialog itself, as the user meets it when no test answers for him.
    void dialogAnswersWithThePressedButton_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        // Answers are button indexes: Deny is 0, Allow is 1, and closing the dialog without a
        // button gives -1.
        QTest::newRow("Deny") << QStringLiteral("Deny") << 0;
        QTest::newRow("Allow") << QStringLiteral("Allow") << 1;
        QTest::newRow("closed") << QString() << -1;
    }

    void dialogAnswersWithThePressedButton()
    {
        QFETCH(QString, press);
        QFETCH(int, answer);
        QWidget host;
        // The dialog is looked up as a child of this shown host.
        host.show();
        std::optional<int> answered;
        QuestionSeam::ask(&host,
                          {QStringLiteral("WebView permission requested"),
                           QStringLiteral("WebView has requested permission 'Geolocation'"),
                           {QStringLiteral("Deny"), QStringLiteral("Allow")}},
                          [&](int button) { answered = button; });
        auto* dialog = host.findChild<QDialog*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("WebView permission requested"));
        // ask returns at once; the callback must wait for a press.
        QVERIFY(!answered);
        if (press.isEmpty()) {
            // Escape closes the dialog without any button.
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QPushButton* button = nullptr;
            // Keeps the last button whose text matches; stays null if none does.
            for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
                button = candidate->text() == press ? candidate : button;
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTRY_VERIFY(answered.has_value());
        QCOMPARE(*answered, answer);
    }

    // Without a usable banner page the banner stays "Not Initialized" and the browser engine
    // never starts: no view, and none of the engine's helper processes. (It runs before any
    // test that starts the engine: once started, the helpers stay for the process's life.)
    void noPageLeavesTheEngineAlone_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("unset") << QString();
        // The space in the host makes the address invalid, which must be treated like no address.
        QTest::newRow("not a URL") << QStringLiteral("http://exa mple.com/banner");
    }

    void noPageLeavesTheEngineAlone()
    {
        QFETCH(QString, address);
        qputenv("SHOP_BANNER_URL", address.toUtf8());
        ExampleBrowser browser;
        browser.resize(400, 300);
        browser.show();
        auto* label = browser.findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Not Initialized"));
        QCOMPARE(label->font().pointSize(), 24);
        QCOMPARE(label->font().weight(), QFont::Black);

        // Half a second lets any delayed engine start show up before the checks.
        QTest::qWait(500);
        QVERIFY(!browser.isInitialised());
        QVERIFY(label->isVisible());
        QCOMPARE(viewCount(), 0);
        QCOMPARE(engineHelpers(), 0);
        QVERIFY(!browser.isLoading());
    }

    // A page set but no engine to show it (its library could not be loaded): the "Error"
    // dialog, and the banner stays "Not Initialized".
    void noEngineIsAnError()
    {
        // The address only has to be set; with no engine installed it is never fetched.
        setBannerUrl(QUrl(QStringLiteral("http://127.0.0.1:9/banner.html")));
        useBannerEngine(nullptr);
        // The queued answer closes the "Error" question without blocking.
        QuestionSeam::setNextAnswer(0);
        ExampleBrowser browser;
        browser.show();
        QTRY_COMPARE(QuestionSeam::asked().size(), 1);
        QCOMPARE(QuestionSeam::asked().first().title, QStringLiteral("Error"));
        QVERIFY(QuestionSeam::asked().first().text.startsWith(u"Code: "));
        QVERIFY(!browser.isInitialised());
        QVERIFY(browser.findChild<QLabel*>()->isVisible());
        QCOMPARE(engineHelpers(), 0);
    }

    // With a page: "Not Initialized" first, then the card inside its margin, showing the page.
    void aPageReplacesNotInitializedByTheCard()
    {
        RecordingPeer peer;
        QVERIFY(peer.listen());
        // The script setting the title proves that the page really ran in the view.
        peer.serve("GET", "/banner.html", page("document.title = 'banner';"));
        setBannerUrl(bannerOn(peer));

        ExampleBrowser browser;
        browser.resize(400, 300);
        browser.show();
        auto* label = browser.findChild<QLabel*>();
        QVERIFY(!browser.isInitialised());
        QVERIFY(label->isVisible());

        QTRY_VERIFY(browser.isInitialised());
        QVERIFY(label->isHidden());
        QCOMPARE(browser.layout()->contentsMargins(), QMargins(20, 20, 20, 20));
        auto* view = browser.findChild<QWebEngineView*>();
        QVERIFY(view);
        // A title change proves the page ran; isInitialised only says the card is shown.
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("banner"), kPageTimeoutMs);
        QTRY_VERIFY(!browser.isLoading());
        QCOMPARE(browser.lastUrl(), bannerOn(peer));
        // Once the engine has started, its helpers stay for the rest of the run.
        QVERIFY(engineHelpers() > 0);
    }

    // window.open gets a window that is closed at once; the pop-up's page is never fetched.
    void popUpsAreRefused()
    {
        RecordingPeer peer;
        QVERIFY(peer.listen());
        // After 300 ms the page writes whether its pop-up is already closed into the title.
        peer.serve(
            "GET", "/banner.html",
            page("var w = window.open('/popup.html');"
                 "setTimeout(function () { document.title = 'closed:' + w.closed; }, 300);"));
        peer.serve("GET", "/popup.html", page("document.title = 'popup';"));
        setBannerUrl(bannerOn(peer));

        ExampleBrowser browser;
        browser.resize(400, 300);
        browser.show();
        QTRY_VERIFY(browser.isInitialised());
        auto* view = browser.findChild<QWebEngineView*>();
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("closed:true"), kPageTimeoutMs);

        // No request for the pop-up's page may reach the peer.
        for (const auto& request : peer.requests())
            QVERIFY2(!request.target.startsWith("/popup"), request.target.constData());
        // The pop-up created no second view.
        QCOMPARE(viewCount(), 1);
        QCOMPARE(browser.lastUrl(), bannerOn(peer));
        // Refusing a pop-up asks the user nothing.
        QVERIFY(QuestionSeam::asked().isEmpty());
    }

    void permissionRequestsAreAskedOf_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("pageSees");
        // The page sees the permission result that matches the queued button.
        QTest::newRow("Deny") << 0 << QStringLiteral("notif:denied");
        QTest::newRow("Allow") << 1 << QStringLiteral("notif:granted");
    }

    void permissionRequestsAreAskedOf()
    {
        QFETCH(int, button);
        QFETCH(QString, pageSees);
        // A fresh peer per row: its own port is its own origin, with no decision remembered.
        RecordingPeer peer;
        QVERIFY(peer.listen());
        peer.serve("GET", "/banner.html",
                   page("Notification.requestPermission().then(function (answer) {"
                        "  document.title = 'notif:' + answer; });"));
        setBannerUrl(bannerOn(peer));
        // Queued before the page loads, since the page asks as soon as it runs.
        QuestionSeam::setNextAnswer(button);

        ExampleBrowser browser;
        browser.resize(400, 300);
        browser.show();
        QTRY_VERIFY(browser.isInitialised());
        auto* view = browser.findChild<QWebEngineView*>();
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), pageSees, kPageTimeoutMs);

        // Exactly one question, naming the permission the page asked for.
        QCOMPARE(QuestionSeam::asked().size(), 1);
        const Question& asked = QuestionSeam::asked().first();
        QCOMPARE(asked.title, QStringLiteral("WebView permission requested"));
        QCOMPARE(asked.text, QStringLiteral("WebView has requested permission 'Notifications'"));
        QCOMPARE(asked.buttons, (QStringList{QStringLiteral("Deny"), QStringLiteral("Allow")}));
    }

    // A page process that dies is reported with its code and message, and the banner goes
    // back to "Not Initialized".
    void engineFailureShowsTheErrorDialog()
    {
        setBannerUrl(QUrl(QStringLiteral("chrome://crash")));
        // Index 0 presses the dialog's only button, "Continue".
        QuestionSeam::setNextAnswer(0);
        ExampleBrowser browser;
        browser.resize(400, 300);
        browser.show();
        QTRY_VERIFY_WITH_TIMEOUT(!QuestionSeam::asked().isEmpty(), kPageTimeoutMs);
        const Question& asked = QuestionSeam::asked().first();
        QCOMPARE(asked.title, QStringLiteral("Error"));
        QCOMPARE(asked.buttons, QStringList{QStringLiteral("Continue")});
        const QStringList lines = asked.text.split(u'\n');
        // The text is "Code: …" and "Message: …" on two lines. The length checks (more than 6 and
        // 9 characters) require a non-empty value after each prefix.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(u"Code: ") && lines[0].size() > 6, qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(u"Message: ") && lines[1].size() > 9, qPrintable(lines[1]));
        QVERIFY(!browser.isInitialised());
        QVERIFY(browser.findChild<QLabel*>()->isVisible());
    }
};

// QTEST_MAIN builds a QApplication, which the widgets and the web view need.
QTEST_MAIN(TestWebView)
#include "tst_webview.moc"
