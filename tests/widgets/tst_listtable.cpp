/*
 * Exercises ListModel and ListTable through QtTest, with rows built as ServerRow maps keyed by
 * field name and columns as ListColumn entries whose lambdas turn a row into cell text. Each case
 * fills a model with setRows, then changes it with replaceRow, removeRowAt or setData, and checks
 * the model's own answers or a shown ListTable's column widths, shownText, emitted rowTapped
 * signals and painted pixels. Widget cases show the table and wait for it to be exposed before
 * measuring, since widths and painting depend on a laid-out window. A data function feeds each
 * parameterised case one row per variant.
 */
#include "widgets/listtable.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace shop;
using namespace Qt::StringLiterals;

namespace {

// The shared two columns: "N" shows the product name minus its first character, so "p2" reads "2",
// and "Produit" shows it whole. When `calls` is given it counts every read of the product cell,
// which lets the paint test see how many cells a repaint asked for.
QList<ListColumn> columns(int* calls = nullptr)
{
    // The trailing 2 on the product column is the weight that viewPaintsOnlyVisibleRows checks as
    // twice the number column's width.
    return {{u"N"_s,
             [](const ServerRow& row, int) -> QString { return row.value(u"nomproduit").mid(1); }},
            {u"Produit"_s,
             [calls](const ServerRow& row, int) -> QString {
                 if (calls)
                     ++*calls;
                 return row.value(u"nomproduit");
             },
             2}};
}

// Builds n rows named "p0" to "p{n-1}", so row i's product text is "p" followed by i, which the
// cases compare against after removals shift rows.
QList<ServerRow> rows(int n)
{
    QList<ServerRow> list;
    for (int i = 0; i < n; ++i)
        list.append(ServerRow{{u"nomproduit"_s, u"p%1"_s.arg(i)}});
    return list;
}

} // namespace

