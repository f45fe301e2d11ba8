#include "counterfixtures.h"

#include "counter/enter.h"
#include "noticecheck.h"
#include "timedkeys.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace shop::testing {

QJsonObject lot(const QString& codebar, const QString& nomproduit, const QString& prixt,
                const QString& stock)
{
    return QJsonObject{{"idd", "1"},
                       {"id", "11"},
                       {"codebar", codebar},
                       {"nomproduit", nomproduit},
                       {"prixg", "60"},
                       {"prixt", prixt},
                       {"prixt2", "90"},
                       {"priixbini", "40"},
                       {"prixg2", "55"},
                       {"prixbini2", "45"},
                       {"qtac", "20"},
                       {"stock", stock},
                       {"exp", "2027-01-01"},
                       {"time", "2024-05-12"},
                       {"mois", "2024-05"},
                       {"anne", "2024"},
                       {"nomfornuseur", "Atlas"},
                       {"numfornuseur", "0661"},
                       {"etat", "treu"},
                       {"verssement", "7"},
                       {"cridi", "3"}};
}

QJsonObject soldLine(const QString& codebar, const QString& etat)
{
    return QJsonObject{{"idd", "1"},   {"codebar", codebar}, {"qt", "3"},
                       {"etat", etat}, {"retour", "0"},      {"numbon", "611226"}};
}

QByteArray jsonArray(const QList<QJsonObject>& rows)
{
    QJsonArray array;
    for (const QJsonObject& row : rows)
        array.append(row);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::unique_ptr<enter> counterWithScans(const QString& shopName, const QStringList& codes)
{
    auto screen = std::make_unique<enter>(shopName);
    QSignalSpy loaded(screen.get(), &enter::salesLoaded);
    if (!QTest::qWaitFor([&] { return !screen->catalogue().isEmpty() && !loaded.isEmpty(); }))
        qWarning("the counter did not load");
    for (const QString& code : codes) {
        QSignalSpy scanned(screen.get(), &enter::scanFinished);
        screen->scanField()->setText(code);
        screen->scan();
        if (!scanned.wait(2000))
            qWarning("a scan did not end");
    }
    QTest::qWait(100); // the reloads the scans started
    return screen;
}

void typeAtFocus(const QString& text, bool withEnter, int paceMs)
{
    // Each key stamped with its own time, as the window system stamps it: what tells a hand
    // from a scanner never hangs on how fast the machine runs the test. The program handles
    // what is waiting between two keys (a dialog that opened takes the keys); between a window
    // closing and the next one taking the keys the system holds a key back until a window has
    // them.
    static TimedKeys keys;
    const int gapMs = paceMs > 0 ? paceMs : TimedKeys::kScanKeyMs;
    const auto windowTakes = [] {
        QWindow* window = nullptr;
        const bool found = QTest::qWaitFor([&window] {
            window = QGuiApplication::focusWindow();
            if (!window && QApplication::activeWindow())
                window = QApplication::activeWindow()->windowHandle();
            return window != nullptr;
        });
        if (!found)
            QTest::qFail("no window takes the keys", __FILE__, __LINE__);
        keys.setFallback(window);
        return found;
    };
    // A key with nowhere to go fails the test (above) and ends the typing.
    for (const QChar c : text) {
        if (!windowTakes())
            return;
        keys.click(Qt::Key(QTest::asciiToKey(c.toLatin1())), QString(c), gapMs);
    }
    if (withEnter && windowTakes())
        keys.click(Qt::Key_Return, {}, gapMs);
}

QString bonNoticeInSight(const QDialog* list)
{
    const auto* label = list->findChild<QLabel*>(QStringLiteral("bonNotice"));
    if (!label || !label->isVisible() || label->text().isEmpty())
        return {};
    for (const QWidget* up = label; up; up = up->parentWidget())
        if (up->objectName() == u"bonArea")
            return {}; // among the rows: scrolled out of sight as they grow
    const auto* area = list->findChild<QScrollArea*>(QStringLiteral("bonNoticeArea"));
    if (!area || !area->isVisible())
        return {};
    // Its area within the list, and some of its text in sight.
    const QRect inList(area->mapTo(list, QPoint()), area->size());
    if (!list->rect().contains(inList) || label->visibleRegion().isEmpty() ||
        area->height() < label->fontMetrics().height())
        return {};
    return label->text();
}

void scanIntoBonList(QWidget* screen, QDialog* list, const QString& bon, const QString& code,
                     const QString& product)
{
    QCOMPARE(QApplication::activeWindow(), list);
    for (int i = 1; i <= 2; ++i) {
        dismissNotices(screen);
        typeAtFocus(code, true, 5);
        QVERIFY(list->isVisible());
        // "Produit non ajouté", in the counter's language, naming the product, in the list
        // itself: a notice over the counter lies under the list.
        QTRY_VERIFY2(bonNoticeInSight(list).count(product) == i,
                     qPrintable(bonNoticeInSight(list)));
    }
    const QString said = bonNoticeInSight(list);
    typeAtFocus(bon, true, 5);
    QCoreApplication::processEvents();
    QVERIFY(list->isVisible());
    QCOMPARE(bonNoticeInSight(list), said);
    QCOMPARE(shownNotice(screen), QString());
}

} // namespace shop::testing
