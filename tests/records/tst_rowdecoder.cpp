/*
 * Checks how decodeRows, RowStream, charsetOf and decodeLastElement turn the bytes and
 * Content-Type of a server answer into ServerRow lists or a failure. Most checks are data-driven:
 * each *_data slot fills a table with QTest::newRow, and the slot of the same name reads its
 * columns with QFETCH. Bodies come from literals, from fixtures compiled into the Qt resources, or
 * from a generated answer of several megabytes. The expected rows come from QJsonDocument, or from
 * decodeRows itself when RowStream is fed the same bytes in pieces. Comparing ServerRow::store()
 * pointers checks two things: all rows of one answer share one store, and a copied or written row
 * holds its own.
 */
#include "records/numbers.h"
#include "records/rowdecoder.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QVariantMap>

using namespace shop;
using namespace Qt::StringLiterals;

namespace {

// Returns the whole file; qFatal ends the run instead of handing back an empty body, because the
// "empty body" row expects a failure and would let a missing error-page fixture pass unnoticed.
QByteArray fixture(const QString& name)
{
    QFile file(u":/fixtures/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

} // namespace

// Bytes of a read answer to rows: charsets, shapes the server must not send, and the one
// numeric answer.
class RowDecoderTest : public QObject
{
    Q_OBJECT
private slots:
    void charsetOf_data();
    void charsetOf();
    void textInCharset_data();
    void textInCharset();
    void answers_data();
    void answers();
    void nonTextValuesAreMarked();
    void rowsKeepServerOrderAndEveryKey();
    void sameRowsAsTheGeneralReader_data();
    void sameRowsAsTheGeneralReader();
    // Runs the streaming check on exactly the bodies that the general-reader comparison uses, so
    // both paths see the same edge cases.
    void streamedAsTheWhole_data() { sameRowsAsTheGeneralReader_data(); }
    void streamedAsTheWhole();
    void numbersParsedOnceMatchTheStrictParsers_data();
    void numbersParsedOnceMatchTheStrictParsers();
    void writtenRowLeavesTheAnswerAlone();
    void lastElement_data();
    void lastElement();
};

// The expected charset is always lower case and unquoted, is found after other parameters, and is
// an empty array when the header names none or is itself empty.
void RowDecoderTest::charsetOf_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("charset");

    QTest::newRow("none") << QByteArray("application/json") << QByteArray();
    QTest::newRow("empty header") << QByteArray() << QByteArray();
    QTest::newRow("utf-8") << QByteArray("application/json; charset=utf-8") << QByteArray("utf-8");
    QTest::newRow("upper case, no space")
        << QByteArray("text/html;CHARSET=UTF-8") << QByteArray("utf-8");
    QTest::newRow("quoted") << QByteArray("application/json; charset=\"ISO-8859-1\"")
                            << QByteArray("iso-8859-1");
    QTest::newRow("after another parameter")
        << QByteArray("text/plain; format=flowed; charset=utf-8") << QByteArray("utf-8");
}

void RowDecoderTest::charsetOf()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, charset);
    QCOMPARE(shop::charsetOf(contentType), charset);
}

// An empty charset means Latin-1: each byte becomes one character, so the two UTF-8 bytes of é
// read back as the two characters of "cafÃ©" rather than as é.
void RowDecoderTest::textInCharset_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("nom");

    QTest::newRow("Latin-1 when none named")
        << QByteArray("[{\"nom\":\"caf\xE9\"}]") << QByteArray() << u"café"_s;
    QTest::newRow("UTF-8 read as Latin-1 when none named")
        << QByteArray("[{\"nom\":\"caf\xC3\xA9\"}]") << QByteArray() << u"cafÃ©"_s;
    QTest::newRow("Arabic in UTF-8")
        << u"[{\"nom\":\"محمد الأمين\"}]"_s.toUtf8() << QByteArray("utf-8") << u"محمد الأمين"_s;
    QTest::newRow("named Latin-1")
        << QByteArray("[{\"nom\":\"\xC9l\xE8ve\"}]") << QByteArray("iso-8859-1") << u"Élève"_s;
    QTest::newRow("escaped in ASCII")
        << QByteArray("[{\"nom\":\"\\u0645\\u0648\"}]") << QByteArray() << u"مو"_s;
}