class TestListTable : public QObject
{
    Q_OBJECT

private slots:
    // The tester checks every signal and index the model hands out through resets, changes,
    // removals and checks.
    void modelKeepsItsContract_data()
    {
        QTest::addColumn<bool>("checkable");
        QTest::newRow("plain") << false;
        QTest::newRow("checkbox") << true;
    }
    // QAbstractItemModelTester watches every signal from construction on, so the resets, changes
    // and removals below are each checked for consistent begin/end pairs and valid indexes.
    void modelKeepsItsContract()
    {
        QFETCH(bool, checkable);
        ListModel model(columns(), checkable);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows(5));
        // A checkable model has one extra leading checkbox column, hence 3 columns against 2.
        QCOMPARE(model.columnCount(), checkable ? 3 : 2);
        // The product column is one past the first data column, so `name` is 2 with a checkbox and
        // 1 without, and the same lookups serve both rows of data.
        const int name = model.firstColumn() + 1;
        QCOMPARE(model.index(2, name).data().toString(), u"p2"_s);
        QCOMPARE(model.headerData(name, Qt::Horizontal).toString(), u"Produit"_s);
        model.replaceRow(2, ServerRow{{u"nomproduit"_s, u"x"_s}});
        QCOMPARE(model.index(2, name).data().toString(), u"x"_s);
        if (checkable) {
            QVERIFY(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
            QVERIFY(model.setData(model.index(3, 0), Qt::Checked, Qt::CheckStateRole));
        }
        // Removing row 2 of five shifts "p3" up to index 2, and checks on rows 1 and 3 become
        // checks on rows 1 and 2.
        model.removeRowAt(2);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.index(2, name).data().toString(), u"p3"_s);
        // The checks follow their rows past a removal.
        QCOMPARE(model.checkedRows(), checkable ? QList<int>({1, 2}) : QList<int>());
        // Index 9 is past the four remaining rows; the count stays 4, so an out-of-range removal
        // leaves the model as it was.
        model.removeRowAt(9);
        QCOMPARE(model.rowCount(), 4);
        // Clearing the rows must also clear the checks, or checkedRows would report indexes into
        // an empty model.
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.checkedRows().isEmpty());
    }

    // Twenty thousand rows: a paint reads the cells in sight, not the list.
    void viewPaintsOnlyVisibleRows()
    {
        int calls = 0;
        ListModel model(columns(&calls), true);
        model.setRows(rows(20000));
        ListTable table(&model);
        table.resize(600, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // The counter is reset after the first exposure so only the explicit repaint below is
        // counted, not the initial layout and paint.
        calls = 0;
        table.viewport()->repaint();
        QVERIFY(calls > 0);
        // A 300-pixel-high viewport shows far fewer than 100 of the 20000 rows, so a count under
        // 100 means the paint read only visible cells.
        QVERIFY2(calls < 100, qPrintable(QString::number(calls)));
        QVERIFY(!table.horizontalHeader()->sectionsMovable());
        // The product column gets twice the width of the number column.
        QVERIFY(qAbs(table.columnWidth(2) - 2 * table.columnWidth(1)) <= 2);
    }

    void tapReportsRowButNotCheckbox()
    {
        ListModel model(columns(), true);
        model.setRows(rows(3));
        ListTable table(&model);
        table.resize(400, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // The first click lands in the product cell of row 1, and the spy must record one
        // rowTapped whose two recorded arguments are both 1.
        QSignalSpy taps(&table, &ListTable::rowTapped);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                          table.visualRect(model.index(1, 2)).center());
        QCOMPARE(taps.size(), 1);
        QCOMPARE(taps.at(0).at(0).toInt(), 1);
        QCOMPARE(taps.at(0).at(1).toInt(), 1);
        // A click on row 2's checkbox cell in column 0 must not add a tap, so the count stays at
        // 1.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                          table.visualRect(model.index(2, 0)).center());
        QCOMPARE(taps.size(), 1);
    }

    // A row changed in place (a credit paid: its payment's date written) or removed: the
    // columns are measured again, so a whole column holds its new widest value.
    void changedRowsAreMeasuredAgain()
    {
        // Two columns only, so widening the date column visibly takes room from the product column
        // at a width of 330.
        QList<ListColumn> cols{
            {u"Produit"_s, [](const ServerRow& row, int) { return row.value(u"nomproduit"); }, 2},
            {u"D"_s, [](const ServerRow& row, int) { return row.value(u"date"); }, 1, {}, true}};
        ListModel model(cols, false);
        model.setRows({ServerRow{{u"nomproduit"_s, u"Jean"_s}, {u"date"_s, u"null"_s}},
                       ServerRow{{u"nomproduit"_s, u"Pull"_s}, {u"date"_s, u"1"_s}}});
        ListTable table(&model);
        table.resize(330, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QString date = u"2026-12-16 10:15:00"_s;
        const auto fits = [&] {
            return table.columnWidth(1) >= table.fontMetrics().horizontalAdvance(date);
        };
        // At first the date column holds only "null" and "1", so it is narrower than a full
        // date-time string.
        QVERIFY(!fits());
        model.replaceRow(0, ServerRow{{u"nomproduit"_s, u"Jean"_s}, {u"date"_s, date}});
        // QTRY_VERIFY2 polls while running the event loop, so the remeasure may land after
        // replaceRow returns without failing the test.
        QTRY_VERIFY2(fits(), qPrintable(QString::number(table.columnWidth(1))));
        // The wide row gone, the room goes back to the product.
        const int wide = table.columnWidth(1);
        // Row 0 held the only long date; once it is gone the column's widest value is "1" again
        // and the column must shrink below `wide`.
        model.removeRowAt(0);
        QTRY_VERIFY(table.columnWidth(1) < wide);
    }

    // A name too long for its column, as a seller reads it: its first letters (a usual name's
    // twenty) up to the "…", and a return line's "(R)" in sight after it, at the list's widths
    // from narrow to roomy.
    void cutNameKeepsItsStartAndItsEnd_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 200;
        QTest::newRow("usual") << 330;
        QTest::newRow("roomy") << 420;
    }
    void cutNameKeepsItsStartAndItsEnd()
    {
        QFETCH(int, width);
        ListColumn name{u"Produit"_s,
                        [](const ServerRow& row, int) { return row.value(u"nomproduit"); }};
        // `lead` and `keptEnd` are the settings under test: the name column is cut from its end,
        // and a trailing "(R)" is kept in sight after the ellipsis.
        name.lead = true;
        name.keptEnd = u"(R)"_s;
        ListModel model({name,
                         {u"Prix"_s,
                          [](const ServerRow& row, int) { return row.value(u"prixt"); },
                          1,
                          {},
                          true}},
                        false);
        const QString tv =
            u"Televiseur Samsung 55 pouces 4K Ultra HD QLED noir avec support mural et telecommande"_s;
        // Three cases for the name column: the long name with "(R)", the same name without it, and
        // a short name with "(R)" that fits whole.
        model.setRows({ServerRow{{u"nomproduit"_s, tv + u"(R)"_s}, {u"prixt"_s, u"1250000"_s}},
                       ServerRow{{u"nomproduit"_s, tv}, {u"prixt"_s, u"1250000"_s}},
                       ServerRow{{u"nomproduit"_s, u"Jean(R)"_s}, {u"prixt"_s, u"4500"_s}}});
        ListTable table(&model);
        table.resize(width, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QString ellipsis(QChar(0x2026));
        const QString returned = table.shownText(model.index(0, 0));
        // The returned line must start with its first kUsualNameLength characters and end with the
        // ellipsis directly followed by "(R)".
        QVERIFY2(returned.startsWith(tv.left(kUsualNameLength)) &&
                     returned.endsWith(ellipsis + u"(R)"_s),
                 qPrintable(returned));
        const QString sold = table.shownText(model.index(1, 0));
        // Without a trailing "(R)" in the data the shown text ends with the bare ellipsis and
        // gains no "(R)".
        QVERIFY2(sold.startsWith(tv.left(kUsualNameLength)) && sold.endsWith(ellipsis) &&
                     !sold.contains(u"(R)"_s),
                 qPrintable(sold));
        // A name short enough to fit is shown unchanged, "(R)" included, with no ellipsis.
        QCOMPARE(table.shownText(model.index(2, 0)), u"Jean(R)"_s);
        // The price beside it reads whole.
        QCOMPARE(table.shownText(model.index(0, 1)), u"1250000"_s);
    }

    // A column of marks and one of short counts beside a name and a date, at widths from
    // tight to roomy: each narrow column is as wide as its heading or its widest text, no
    // wider, and the name takes the room they leave.
    void narrowColumnsLeaveTheirRoomToTheName_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("tight") << 360;
        QTest::newRow("usual") << 600;
        QTest::newRow("roomy") << 1100;
    }
    void narrowColumnsLeaveTheirRoomToTheName()
    {
        QFETCH(int, width);
        const auto key = [](const QString& name) {
            return [name](const ServerRow& row, int) { return row.value(name); };
        };
        ListColumn name{u"Produit"_s, key(u"nomproduit"_s), 2};
        name.lead = true;
        ListColumn count{u"Retour:"_s, key(u"retour"_s)};
        count.narrow = true;
        ListColumn mark{u"Opèration:"_s, [](const ServerRow&, int) { return u"$"_s; }};
        mark.narrow = true;
        ListColumn late{u"crédit:"_s, key(u"cridi"_s)};
        late.narrow = true;
        // Column order is name 0, count 1, date 2, late 3, mark 4; the narrow ones checked below
        // are columns 1, 3 and 4.
        ListModel model({name, count, {u"D/V:"_s, key(u"timeid"_s), 1, {}, true}, late, mark},
                        false);
        const QString tv = u"Televiseur Samsung 55 pouces 4K Ultra HD QLED noir avec support"_s;
        model.setRows({ServerRow{{u"nomproduit"_s, tv},
                                 {u"retour"_s, u"0"_s},
                                 {u"timeid"_s, u"2026-03-15 10:20:30"_s},
                                 {u"cridi"_s, u"    1250000"_s}},
                       ServerRow{{u"nomproduit"_s, u"Jean"_s},
                                 {u"retour"_s, u"1"_s},
                                 {u"timeid"_s, u"2026-03-15 10:21:30"_s},
                                 {u"cridi"_s, u"    0"_s}}});
        ListTable table(&model);
        table.resize(width, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QHeaderView* header = table.horizontalHeader();
        // The expected padding around a narrow column's widest text: the style's focus-frame
        // horizontal margin on both sides plus eight pixels.
        const int margins =
            2 * table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 8;
        const QFontMetrics metrics(table.font());
        // Each narrow column paired with the text the test takes as its widest; the leading spaces
        // in "    1250000" count toward its width.
        const QList<std::pair<int, QString>> narrow{
            {1, u"0"_s}, {3, u"    1250000"_s}, {4, u"$"_s}};
        for (const auto& [column, widest] : narrow) {
            // A narrow column must be exactly the larger of its header's size hint and its widest
            // text plus padding, so a long heading such as "Opèration:" can set the width over a
            // one-character "$".
            const int need = std::max(header->sectionSizeHint(column),
                                      metrics.horizontalAdvance(widest) + margins);
            QVERIFY2(table.columnWidth(column) == need,
                     qPrintable(u"column %1 is %2 wide, needs %3"_s.arg(column)
                                    .arg(table.columnWidth(column))
                                    .arg(need)));
        }
        // Where the list has room, the name reads whole.
        if (width >= 1100)
            QCOMPARE(table.shownText(model.index(0, 0)), tv);
    }

    // A French name cut in an Arabic list, as painted: its "…" ends it at its right, where the
    // name's letters stop, never in front of its first letter.
    void cutLatinNameEndsWithItsEllipsis_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("French list") << Qt::LeftToRight;
        QTest::newRow("Arabic list") << Qt::RightToLeft;
    }
    void cutLatinNameEndsWithItsEllipsis()
    {
        QFETCH(Qt::LayoutDirection, direction);
        ListModel model(
            {{u"Produit"_s, [](const ServerRow& row, int) { return row.value(u"nomproduit"); }}},
            false);
        model.setRows({ServerRow{
            {u"nomproduit"_s,
             u"Televiseur Samsung 55 pouces 4K Ultra HD QLED noir avec support mural"_s}}});
        ListTable table(&model);
        table.setLayoutDirection(direction);
        table.resize(260, 120);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // The viewport is grabbed as it was painted; pixel coordinates are scaled by the image's
        // device pixel ratio so the check works on high-DPI screens.
        const QImage painted = table.viewport()->grab().toImage();
        const qreal ratio = painted.devicePixelRatio();
        const QRect cell = table.visualRect(model.index(0, 0)).adjusted(1, 1, -1, -1);
        // The background colour is sampled just inside the cell's top-left corner, where no text
        // is expected.
        const QColor ground = painted.pixelColor(QPoint(cell.left() + 1, cell.top() + 1) * ratio);
        // A pixel counts as ink when its lightness differs from the background by more than 80,
        // which skips anti-aliased fringes.
        const auto inked = [&](int x, int y) {
            return std::abs(painted.pixelColor(QPoint(x, y) * ratio).lightness() -
                            ground.lightness()) > 80;
        };
        // Scanning columns left to right, `first` is the leftmost column with any ink and `last`
        // the rightmost; each column stops at its first inked pixel.
        int first = -1, last = -1;
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (inked(x, y)) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        QVERIFY(first >= 0);
        // How high the ink of the six columns from `from` reaches: a dot is low, a letter high.
        const auto height = [&](int from) {
            int top = cell.bottom(), bottom = cell.top();
            for (int x = from; x < from + 6; ++x)
                for (int y = cell.top(); y <= cell.bottom(); ++y)
                    if (inked(x, y)) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            return bottom - top + 1;
        };
        // The ellipsis's dots sit low, so the six pixel columns ending at `last` must hold ink
        // less than half as tall as the six starting at `first`; in a right-to-left list this
        // proves the ellipsis was drawn at the right end of the Latin name, not before its first
        // letter.
        QVERIFY2(height(last - 5) * 2 < height(first),
                 qPrintable(QStringLiteral("ink %1 high at the right end, %2 at the left")
                                .arg(height(last - 5))
                                .arg(height(first))));
    }
};

QTEST_MAIN(TestListTable)
#include "tst_listtable.moc"
