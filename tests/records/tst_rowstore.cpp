#include "records/flatjson.h"
#include "records/rowdecoder.h"
#include "records/rowstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QVariantMap>

using namespace shop;
using namespace Qt::StringLiterals;

namespace {

// A row as the test expects it back: a key with a null value is present but not text.
using Row = QVariantMap;
using Piece = QList<Row>;

// Adds a row as a reader does. Every other ASCII text goes in as Latin-1 bytes, the rest as
// UTF-16, so equal texts meet through both doors.
void add(RowStoreBuilder& out, const Row& row)
{
    static qsizetype n = 0;
    out.beginRow();
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        const qsizetype column = out.columnOf(it.key());
        bool set = false;
        if (it.value().isNull()) {
            set = out.setNotText(column);
        } else {
            const QString text = it.value().toString();
            const QByteArray latin1 = text.toLatin1();
            if (n++ % 2 == 0 && QString::fromLatin1(latin1) == text)
                set = out.setLatin1(column, latin1);
            else
                set = out.setText(column, text);
        }
        if (!set)
            qFatal("the builder refused a value");
    }
    out.endRow();
}

// A store built as a reader builds it, one builder per piece.
QList<ServerRow> built(const QList<Piece>& pieces)
{
    QList<RowStoreBuilder> builders(pieces.size());
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        for (const Row& row : pieces[p])
            add(builders[p], row);
    }
    return rowsOf(RowStoreBuilder::join(builders));
}

void compareRows(const QList<ServerRow>& rows, const QList<Row>& expected)
{
    QCOMPARE(rows.size(), expected.size());
    QHash<QString, qsizetype> hints;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const ServerRow& row = rows[i];
        QCOMPARE(row.size(), expected[i].size());
        for (auto it = expected[i].cbegin(); it != expected[i].cend(); ++it) {
            QVERIFY2(row.contains(it.key()), qPrintable(u"row %1 %2"_s.arg(i).arg(it.key())));
            const std::optional<QStringView> seen = row.findText(it.key(), hints[it.key()]);
            if (it.value().isNull()) {
                QVERIFY(!row.isText(it.key()));
                QVERIFY(!seen);
            } else {
                QVERIFY(seen);
                QCOMPARE(seen->toString(), it.value().toString());
                QCOMPARE(row.text(it.key()), it.value().toString());
            }
        }
    }
}

QList<Row> joined(const QList<Piece>& pieces)
{
    QList<Row> all;
    for (const Piece& piece : pieces)
        all.append(piece);
    return all;
}

// Sale-line-like rows whose texts repeat apart, not only next to each other.
Piece saleLines(int from, int count)
{
    Piece rows;
    for (int i = from; i < from + count; ++i) {
        Row row;
        row[u"idd"_s] = QString::number(i);
        row[u"nomproduit"_s] = u"Produit crème n°%1"_s.arg(i % 7);
        row[u"codebar"_s] = u"6130000%1"_s.arg(i % 7, 5, 10, QChar(u'0'));
        row[u"prixt"_s] = i % 3 == 0 ? u"150"_s : u"200"_s;
        row[u"user"_s] = i % 2 ? u"أمين"_s : u"Amine"_s;
        if (i % 5)
            row[u"cridi"_s] = u"0"_s;
        if (i % 11 == 0)
            row[u"qt"_s] = QVariant(); // a number, not a text
        rows.append(row);
    }
    return rows;
}

// Rows of one text repeating every `period` rows and one of their own: more rows than a chunk
// looks up before it leaves a column that does not repeat alone, and more texts than it keeps.
Piece counted(int count, int period)
{
    Piece rows;
    for (int i = 0; i < count; ++i)
        rows.append(Row{{u"n"_s, u"n%1"_s.arg(i % period)}, {u"own"_s, u"line %1"_s.arg(i)}});
    return rows;
}

} // namespace

// The row store keeps each text of a chunk once, however often its rows repeat it: what goes
// in must come back exactly, row by row and column by column.
class RowStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void sharedTextsReadBack_data();
    void sharedTextsReadBack();
    void repeatedTextsAreKeptOnce();
    void buildersTakingTurnsOnOneThread();
    void largeAnswerInPieces();
    void writtenRowLeavesItsSharersAlone();
};