void RowDecoderTest::textInCharset()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, charset);
    QFETCH(QString, nom);

    // Decodes the whole body first, then checks that streaming gives the same text.
    const Result<QList<ServerRow>> rows = decodeRows(body, charset);
    QVERIFY2(rows.ok(), qPrintable(rows.error()));
    QCOMPARE(rows->size(), 1);
    QCOMPARE(rows->first().text(u"nom"), nom);

    // The same as it arrives, a byte at a time.
    RowStream stream(charset, 1);
    for (qsizetype at = 0; at < body.size(); ++at)
        stream.append(body.sliced(at, 1));
    const Result<QList<ServerRow>> streamed = stream.finish();
    QVERIFY2(streamed.ok(), qPrintable(streamed.error()));
    QCOMPARE(streamed->size(), 1);
    QCOMPARE(streamed->first().text(u"nom"), nom);
}

// The rows column is only checked when ok is true; for failures only a non-empty error text is
// required.
void RowDecoderTest::answers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rows");

    QTest::newRow("empty array") << fixture(u"empty_array.json"_s) << QByteArray() << true << 0;
    QTest::newRow("clients") << fixture(u"getclient.json"_s) << QByteArray("utf-8") << true << 3;
    QTest::newRow("HTML error page") << fixture(u"html_error.html"_s) << QByteArray() << false << 0;
    QTest::newRow("empty body") << QByteArray() << QByteArray() << false << 0;
    QTest::newRow("object, not array")
        << QByteArray(R"j({"nom":"a"})j") << QByteArray() << false << 0;
    QTest::newRow("element not an object")
        << QByteArray(R"j([{"nom":"a"},"b"])j") << QByteArray() << false << 0;
    QTest::newRow("truncated") << QByteArray(R"j([{"nom":"a"},{"nom":)j") << QByteArray() << false
                               << 0;
    // An unknown charset name fails even an otherwise valid empty array.
    QTest::newRow("unknown charset") << QByteArray("[]") << QByteArray("x-klingon") << false << 0;
}

void RowDecoderTest::answers()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, charset);
    QFETCH(bool, ok);
    QFETCH(int, rows);

    const Result<QList<ServerRow>> decoded = decodeRows(body, charset);
    QCOMPARE(decoded.ok(), ok);
    if (ok)
        QCOMPARE(decoded->size(), rows);
    else
        QVERIFY(!decoded.error().isEmpty());
}

// Numbers, null, booleans, objects and arrays stay as present keys marked not text; text() gives
// an empty optional for them, and contains() still tells them apart from a key that is absent.
void RowDecoderTest::nonTextValuesAreMarked()
{
    const Result<QList<ServerRow>> rows = decodeRows(
        QByteArray(R"j([{"a":"1","n":12,"z":null,"b":true,"o":{"x":"y"},"l":["q"]}])j"), "utf-8");
    QVERIFY(rows.ok());
    const ServerRow& row = rows->first();
    QCOMPARE(row.text(u"a"), u"1"_s);
    for (const QString& key : {u"n"_s, u"z"_s, u"b"_s, u"o"_s, u"l"_s}) {
        QVERIFY2(row.contains(key), qPrintable(key));
        QVERIFY2(!row.isText(key), qPrintable(key));
        QVERIFY2(!row.text(key).has_value(), qPrintable(key));
    }
    QVERIFY(!row.contains(u"missing"));
}

// Checks that rows come back in the order of the catalogue fixture and that the first row keeps
// all 21 of its keys.
void RowDecoderTest::rowsKeepServerOrderAndEveryKey()
{
    const Result<QList<ServerRow>> rows = decodeRows(fixture(u"catalogue.json"_s), "utf-8");
    QVERIFY(rows.ok());
    QStringList barcodes;
    for (const ServerRow& row : rows.value())
        barcodes << row.value(u"codebar");
    QCOMPARE(barcodes, (QStringList{u"111"_s, u"222"_s, u"333"_s, u"444"_s}));
    QCOMPARE(rows->first().size(), 21);
    QCOMPARE(rows->at(3).text(u"nomfornuseur"), u"مورد الجزائر"_s);
    QCOMPARE(rows->at(2).text(u"exp"), QString(u""_s)); // present and empty, not missing
}

