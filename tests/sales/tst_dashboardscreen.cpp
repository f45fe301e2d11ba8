/*
 * Tests the dashboard screen class `state` against a recording peer that answers each script with
 * a fixed JSON body, or against an unused base URL that stands for a server that is down. `init`
 * resets the language preference and a fixed clock before each test. Each test then builds a
 * screen and waits for its loads, through QTRY or a chart's `computed` signal. It reads labels and
 * percent bars by object name, and the year and month charts by their amounts. Chart tests also
 * render the view and inspect its scene text items and pixels to check reading direction, negative
 * bars and unclipped labels. Chart bars outlive a screen: a new screen starts with the bars the
 * last chart left, so tests that need none call `saldata().clear()` first.
 */
#include "recordingpeer.h"
#include "records/clock.h"
#include "sales/charts.h"
#include "sales/percentbar.h"
#include "sales/state.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/listtable.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QGraphicsTextItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QValueAxis>

#include <memory>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;

namespace {

// Builds the compact JSON array the peer serves as a script's body, one object per row; every
// value in these rows is a string, so numbers go out as JSON text just as the rows give them.
QByteArray json(const QList<QVariantMap>& rows)
{
    QJsonArray array;
    for (const QVariantMap& row : rows)
        array.append(QJsonObject::fromVariantMap(row));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// A sale line for barcode A that is not returned. Its month and year are cut from the date, so
// "2026-04-03" gives "2026-04" and "2026". Both charts read `prixt` times `qt`, so 150 at qt 2
// counts as 300.
QVariantMap saleOn(const QString& date, const QString& prixt, const QString& qt,
                   const QString& prixbene)
{
    return {{"codebar", "A"},       {"qt", qt},
            {"prixt", prixt},       {"prixbene", prixbene},
            {"prixg", "1"},         {"prixg2", "1"},
            {"retour", "0"},        {"verssement", "0"},
            {"date", date},         {"mois", date.left(7)},
            {"yearr", date.left(4)}};
}

// An active ("treu") lot of barcode A named Stylo with a stock of 2, where only the `priixbini`
// and `prixg` prices vary between callers.
QVariantMap lotRow(const QString& priixbini, const QString& prixg)
{
    return {{"codebar", "A"}, {"nomproduit", "Stylo"}, {"etat", "treu"},         {"prixt", "300"},
            {"prixg", prixg}, {"prixg2", prixg},       {"priixbini", priixbini}, {"stock", "2"}};
}

QString textOf(const QWidget& screen, const char* name)
{
    const auto* label = screen.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

const PercentBar* barOf(const QWidget& screen, const char* name)
{
    return screen.findChild<PercentBar*>(QString::fromLatin1(name));
}

} // namespace

class TestDashboardScreen : public QObject
{
    Q_OBJECT
private slots:
    // The peer listens once for the whole run; if it cannot, every test that points the server at
    // it would fail, so the setup stops here.
    void initTestCase()
    {
        usePreferencesInTempDir();
        // Fixes today at 2026-04-15, which makes April the current month and 2026 the current year
        // for every period figure and chart below.
        Clock::setFixed(QDateTime(QDate(2026, 4, 15), QTime(10, 0)));
        QVERIFY(m_peer.listen());
    }

    // Several tests switch to Arabic or move the clock to December, so each test starts again from
    // French and mid-April.
    void init()
    {
        PreferenceStore::instance().setText("langage", "Francer");
        Clock::setFixed(QDateTime(QDate(2026, 4, 15), QTime(10, 0)));
    }

    // Runs first: the chart classes start the program with no bars.
    void serverDownShowsStartingValues()
    {
        // Nothing listens at this URL, so every load fails and the screen keeps what it showed
        // before any answer.
        pointServerAt(unusedBaseUrl());
        state screen;
        screen.resize(1280, 800);
        screen.show();
        // With no answer yet, money labels show zero with two decimals and the currency, and the
        // seller labels show "aucun".
        QCOMPARE(textOf(screen, "grosstockanne"), QStringLiteral("Total: 0.00DA"));
        // No seller yet: said in the screen's words, never a placeholder.
        QCOMPARE(textOf(screen, "moinsmois"), QStringLiteral("aucun"));
        QCOMPARE(textOf(screen, "plusmois"), QStringLiteral("aucun"));
        QCOMPARE(textOf(screen, "plusanne"), QStringLiteral("aucun"));
        QCOMPARE(textOf(screen, "users"), QStringLiteral("0"));
        QCOMPARE(textOf(screen, "cridiclient"), QStringLiteral("0DA"));
        // With nothing against nothing, each percent bar is drawn full rather than empty.
        for (const char* name :
             {"yearProfitBar", "yearTotalBar", "monthProfitBar", "monthTotalBar"})
            QCOMPARE(barOf(screen, name)->fraction(), 1.0);
        // The two bar captions differ in spacing around the slash, and each comparison pins its
        // own bar's exact text.
        QCOMPARE(barOf(screen, "yearTotalBar")->label(), QStringLiteral("0.0 DA /0.0 DA"));
        QCOMPARE(barOf(screen, "monthProfitBar")->label(), QStringLiteral("0.0 DA / 0.0 DA"));
        // The spy is made before the wait because the chart reports `computed` even when its load
        // fails, and that signal may be the only sign the load is over.
        QSignalSpy failed(screen.findChild<yearcharts*>(), &SalesChart::computed);
        QTRY_VERIFY(screen.figures().pending() == 0 && !failed.isEmpty());
        QCOMPARE(textOf(screen, "venteanne"), QStringLiteral("Total: 0.00DA"));
        QCOMPARE(barOf(screen, "yearProfitBar")->fraction(), 1.0);
        // This runs before any chart has computed bars, so the failed load leaves the year chart
        // with none; a later position in the run would see bars kept from an earlier screen.
        QCOMPARE(screen.findChild<yearcharts*>()->amounts().size(), 0);
    }

    void figuresBarsAndCharts()
    {
        pointServerAt(m_peer.baseUrl());
        const QByteArray year =
            json({saleOn("2026-04-03", "150", "2", "10"), saleOn("2026-02-11", "20", "1", "5")});
        const QByteArray month = json({saleOn("2026-04-03", "250", "1", "250")});
        // Each fixture is read by a different figure: the catalogue, the year's and month's lines,
        // every line for the year's money and both charts, the credit, the users and the two lot
        // lists.
        m_peer.serveRead("vessale.php", Fixture{200, json({lotRow("1", "1")})});
        m_peer.serveRead("year.php", Fixture{200, year});
        m_peer.serveRead("mois.php", Fixture{200, month});
        // Every line: the year's money and both charts read them, the month's and the year's
        // lines alike.
        m_peer.serveRead("venteh.php",
                         Fixture{200, json({saleOn("2026-04-03", "150", "2", "10"),
                                            saleOn("2026-02-11", "20", "1", "5"),
                                            saleOn("2026-04-03", "250", "1", "250")})});
        m_peer.serveRead("crid1.php", Fixture{200, "[]"});
        m_peer.serveRead("user.php", Fixture{200, R"([{"nom":"a"},{"nom":"b"}])"});
        m_peer.serveRead("vessaleanne.php", Fixture{200, json({lotRow("1", "85")})});
        m_peer.serveRead("vessalemois.php", Fixture{200, json({lotRow("500", "100")})});

        auto screen = std::make_unique<state>();
        screen->resize(1280, 800);
        screen->show();
        // 570 is the history's three lines at price times quantity: 150×2 + 20×1 + 250×1.
        QTRY_COMPARE(textOf(*screen, "venteanne"), QStringLiteral("Total: 570.00DA"));
        QTRY_COMPARE(textOf(*screen, "users"), QStringLiteral("2"));
        QTRY_COMPARE(barOf(*screen, "monthProfitBar")->label(),
                     QStringLiteral("270.0 DA / 1000.0 DA"));
        // 270 of 1000 gives the fraction 0.27 exactly, so an exact comparison holds.
        QCOMPARE(barOf(*screen, "monthProfitBar")->fraction(), 0.27);
        QTRY_COMPARE(barOf(*screen, "yearTotalBar")->label(), QStringLiteral("570.0 DA /170.0 DA"));
        // 570 over 170 would go past a whole bar, and the bar is held at full.
        QCOMPARE(barOf(*screen, "yearTotalBar")->fraction(), 1.0);
        QTRY_COMPARE(textOf(*screen, "plusmois"), QStringLiteral("Stylo"));
        // The animation reaches the fraction.
        QTRY_COMPARE(barOf(*screen, "monthProfitBar")->shown(), 0.27);

        const SalesChart* months = screen->findChild<yearcharts*>();
        // One amount per month, January first: February holds 20×1 and April holds 150×2 + 250×1 =
        // 550.
        QTRY_COMPARE(months->amounts(), (QList<qint64>{0, 20, 0, 550, 0, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(months->categories().first(), QStringLiteral("1"));
        QCOMPARE(months->series()->name(), QStringLiteral("salry"));
        const SalesChart* days = screen->findChild<moischarts*>();
        QTRY_COMPARE(days->amounts().size(), 31);
        // Index 2 is the third day, 2026-04-03, which holds both April lines: 550.
        QCOMPARE(days->amounts()[2], 550);
        QCOMPARE(days->series()->barSets().first()->color(), QColor(33, 150, 243));

        // Opened again: one set of bars, not two, before and after its own computation.
        screen = std::make_unique<state>();
        // A new screen starts with the bars the last chart left, 12 months and 31 days, before its
        // own load is answered.
        QCOMPARE(screen->findChild<yearcharts*>()->amounts().size(), 12);
        QCOMPARE(screen->findChild<moischarts*>()->amounts().size(), 31);
        QSignalSpy computed(screen->findChild<moischarts*>(), &SalesChart::computed);
        QVERIFY(computed.wait());
        // Once the new screen has computed its bars, they replace the kept ones instead of being
        // added beside them, so the count stays at 31.
        QCOMPARE(screen->findChild<moischarts*>()->amounts().size(), 31);

        // A failed load keeps the bars the previous chart left.
        pointServerAt(unusedBaseUrl());
        screen = std::make_unique<state>();
        QSignalSpy failedYear(screen->findChild<yearcharts*>(), &SalesChart::computed);
        QSignalSpy failedMonth(screen->findChild<moischarts*>(), &SalesChart::computed);
        // Both charts report even on failure, so waiting for both signals means both loads are
        // over.
        QTRY_VERIFY(!failedYear.isEmpty() && !failedMonth.isEmpty());
        // The kept bars are the last screen's: day 3 and April both still hold 550.
        QCOMPARE(screen->findChild<moischarts*>()->amounts()[2], 550);
        QCOMPARE(screen->findChild<yearcharts*>()->amounts()[3], 550);
    }

    void arabicTexts()
    {
        PreferenceStore::instance().setText("langage", "arabe");
        pointServerAt(unusedBaseUrl());
        state screen;
        // The Arabic preference turns the whole screen to right-to-left.
        QCOMPARE(screen.layoutDirection(), Qt::RightToLeft);
        // In Arabic the currency comes after the amount and is followed by a space.
        QVERIFY(textOf(screen, "venteanne").endsWith(QStringLiteral("دج ")));
        QCOMPARE(textOf(screen, "ventemois"), QStringLiteral("المبلغ الإجمالي:0.00دج"));
        QCOMPARE(textOf(screen, "cridiclient"), QStringLiteral("0دج"));
        // Each caption ends on its colon, the month lots' as its neighbours' (no colon loose at
        // the line's far end).
        for (const char* total : {"grosstockanne", "grosstockmois"})
            QCOMPARE(textOf(screen, total), QStringLiteral("المبلغ الإجمالي:0.00دج"));
    }

    // A day whose returns exceed its takings (-1,000) has its bar below the axis, from 0 down
    // to its amount, beside a day of 3,000 above it.
    void monthChartDrawsANegativeDayBelowTheAxis()
    {
        Clock::setFixed(QDateTime(QDate(2026, 4, 15), QTime(10, 0)));
        pointServerAt(m_peer.baseUrl());
        // A day of 3,000 and one whose lines come to -1,000.
        m_peer.serveRead("venteh.php",
                         Fixture{200, json({saleOn("2026-04-03", "3000", "1", "10"),
                                            saleOn("2026-04-05", "-1000", "1", "0")})});
        // Clears the bars kept from earlier tests, so the amounts checked below come only from
        // this answer.
        moischarts::saldata().clear();
        auto screen = std::make_unique<state>();
        auto* days = screen->findChild<moischarts*>();
        QSignalSpy computed(days, &SalesChart::computed);
        screen->resize(1066, 728);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QVERIFY(computed.wait());
        // Days 3, 4 and 5 sit at indices 2 to 4: 3000×1, no sale, and -1000×1.
        QCOMPARE(days->amounts().mid(2, 3), (QList<qint64>{3000, 0, -1000}));
        auto* view = days->findChild<QChartView*>();
        QChart* chart = view->chart();
        const auto* values = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).first());
        // The value axis must reach below zero to draw the negative day at all; the message prints
        // the minimum it chose.
        QVERIFY2(values->min() <= -1000, qPrintable(QString::number(values->min())));
        QVERIFY(values->max() >= 3000);
        // The pixels of the fifth day's bar: blue from the axis down to -1,000, none above the
        // axis or far below its amount; the third day's above the axis only.
        const QColor blue(33, 150, 243);
        // Maps a chart value on a day's bar to a scene point and then to a view pixel. It grabs
        // the view and counts the pixel as bar when each channel lies within 40 of the series
        // blue.
        const auto barAt = [&](int day, qreal value) {
            const QPointF at = chart->mapToPosition(QPointF(day, value), days->series());
            const QPoint pixel = view->mapFromScene(at);
            const QColor shown = view->grab().toImage().pixelColor(pixel);
            return qAbs(shown.red() - blue.red()) < 40 && qAbs(shown.green() - blue.green()) < 40 &&
                   qAbs(shown.blue() - blue.blue()) < 40;
        };
        // Once the bars have grown: the box is small, so the points stand well inside a bar
        // or well outside it.
        QTRY_VERIFY(barAt(4, -500) && barAt(2, 1500));
        // Day 5's bar stays under the axis, and it ends near -1000 rather than reaching -1800; day
        // 3's bar never dips below the axis.
        QVERIFY(!barAt(4, 500));
        QVERIFY(!barAt(4, -1800) && !barAt(2, -500));
    }

    void chartsRunTheWayTheScreenReads_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("French: first day at the left") << "Francer";
        QTest::newRow("Arabic: first day at the right") << "arabe";
    }

    // Both charts' time axis follows the screen's direction: captions, bars and the amounts'
    // axis, which stands before the first period.
    void chartsRunTheWayTheScreenReads()
    {
        QFETCH(QString, language);
        // The test's expectations flip with the language: Arabic puts the first period on the
        // right and the value labels on the right.
        const bool arabic = language == u"arabe"_s;
        PreferenceStore::instance().setText("langage", language);
        // December puts the sale's day 3 near the month chart's first day and its month at the
        // year chart's last month, so the two charts see it at opposite ends.
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        pointServerAt(m_peer.baseUrl());
        // One sale, on the third day of the last month: near the month chart's first day, at
        // the year chart's last month.
        m_peer.serveRead("venteh.php",
                         Fixture{200, json({saleOn("2026-12-03", "5000", "1", "1")})});
        moischarts::saldata().clear();
        yearcharts::saldata().clear();
        auto screen = std::make_unique<state>();
        screen->resize(1066, 728);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        for (SalesChart* chart : std::initializer_list<SalesChart*>{
                 screen->findChild<moischarts*>(), screen->findChild<yearcharts*>()}) {
            QSignalSpy computed(chart, &SalesChart::computed);
            // The bars were cleared, so an empty chart has not computed yet and the test waits for
            // it; a chart that already has amounts is read at once.
            QVERIFY(!chart->amounts().isEmpty() || computed.wait());
            auto* view = chart->findChild<QChartView*>();
            // The month chart has 31 amounts in December and the year chart 12, which tells the
            // two apart for the last caption.
            const QString last = chart->amounts().size() == 31 ? u"31"_s : u"12"_s;
            // Returns the horizontal centre of the visible caption with that text lying below the
            // plot area, or -1 when none is drawn yet.
            const auto captionX = [&](const QString& caption) {
                const QRectF plot = view->chart()->plotArea();
                for (QGraphicsItem* item : view->scene()->items())
                    if (const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                        text && text->isVisible() && text->toPlainText() == caption &&
                        text->sceneBoundingRect().center().y() > plot.bottom())
                        return text->sceneBoundingRect().center().x();
                return -1.0;
            };
            // Counts the texts whose top is above the plot's bottom, that is the value labels
            // rather than the captions, by whether they lie wholly left or wholly right of the
            // plot. Arabic needs all of them on the right, French all on the left.
            const auto valueLabelsSide = [&] {
                const QRectF plot = view->chart()->plotArea();
                int before = 0, after = 0;
                for (QGraphicsItem* item : view->scene()->items())
                    if (const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                        text && text->isVisible() && !text->toPlainText().isEmpty() &&
                        text->sceneBoundingRect().top() < plot.bottom()) {
                        before += text->sceneBoundingRect().right() <= plot.left();
                        after += text->sceneBoundingRect().left() >= plot.right();
                    }
                return arabic ? after > 0 && before == 0 : before > 0 && after == 0;
            };
            QTRY_VERIFY(captionX(u"1"_s) >= 0 && captionX(last) >= 0);
            // In Arabic the first period's caption lies right of the last one's; in French it lies
            // left of it.
            QCOMPARE(captionX(u"1"_s) > captionX(last), arabic);
            QVERIFY(valueLabelsSide());
            // The one bar stands on its period's side: the third day on the first day's, the
            // twelfth month on the last month's.
            const bool nearFirst = last == u"31"_s;
            // Scans the pixel row 4 px above the plot's bottom from left to right. It stops at the
            // first strongly saturated pixel, which is taken as the bar's colour, and asks which
            // half of the plot the bar starts in.
            const auto barOnItsSide = [&] {
                const QImage image = view->grab().toImage();
                const QRectF plot = view->chart()->plotArea();
                const int y = int(plot.bottom()) - 4;
                int left = -1;
                for (int x = int(plot.left()); x < int(plot.right()); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.saturation() > 100) {
                        left = x;
                        break;
                    }
                }
                // Example: the month chart in French has `nearFirst` true and `arabic` false, so
                // the bar must start in the left half; in Arabic the same bar must start in the
                // right half.
                return left >= 0 && (left < plot.center().x()) == (nearFirst != arabic);
            };
            QTRY_VERIFY(barOnItsSide());
        }
    }

    // The month chart as the home shows it: beside the side menu (300 px), under the app bar,
    // on the first opening of a run (no bars yet: they come after the first layout).
    void monthChartShowsEveryLabelWhole_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::newRow("empty month, home at 1366x768") << "" << QSize(1066, 728) << "Francer";
        QTest::newRow("empty month, home at 1366x768, Arabic") << "" << QSize(1066, 728) << "arabe";
        QTest::newRow("hundreds, home at 1280x800") << "250" << QSize(980, 760) << "Francer";
        // A wider value axis.
        QTest::newRow("millions, home at 1366x768, Arabic")
            << "1250000" << QSize(1066, 728) << "arabe";
        QTest::newRow("millions, home at 1280x800") << "1250000" << QSize(980, 760) << "Francer";
        QTest::newRow("millions, whole screen") << "1250000" << QSize(1366, 768) << "Francer";
    }
    void monthChartShowsEveryLabelWhole()
    {
        QFETCH(QString, amount);
        QFETCH(QSize, size);
        QFETCH(QString, language);
        PreferenceStore::instance().setText("langage", language);
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        pointServerAt(m_peer.baseUrl());
        // Sales on days 30 and 31 put the tested amount at index 29 and set the value axis to its
        // size. The empty case serves no lines at all.
        const QList<QVariantMap> lines =
            amount.isEmpty() ? QList<QVariantMap>{}
                             : QList<QVariantMap>{saleOn("2026-12-30", amount, "1", "1"),
                                                  saleOn("2026-12-31", "1", "1", "1")};
        m_peer.serveRead("venteh.php", Fixture{200, json(lines)});
        moischarts::saldata().clear();
        auto screen = std::make_unique<state>();
        auto* days = screen->findChild<moischarts*>();
        QSignalSpy computed(days, &SalesChart::computed);
        screen->resize(size);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QVERIFY(computed.wait());
        QCOMPARE(days->amounts().size(), 31);
        // `toLongLong` of an empty string gives 0, which is the empty month's expected amount.
        QCOMPARE(days->amounts()[29], amount.toLongLong());
        const auto* view = days->findChild<QChartView*>();
        QVERIFY(view);
        // The captions under the plot, or the value labels beside it, as shown; a caption
        // smaller than the program's smallest text counts as none.
        const auto shown = [&](bool captions) {
            const QRectF plot = view->chart()->plotArea();
            QStringList texts;
            for (QGraphicsItem* item : view->scene()->items()) {
                const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                if (!text || !text->isVisible() || text->toPlainText().isEmpty())
                    continue;
                const QPointF at = text->sceneBoundingRect().center();
                if (captions
                        ? at.x() > plot.left() && at.x() < plot.right() && at.y() > plot.bottom()
                    : language == u"arabe"_s ? at.x() > plot.right()
                                             : at.x() < plot.left())
                    texts << (captions && text->font().pixelSize() < kSmallestText
                                  ? u"%1 at %2 px"_s.arg(text->toPlainText())
                                        .arg(text->font().pixelSize())
                                  : text->toPlainText());
            }
            texts.sort();
            return texts;
        };
        // Every day that has a caption shows it readable under its bar, the first and the last
        // day among them; the value labels whole, each value once.
        const auto whole = [&] {
            // `shown` sorts as text, where "10" comes before "2", so the captions are sorted again
            // by their numeric value.
            QStringList captions = shown(true);
            std::sort(captions.begin(), captions.end(),
                      [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
            // The categories that are not empty are the days the chart means to caption, and the
            // visible captions must be exactly these.
            QStringList labelled;
            for (const QString& day : days->categories())
                if (!day.isEmpty())
                    labelled << day;
            // Evenly spaced, at most every third day, from the first to the last.
            bool everyOther =
                captions.size() >= 11 && captions.first() == u"1"_s && captions.last() == u"31"_s;
            for (qsizetype i = 1; everyOther && i < captions.size(); ++i)
                everyOther = captions[i].toInt() - captions[i - 1].toInt() ==
                                 captions[1].toInt() - captions[0].toInt() &&
                             captions[i].toInt() - captions[i - 1].toInt() <= 3;
            // Each whole, clear of the next.
            QList<QRectF> frames;
            for (QGraphicsItem* item : view->scene()->items())
                if (const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                    text && text->isVisible() && captions.contains(text->toPlainText()) &&
                    text->sceneBoundingRect().center().y() > view->chart()->plotArea().bottom())
                    frames << text->sceneBoundingRect();
            for (qsizetype i = 0; i < frames.size(); ++i)
                for (qsizetype j = i + 1; j < frames.size(); ++j)
                    if (frames[i].intersects(frames[j]))
                        everyOther = false;
            QStringList values = shown(false);
            // The value labels must number at least two, none elided to "...", and no value shown
            // twice; `removeDuplicates` returns how many it dropped.
            return captions == labelled && everyOther && values.size() >= 2 &&
                   !values.contains(QStringLiteral("...")) && values.removeDuplicates() == 0;
        };
        // Lists what was shown, captions then value labels, as the message printed when the check
        // fails.
        const auto seen = [&] {
            return (shown(true) + QStringList{QStringLiteral("|")} + shown(false))
                .join(u' ')
                .toLocal8Bit();
        };
        // The labels may settle over several layouts, so the check is retried for up to two
        // seconds.
        QTRY_VERIFY2_WITH_TIMEOUT(whole(), seen().constData(), 2000);
        // And it stays so once every pending layout has run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY2(whole(), seen().constData());
    }

private:
    // One peer serves every test; each test points the screen's server at it, or away from it,
    // before building a screen.
    RecordingPeer m_peer;
};

// A full GUI application is needed, because the tests show windows, wait for them to be exposed
// and grab their pixels.
QTEST_MAIN(TestDashboardScreen)
#include "tst_dashboardscreen.moc"