void RowStoreTest::sharedTextsReadBack_data()
{
    QTest::addColumn<QList<Piece>>("pieces");

    QTest::newRow("one chunk") << QList<Piece>{saleLines(0, 300)};
    QTest::newRow("chunks joined")
        << QList<Piece>{saleLines(0, 40), saleLines(40, 1), saleLines(41, 200)};
    QTest::newRow("pieces with other columns")
        << QList<Piece>{Piece{Row{{u"a"_s, u"x"_s}}, Row{{u"b"_s, u"x"_s}}},
                        Piece{Row{{u"c"_s, u"x"_s}, {u"a"_s, QVariant()}}, Row{{u"a"_s, u"x"_s}}}};
    QTest::newRow("empty and one-letter texts") << QList<Piece>{
        Piece{Row{{u"a"_s, u""_s}, {u"b"_s, u"0"_s}}, Row{{u"a"_s, u"0"_s}, {u"b"_s, u""_s}},
              Row{{u"a"_s, u""_s}}, Row{{u"b"_s, u"0"_s}, {u"a"_s, u"1"_s}}}};
    // Lengths that need a second length unit, and ones just short of it.
    const QString longText(0x8000 + 5, u'é');
    const QString shortOfIt(0x7FFF, u'a');
    QTest::newRow("texts longer than 15 bits' length")
        << QList<Piece>{Piece{Row{{u"a"_s, longText}, {u"b"_s, shortOfIt}}, Row{{u"a"_s, u"x"_s}},
                              Row{{u"a"_s, longText}, {u"b"_s, QString(shortOfIt + u'b')}},
                              Row{{u"b"_s, longText}, {u"a"_s, shortOfIt}}},
                        Piece{Row{{u"a"_s, longText}}}};
    QTest::newRow("a column that never repeats") << QList<Piece>{counted(6000, 50)};
    QTest::newRow("more texts than a chunk keeps") << QList<Piece>{counted(100000, 40000)};
    // Texts equal but for their length, or sharing a start.
    QTest::newRow("prefixes") << QList<Piece>{
        Piece{Row{{u"a"_s, u"150"_s}}, Row{{u"a"_s, u"15"_s}}, Row{{u"a"_s, u"1500"_s}},
              Row{{u"a"_s, u"15"_s}}, Row{{u"a"_s, u"150"_s}}}};
}

void RowStoreTest::sharedTextsReadBack()
{
    QFETCH(QList<Piece>, pieces);
    const QList<ServerRow> rows = built(pieces);
    compareRows(rows, joined(pieces));
    QVERIFY(!rows.first().contains(u"absent"));
}

// Alternating texts are held once per chunk, not once per row: a half-million-line sales list
// repeats its products, prices, sellers and dates over and over.
void RowStoreTest::repeatedTextsAreKeptOnce()
{
    const Piece rows = saleLines(0, 2000);
    const QList<ServerRow> read = built({rows});
    compareRows(read, rows);
    const RowStore& store = *read.first().store();
    QCOMPARE(store.chunks.size(), 1);
    qsizetype distinct = 0; // units of each distinct text with its length unit
    QSet<QString> seen;
    for (const Row& row : rows) {
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            const QString text = it.value().toString();
            if (!it.value().isNull() && !seen.contains(text)) {
                seen.insert(text);
                distinct += 1 + text.size();
            }
        }
    }
    QCOMPARE(store.chunks.first().texts.size(), distinct);
}

// Two builders filled in turns on one thread, and a copy of a builder, each read back their
// own rows: neither takes the other's texts for its own.
void RowStoreTest::buildersTakingTurnsOnOneThread()
{
    QList<RowStoreBuilder> builders(2);
    QList<RowStoreBuilder> copy;
    const QList<Piece> pieces{saleLines(0, 100), saleLines(3, 100)};
    const Piece extra = saleLines(9, 20);
    for (qsizetype r = 0; r < 100; ++r) {
        add(builders[0], pieces[0][r]);
        if (r == 50)
            copy.append(RowStoreBuilder(builders[0])); // goes on with rows of its own
        if (r > 50 && r - 51 < extra.size())
            add(copy[0], extra[r - 51]);
        add(builders[1], pieces[1][r]);
    }
    compareRows(rowsOf(RowStoreBuilder::join(builders)), joined(pieces));
    compareRows(rowsOf(RowStoreBuilder::join(copy)), saleLines(0, 51) + extra);
}

// An answer large enough to be read in pieces on several threads reads back as the general
// JSON reader reads it.
void RowStoreTest::largeAnswerInPieces()
{
    const Piece rows = saleLines(0, 40000);
    QJsonArray array;
    for (const Row& row : rows)
        array.append(QJsonObject::fromVariantMap(row));
    const QByteArray body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    QVERIFY(body.size() > 4'000'000);
    const Result<QList<ServerRow>> read = decodeRows(body, "utf-8");
    QVERIFY(read.ok());
    QVERIFY(read->first().store()->chunks.size() > 1);
    compareRows(read.value(), rows);
}

// A counter writes to a decoded row: it copies itself out, reads back its new value, and the
// rows that shared its texts keep theirs.
void RowStoreTest::writtenRowLeavesItsSharersAlone()
{
    const Piece rows = saleLines(0, 30);
    const QList<ServerRow> answer = built({rows});
    ServerRow line = answer[7];
    line.insert(u"prixt"_s, u"999"_s);
    line.insert(u"nomproduit"_s, answer[8].value(u"nomproduit"));
    line.insertNonText(u"user"_s);
    QCOMPARE(line.text(u"prixt"), u"999"_s);
    QCOMPARE(line.value(u"nomproduit"), rows[8][u"nomproduit"_s].toString());
    QVERIFY(line.contains(u"user") && !line.isText(u"user"));
    QCOMPARE(line.value(u"codebar"), rows[7][u"codebar"_s].toString());
    QVERIFY(!line.store());
    compareRows(answer, rows);
}

QTEST_GUILESS_MAIN(RowStoreTest)
#include "tst_rowstore.moc"