// decodeLastElement reads "MAX(idd)" as a qint64. A whole real such as 41.0, a numeric text and
// null (read as 0) are accepted. A fraction, a value beyond the 64-bit range, a missing key, an
// empty array and a non-JSON page fail.
void RowDecoderTest::lastElement_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");

    QTest::newRow("number") << QByteArray(R"j([{"MAX(idd)": 41}])j") << true << qint64(41);
    QTest::newRow("zero when no lot") << QByteArray(R"j([{"MAX(idd)": 0}])j") << true << qint64(0);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so this row passes only if the
    // digits are read without going through a double.
    QTest::newRow("beyond double precision")
        << QByteArray(R"j([{"MAX(idd)": 9007199254740993}])j") << true << qint64(9007199254740993);
    QTest::newRow("whole number as real")
        << QByteArray(R"j([{"MAX(idd)": 41.0}])j") << true << qint64(41);
    QTest::newRow("text") << QByteArray(R"j([{"MAX(idd)": "41"}])j") << true << qint64(41);
    QTest::newRow("fraction") << QByteArray(R"j([{"MAX(idd)": 4.5}])j") << false << qint64(0);
    QTest::newRow("beyond 64 bits")
        << QByteArray(R"j([{"MAX(idd)": 1e30}])j") << false << qint64(0);
    QTest::newRow("null when no lot")
        << QByteArray(R"j([{"MAX(idd)": null}])j") << true << qint64(0);
    QTest::newRow("key missing") << QByteArray(R"j([{"idd": 4}])j") << false << qint64(0);
    QTest::newRow("text not a number")
        << QByteArray(R"j([{"MAX(idd)": "x"}])j") << false << qint64(0);
    QTest::newRow("missing key") << QByteArray(R"j([{"idd": 3}])j") << false << qint64(0);
    QTest::newRow("empty array") << QByteArray("[]") << false << qint64(0);
    QTest::newRow("HTML error page") << fixture(u"html_error.html"_s) << false << qint64(0);
}

void RowDecoderTest::lastElement()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(qint64, value);

    // An empty charset view selects the default; every body here is ASCII, so the choice of
    // charset does not change the outcome.
    const Result<qint64> decoded = decodeLastElement(body, QByteArrayView());
    QCOMPARE(decoded.ok(), ok);
    if (ok)
        QCOMPARE(decoded.value(), value);
}

// The list reader takes a short cut for the usual answer; whatever the bytes, it must answer
// what a general JSON reader makes of them: the same rows, or a failure.
void RowDecoderTest::sameRowsAsTheGeneralReader_data()
{
    // Each body is judged by QJsonDocument in the test slot, so no row names an expected result.
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("plain rows") << QByteArray(R"([{"a":"1","b":"x"},{"a":"2","b":"y"}])");
    QTest::newRow("space around tokens") << QByteArray(" [ { \"a\" : \"1\" } , {\"a\":\"2\"} ] \n");
    QTest::newRow("escapes") << QByteArray(R"([{"a":"q\"b\\s\/n\nt\t\u00e9\u0634"}])");
    QTest::newRow("surrogate pair") << QByteArray(R"([{"a":"\ud83d\ude00"}])");
    // Whether a lone surrogate or invalid UTF-8 is accepted is left to the general reader; the
    // decoder only has to agree with it.
    QTest::newRow("lone surrogate") << QByteArray(R"([{"a":"\ud83d"}])");
    QTest::newRow("utf-8 text") << QByteArray("[{\"nom\":\"\xd8\xb4\xd8\xa7\xd9\x8a \xc3\xa9\"}]");
    QTest::newRow("invalid utf-8") << QByteArray("[{\"nom\":\"\xc3\x28\"}]");
    QTest::newRow("non-text values") << QByteArray(
        R"([{"n":12,"r":-1.5e3,"t":true,"f":false,"z":null,"o":{"x":[1,"2"]},"l":[]}])");
    QTest::newRow("keys change between rows")
        << QByteArray(R"([{"a":"1","b":"2"},{"b":"3","c":"4"},{"a":"5"}])");
    QTest::newRow("keys in another order") << QByteArray(
        R"([{"a":"1","b":"2","c":"3"},{"c":"4","a":"5","b":"6"},{"b":"7","c":"8","a":"9"}])");
    QTest::newRow("Arabic, repeated and changing")
        << u"[{\"nom\":\"محمد\",\"v\":\"شاي\"},{\"nom\":\"محمد\",\"v\":\"قهوة\"},{\"v\":\"قهوة\",\"nom\":\"أمين\"}]"_s
               .toUtf8();
    // The three rows spell one text two ways, and all must read back "x".
    QTest::newRow("same text, then escaped the same")
        << QByteArray(R"([{"a":"x"},{"a":"\u0078"},{"a":"x"}])");
    // One key changes between text and non-text from row to row, and each row must keep its own
    // kind.
    QTest::newRow("text, then not text, then text")
        << QByteArray(R"([{"a":"1"},{"a":1},{"a":"1"},{"a":null}])");
    QTest::newRow("empty texts") << QByteArray(R"([{"a":"","b":""},{"a":"","b":"x"}])");
    QTest::newRow("escaped key") << QByteArray(R"([{"\u0061":"1"},{"a":"2"}])");
    // A repeated key within one object must give whatever single value, or failure, QJsonDocument
    // gives.
    QTest::newRow("key twice") << QByteArray(R"([{"a":"1","a":"2"}])");
    QTest::newRow("empty array") << QByteArray("[]");
    QTest::newRow("empty object") << QByteArray("[{}]");
    // A raw tab inside a string breaks strict JSON; the verdict again comes from the general
    // reader.
    QTest::newRow("control character in text") << QByteArray("[{\"a\":\"x\ty\"}]");
    QTest::newRow("trailing garbage") << QByteArray(R"([{"a":"1"}]x)");
    QTest::newRow("missing comma") << QByteArray(R"([{"a":"1" "b":"2"}])");
    QTest::newRow("trailing comma") << QByteArray(R"([{"a":"1"},])");
    QTest::newRow("bad number") << QByteArray(R"([{"a":-}])");
    QTest::newRow("element not an object") << QByteArray(R"([{"a":"1"},"2"])");
    QTest::newRow("html error page") << QByteArray("<html><body>Fatal error</body></html>");
    QTest::newRow("truncated") << QByteArray(R"([{"a":"1"},{"a":"2)");
    QTest::newRow("escapes, Arabic and non-text values, then a fault")
        << u"[{\"a\":\"q\\\"b\\\\s\\/\\n\\u0001é\",\"n\":1,\"o\":{\"x\":[1,{}]}} , {\"nom\":\"محمد\"},{\"a\":\"1\" \"b\":\"2\"}]"_s
               .toUtf8();
    QTest::newRow("escapes, Arabic and non-text values, then a key twice")
        << u"[{\"a\":\"q\\\"b\\\\s\\/\\n\\u0001é\",\"n\":1,\"o\":{\"x\":[1,{}]}} , {\"nom\":\"محمد\"},{\"a\":\"1\",\"a\":\"2\"}]"_s
               .toUtf8();
    QTest::newRow("escapes and non-text values, then an element not an object")
        << QByteArray(R"([{"a":"\u0000\t\"","z":null},{"b":"},{"},"2"])");
    // Braces and commas inside strings must not be taken for element boundaries when the answer is
    // cut into pieces.
    QTest::newRow("an object boundary inside a text")
        << QByteArray(R"([{"a":"x} , {y"},{"a":"},{\"a\":\"b\"}"},{"a":"2"}])");
    QTest::newRow("an object boundary inside a nested value")
        << QByteArray(R"([{"a":[{"x":"1"},{"y":"2"}]},{"a":"3"}])");

    // Answers of several megabytes are read in pieces on several threads.
    const auto large = [](const QByteArray& value, const QByteArray& middle = {},
                          const QByteArray& last = {}) -> QByteArray {
        QByteArray body = "[";
        for (int i = 0; i < 40000; ++i) {
            if (i)
                body += ',';
            if (i == 20000 && !middle.isEmpty()) {
                body += middle;
                continue;
            }
            body += R"({"idd":")";
            body += QByteArray::number(i);
            body += R"(","nom":")";
            body += value;
            body +=
                R"(","qt":"1","time":"Sun, Dec 13, 2026 ........................................"})";
        }
        body += last;
        body += ']';
        // Guards that each large body really reaches several megabytes, so it is read in more than
        // one piece.
        if (body.size() < 3 * 1024 * 1024)
            qFatal("a large answer must span several pieces");
        return body;
    };
    QTest::newRow("large") << large(
        "Produit cr\u00e8me \xc3\xa9 n\u00b01 ............................");
    // A value made of repeated "},{" makes almost any cut fall inside a text that looks like
    // object boundaries.
    QTest::newRow("large, every cut inside a text")
        << large("},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}");
    QTest::newRow("large, a fault in a middle piece") << large("x", R"({"a":"1" "b":"2"})");
    QTest::newRow("large, an element not an object") << large("x", R"("2")");
    QTest::newRow("large, a key twice in a middle piece") << large("x", R"({"a":"1","a":"2"})");
    // The comma lands right after the 40000th row, giving an array with a trailing comma.
    QTest::newRow("large, trailing comma") << large("x", {}, ",");
    QTest::newRow("large, keys in another order in a middle piece")
        << large("x", R"({"qt":"2","nom":"y","extra":"z","idd":"-1"})");
    // A text of 70000 bytes is longer than the 65536-byte pieces used by streamedAsTheWhole, so
    // one value spans a piece boundary.
    QTest::newRow("large, a long text")
        << large("x", "{\"nom\":\"" + QByteArray(70000, 'l') + "\"}");
}

// Expected rows map each key to a string QVariant for JSON strings and to a null QVariant for
// every other value, meaning present but not text.
void RowDecoderTest::sameRowsAsTheGeneralReader()
{
    QFETCH(QByteArray, body);
    const Result<QList<ServerRow>> rows = decodeRows(body, "utf-8");

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // On a parse error or a non-array document, document.array() is empty, so the loop below adds
    // nothing and expectOk is already false.
    bool expectOk = error.error == QJsonParseError::NoError && document.isArray();
    QList<QVariantMap> expected;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject()) {
            expectOk = false;
            break;
        }
        QVariantMap row;
        const QJsonObject object = element.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            row.insert(it.key(),
                       it.value().isString() ? QVariant(it.value().toString()) : QVariant());
        expected.append(row);
    }
    QCOMPARE(rows.ok(), expectOk);
    if (!expectOk)
        return;
    QCOMPARE(rows->size(), expected.size());
    QHash<QString, qsizetype> hints; // one per key across rows, as the list readers keep them
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const ServerRow& row = rows->at(i);
        QCOMPARE(row.size(), expected[i].size());
        QStringList keys = row.keys();
        keys.sort();
        // QVariantMap keeps its keys sorted, so the row's keys are sorted before they are
        // compared.
        QCOMPARE(keys, expected[i].keys());
        for (auto it = expected[i].cbegin(); it != expected[i].cend(); ++it) {
            QVERIFY2(row.contains(it.key()), qPrintable(it.key()));
            // hints[key] inserts 0 for a key seen for the first time, and the same slot is then
            // passed for that key on every later row.
            const std::optional<QStringView> seen = row.findText(it.key(), hints[it.key()]);
            if (it.value().isNull()) {
                QVERIFY(!row.isText(it.key()));
                QVERIFY(!seen);
                // For a non-text value, value() gives a null QString rather than failing.
                QCOMPARE(row.value(it.key()), QString());
            } else {
                QCOMPARE(row.text(it.key()), it.value().toString());
                QCOMPARE(row.value(it.key()), it.value().toString());
                QVERIFY(seen);
                QCOMPARE(seen->toString(), it.value().toString());
            }
        }
        QVERIFY(!row.contains(u"absent"));
        QVERIFY(!row.findText(u"absent", hints[u"absent"_s]));
        // A row equals itself copied out of the answer (the first write copies it).
        ServerRow own = row;
        // reserve is the first write on the copy; afterwards store() is null, yet the copy still
        // equals the row, so == compares content rather than the store.
        own.reserve(row.size());
        QVERIFY(own == row);
        QVERIFY(!own.store());
    }
    // All rows of one answer share one key table.
    for (const ServerRow& row : rows.value())
        QCOMPARE(row.store(), rows->first().store());
}

// Answers decoded as they arrive, cut into pieces wherever the bytes come: whatever the bytes,
// the rows (or the failure) of the whole answer.
void RowDecoderTest::streamedAsTheWhole()
{
    // Failures must match the whole decode down to the error text; successful rows must be equal
    // and must all share the first row's store.
    QFETCH(QByteArray, body);
    const Result<QList<ServerRow>> whole = decodeRows(body, "utf-8");
    const auto sameAsWhole = [&whole](RowStream& stream) {
        const Result<QList<ServerRow>> streamed = stream.finish();
        if (streamed.ok() != whole.ok())
            return false;
        if (!whole.ok())
            return streamed.error() == whole.error();
        if (streamed->size() != whole->size())
            return false;
        for (qsizetype i = 0; i < whole->size(); ++i) {
            if (!(streamed->at(i) == whole->at(i)) ||
                streamed->at(i).store() != streamed->first().store())
                return false;
        }
        return true;
    };
    // Small bodies are cut at every offset from 0 to size inclusive, so both an empty first append
    // and an empty second append occur.
    if (body.size() < 4096) {
        // Cut as soon as a boundary is in: at every byte offset, and at every boundary.
        for (qsizetype at = 0; at <= body.size(); ++at) {
            RowStream stream("utf-8", 1);
            stream.append(body.first(at));
            stream.append(body.sliced(at));
            QVERIFY2(sameAsWhole(stream), qPrintable(u"cut at %1"_s.arg(at)));
        }
        RowStream stream("utf-8", 1);
        for (qsizetype at = 0; at < body.size(); ++at)
            stream.append(body.sliced(at, 1));
        QVERIFY2(sameAsWhole(stream), "byte by byte");
        return;
    }
    // Pairs of (append size, piece size). 4093-byte appends against 64 KiB pieces put the cuts at
    // odd offsets; 256 KiB appends fill 1 MiB pieces in several steps; 100000-byte appends with a
    // piece size of 1 end a piece on nearly every append.
    for (const auto& [chunk, piece] :
         {std::pair<qsizetype, qsizetype>{4093, 65536}, {256 * 1024, 1024 * 1024}, {100000, 1}}) {
        RowStream stream("utf-8", piece);
        for (qsizetype at = 0; at < body.size(); at += chunk)
            stream.append(body.mid(at, chunk));
        QVERIFY2(sameAsWhole(stream), qPrintable(u"pieces of %1 bytes"_s.arg(piece)));
    }
}

// The number columns are read once per answer; each value must be what the strict parsers
// make of its text, for the short cut's texts and for the others.
void RowDecoderTest::numbersParsedOnceMatchTheStrictParsers_data()
{
    QTest::addColumn<QByteArray>("value"); // the JSON value under "n"
    // Texts the strict parsers treat differently: a leading space, an exponent, trailing letters,
    // an empty text, a non-ASCII digit, 2^53 + 1, a value beyond qint64, and "nan". The last three
    // entries are JSON values that are not text at all.
    for (const char* v : {R"("150")",
                          R"("133.5")",
                          R"("-3")",
                          R"("-0")",
                          R"("0.25")",
                          R"(" 12")",
                          R"("1e3")",
                          R"(".5")",
                          R"("12abc")",
                          R"("")",
                          R"("1.")",
                          R"("٣")",
                          R"("9007199254740993")",
                          R"("123456789012345678")",
                          R"("99999999999999999999")",
                          R"("1234567890123456")",
                          R"("nan")",
                          "12",
                          "null",
                          "true"})
        QTest::newRow(v) << QByteArray(v);
}

void RowDecoderTest::numbersParsedOnceMatchTheStrictParsers()
{
    QFETCH(QByteArray, value);
    // The value is in rows 0 and 2 and missing from row 1, so a value parsed once must be served
    // again on a later row after a row without the key.
    const QByteArray body = "[{\"n\":" + value + "},{\"x\":\"1\"},{\"n\":" + value + "}]";
    const Result<QList<ServerRow>> rows = decodeRows(body, "utf-8");
    QVERIFY(rows.ok());
    // The same value in a row the program built, and in the decoded rows.
    ServerRow built;
    // A row the program builds itself holds the same text, or a non-text mark, so numbers are also
    // checked outside the decoded store.
    if (value.startsWith('"'))
        built.insert(u"n"_s, *rows->first().text(u"n"));
    else
        built.insertNonText(u"n"_s);
    // Present is set for every kind. Text is set exactly when text() has a value, Real exactly
    // when parseReal succeeds, and Whole or WholeBig exactly when parseWhole succeeds. The value
    // is compared with the whole number only under Whole.
    for (const ServerRow& row : {rows->at(0), rows->at(2), built}) {
        qsizetype hint = 0;
        const RowStore::Number number = row.number(u"n", hint);
        QVERIFY(number.flags & RowStore::Number::Present);
        const std::optional<QString> text = row.text(u"n");
        QCOMPARE(bool(number.flags & RowStore::Number::Text), text.has_value());
        const Result<double> real = text ? parseReal(*text) : Result<double>(Failure{});
        QCOMPARE(bool(number.flags & RowStore::Number::Real), real.ok());
        if (real)
            QCOMPARE(number.value, *real);
        const Result<qint64> whole = text ? parseWhole(*text) : Result<qint64>(Failure{});
        const bool exact = number.flags & RowStore::Number::Whole;
        QCOMPARE(exact || (number.flags & RowStore::Number::WholeBig), whole.ok());
        if (exact)
            QCOMPARE(qint64(number.value), *whole);
    }
    qsizetype hint = 0;
    // A key the row lacks gives no flags at all, not even Present.
    QCOMPARE(rows->at(1).number(u"n", hint).flags, quint8(0)); // missing
}

// A counter sets keys on a catalogue row it read: the row reads back what was written, and
// neither the answer's other rows nor the row as the answer holds it change.
void RowDecoderTest::writtenRowLeavesTheAnswerAlone()
{
    const Result<QList<ServerRow>> decoded = decodeRows(fixture(u"catalogue.json"_s), "utf-8");
    QVERIFY(decoded.ok());
    const QList<ServerRow> answer = decoded.value();
    // Each copy is forced out of the answer with reserve, so the comparison below holds against
    // rows that no later write can reach through the shared store.
    const QList<ServerRow> before = [&answer] {
        QList<ServerRow> copies;
        for (const ServerRow& row : answer) {
            ServerRow own = row;
            own.reserve(row.size()); // copied out: no longer tied to the answer
            copies.append(own);
        }
        return copies;
    }();

    ServerRow line = answer.at(1);
    const QString name = line.value(u"nomproduit");
    // Inserting over a key replaces its value; only a new key adds one, which is why the size
    // check below expects exactly one more key than the row held before.
    line.insert(u"qt"_s, u"3"_s);
    line.insert(u"prixt"_s, u"999"_s);
    line.insertNonText(u"exp"_s);
    QCOMPARE(line.text(u"qt"), u"3"_s);
    QCOMPARE(line.text(u"prixt"), u"999"_s);
    QVERIFY(line.contains(u"exp") && !line.isText(u"exp"));
    QCOMPARE(line.value(u"nomproduit"), name);
    qsizetype hint = 0;
    // number() reads the freshly written text "999" as 999.0, so values written by the program go
    // through the same parse as decoded ones.
    QCOMPARE(line.number(u"prixt", hint).value, 999.0);
    QCOMPARE(line.size(), before.at(1).size() + 1);

    // The other rows, and row 1 as the answer holds it, are unchanged and still share one store;
    // only the copy in line differs.
    for (qsizetype i = 0; i < answer.size(); ++i) {
        QVERIFY(answer.at(i) == before.at(i));
        QVERIFY(answer.at(i).store() == answer.first().store());
    }
    QVERIFY(!(line == answer.at(1)));

    // A text read from the answer stays valid after the answer is gone.
    QString kept;
    {
        const Result<QList<ServerRow>> gone = decodeRows(fixture(u"catalogue.json"_s), "utf-8");
        kept = gone->at(3).value(u"nomfornuseur");
    }
    // Appending changes only kept's own buffer and must not need the answer that supplied the
    // text.
    kept.append(u'!');
    QCOMPARE(kept, u"مورد الجزائر!"_s);
}

// Builds a main that runs the test object without a GUI application.
QTEST_GUILESS_MAIN(RowDecoderTest)
#include "tst_rowdecoder.moc"
