/*
 * Tests how a recorded cart line becomes outgoing data: the numeric line stamp, the nineteen-field
 * form sent to the server, the size recorded for each kind of shop, the cloud copy document, the
 * whole-amount check over a cart, the total banner text and the offline queue of cloud copies. The
 * sale functions take a line together with its line number, the seller and the time, and the form
 * and the cloud copy carry the same stamp under unm. CloudCopies holds copies back until answer
 * reports connectivity, queues them while offline, and hands the queue out together once the
 * connection returns.
 */
#include "counter/cloudcopies.h"
#include "counter/salebanner.h"
#include "records/salerecord.h"

#include <QTest>

using namespace shop;

namespace {

// Cart line with every key the form and the cloud copy read; its prixbini2 is sent under the form
// key priixbini2, and its taille is not used by saleLineForm, which takes the size as an argument.
ServerRow cartLine()
{
    return ServerRow{{"id", "11"},       {"nomproduit", "Stylo"}, {"prixg", "60"},
                     {"prixt", "150"},   {"priixbini", "90"},     {"prixbini2", "95"},
                     {"codebar", "613"}, {"verssement", "0"},     {"cridi", "0"},
                     {"qt", "2"},        {"prixg2", "55"},        {"taille", "XL"},
                     {"stock", "9"},     {"prixt2", "140"}};
}

// Form keys in the order the form holds them.
QStringList keysOf(const FormFields& form)
{
    QStringList keys;
    for (const auto& [key, value] : form)
        keys << key;
    return keys;
}

} // namespace

class TestSale : public QObject
{
    Q_OBJECT
private slots:
    void lineStamp_data()
    {
        QTest::addColumn<qint64>("line");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<qint64>("stamp");
        const QDateTime march(QDate(2024, 3, 5), QTime(14, 7, 9));
        QTest::newRow("line 2, 5 March 2024 14:07") << qint64(2) << march << qint64(425040);
        QTest::newRow("line 1 is half of it") << qint64(1) << march << qint64(212520);
        QTest::newRow("minute 0") << qint64(3) << QDateTime(QDate(2024, 3, 5), QTime(14, 0, 9))
                                  << qint64(0);
        QTest::newRow("manual line") << qint64(0) << march << qint64(0);
        QTest::newRow("December 31") << qint64(1) << QDateTime(QDate(2026, 12, 31), QTime(23, 59))
                                     << qint64(59LL * 2026 * 31 * 12);
    }

    void lineStamp()
    {
        QFETCH(qint64, line);
        QFETCH(QDateTime, when);
        QFETCH(qint64, stamp);
        QCOMPARE(sale::lineStamp(line, when).value(), stamp);
    }

    void nineteenKeysInOrder()
    {
        const sale::Seller seller{"Amine", "466409045546274", "client", "0550123456"};
        const QDateTime when(QDate(2026, 12, 13), QTime(10, 5));
        // The form takes user, numbon, nom and telephone from the seller's four fields in that
        // order, the size from the "null" argument, the time as text like "Sun, Dec 13, 2026", unm
        // as the stamp 2 × 5 × 2026 × 13 × 12, and retour as 0.
        const Result<FormFields> form = sale::saleLineForm(cartLine(), 2, "null", seller, when);
        QVERIFY(form.ok());
        QCOMPARE(keysOf(*form),
                 (QStringList{"id", "nomproduit", "prixg", "prixt", "priixbini", "priixbini2",
                              "codebar", "time", "unm", "user", "taille", "numbon", "verssement",
                              "cridi", "retour", "qt", "nom", "telephone", "prixg2"}));
        const QStringList values{"11",
                                 "Stylo",
                                 "60",
                                 "150",
                                 "90",
                                 "95",
                                 "613",
                                 "Sun, Dec 13, 2026",
                                 QString::number(2LL * 5 * 2026 * 13 * 12),
                                 "Amine",
                                 "null",
                                 "466409045546274",
                                 "0",
                                 "0",
                                 "0",
                                 "2",
                                 "client",
                                 "0550123456",
                                 "55"};
        for (qsizetype i = 0; i < values.size(); ++i)
            QCOMPARE(form->at(i).second, values.at(i));
    }

    void recordedSize_data()
    {
        QTest::addColumn<bool>("clothing");
        QTest::addColumn<bool>("f1");
        QTest::addColumn<bool>("hasSize");
        QTest::addColumn<QString>("size"); // "<none>": the line cannot be recorded
        QTest::newRow("general shop") << false << false << true << "null";
        QTest::newRow("general shop, F1") << false << true << true << "NO";
        QTest::newRow("clothing") << true << false << true << "XL";
        QTest::newRow("clothing, F1") << true << true << true << "XL";
        QTest::newRow("clothing line without size") << true << false << false << "<none>";
        QTest::newRow("general line without size") << false << false << false << "null";
    }

    void recordedSize()
    {
        QFETCH(bool, clothing);
        QFETCH(bool, f1);
        QFETCH(bool, hasSize);
        QFETCH(QString, size);
        ServerRow line = cartLine();
        if (!hasSize)
            line = ServerRow{{"codebar", "613"}};
        // Outside clothing the size is "null", or "NO" with f1 set, whatever the line holds; in
        // clothing it is the line's taille, and a line without one gives no value, so it cannot be
        // recorded.
        QCOMPARE(sale::recordedSize(line, clothing, f1).value_or("<none>"), size);
    }

    void lineMissingAValueIsNotSent()
    {
        ServerRow line{{"id", "11"},     {"nomproduit", "Stylo"}, {"prixg", "60"},
                       {"prixt", "150"}, {"priixbini", "90"},     {"codebar", "613"},
                       {"qt", "1"}};
        const Result<FormFields> form =
            sale::saleLineForm(line, 1, "null", {}, QDateTime::currentDateTime());
        // A line lacking prixbini2 gives an error naming that key rather than a form with a gap.
        QVERIFY(!form.ok());
        QVERIFY(form.error().contains("prixbini2"));
    }

    void cloudCopyCarriesTheShopPhone()
    {
        const QDateTime when(QDate(2026, 12, 13), QTime(10, 5));
        const Result<CloudDocument> doc =
            sale::cloudSaleDoc(cartLine(), 3, "Amine", "null", "0550123456", when);
        QVERIFY(doc.ok());
        QStringList fields;
        QMap<QString, QString> texts;
        for (const CloudDocument::Field& f : doc->fields()) {
            fields << f.name;
            texts.insert(f.name, f.text);
            QCOMPARE(f.type, CloudDocument::Type::String);
        }
        QCOMPARE(fields,
                 (QStringList{"id", "nomproduit", "prixg", "prixt", "priixbini", "codebar", "date",
                              "yearr", "mois", "telephone", "user", "unm", "taille"}));
        QCOMPARE(texts["date"], "2026-12-13");
        QCOMPARE(texts["yearr"], "2026");
        QCOMPARE(texts["mois"], "2026-12");
        QCOMPARE(texts["telephone"], "0550123456");
        QCOMPARE(texts["unm"], QString::number(3LL * 5 * 2026 * 13 * 12));
    }

    void amountsMustBeWhole_data()
    {
        QTest::addColumn<QString>("prixt");
        QTest::addColumn<QString>("qt");
        QTest::addColumn<bool>("ok");
        QTest::newRow("whole") << "150"
                               << "2" << true;
        QTest::newRow("decimal price") << "12.5"
                                       << "2" << false;
        QTest::newRow("empty quantity") << "150"
                                        << "" << false;
    }

    void amountsMustBeWhole()
    {
        QFETCH(QString, prixt);
        QFETCH(QString, qt);
        QFETCH(bool, ok);
        ServerRow bad = cartLine();
        bad.insert("prixt", prixt);
        bad.insert("qt", qt);
        // checkAmounts covers the whole cart: the first line is always good, so the result fails
        // only when the second has a decimal price or an empty quantity.
        QCOMPARE(sale::checkAmounts({cartLine(), bad}).ok(), ok);
    }

    void banner_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("credit");
        QTest::addColumn<QString>("text");
        QTest::newRow("fr empty cart") << true << 0.0 << 0.0 << " Total:0.00DA     Crèdit:0.00DA ";
        QTest::newRow("fr 320") << true << 320.0 << 0.0 << " Total:320.00DA     Crèdit:0.00DA ";
        QTest::newRow("fr thousands")
            << true << 1234567.0 << 300.0 << " Total:1234567.00DA     Crèdit:300.00DA ";
        QTest::newRow("ar") << false << 1500.0 << 250.5
                            << "المجموع 1500.00 دج     الباقي: 250.50دج ";
    }

    void banner()
    {
        QFETCH(bool, french);
        QFETCH(double, total);
        QFETCH(double, credit);
        QFETCH(QString, text);
        // Amounts have two decimals and no thousands separators; the French and Arabic texts
        // differ in labels, currency sign and spacing, so each string is compared whole, spaces
        // included.
        QCOMPARE(sale::bannerText(total, credit, french ? Language::french() : Language::arabic()),
                 text);
    }

    void offlineQueue()
    {
        const ServerRow a{{"codebar", "A"}}, b{{"codebar", "B"}}, c{{"codebar", "C"}};
        const auto codes = [](const QList<CloudCopies::Copy>& copies) {
            QStringList out;
            for (const CloudCopies::Copy& copy : copies)
                out << copy.line.value(u"codebar") + QString::number(copy.lineNumber);
            return out;
        };
        CloudCopies copies;
        // Before the connectivity answer: neither copied nor queued.
        QCOMPARE(copies.connexion(), "ok");
        // connexion reads "ok" before any answer, yet until answer has been called recorded
        // neither returns a copy nor queues one.
        QVERIFY(copies.recorded(a, 1).isEmpty());
        QVERIFY(copies.listnomenvoi().isEmpty());
        // Offline: queued, in order.
        QVERIFY(copies.answer(false).isEmpty());
        QCOMPARE(copies.connexion(), "notoki");
        QVERIFY(copies.recorded(a, 1).isEmpty());
        QVERIFY(copies.recorded(b, 2).isEmpty());
        QCOMPARE(copies.listnomenvoi().size(), 2);
        // Back online: the queue goes once, numbered by its place in the queue.
        QCOMPARE(codes(copies.answer(true)), (QStringList{"A1", "B2"}));
        QVERIFY(copies.listnomenvoi().isEmpty());
        // Once online, a recorded line comes back at once and nothing is queued, so a further
        // answer(true) has nothing to send.
        QCOMPARE(codes(copies.recorded(c, 1)), QStringList{"C1"});
        QVERIFY(copies.answer(true).isEmpty());
        // Offline again: the next lines wait in a new queue.
        QVERIFY(copies.answer(false).isEmpty());
        QVERIFY(copies.recorded(a, 1).isEmpty());
        // The queue emptied by the earlier answer(true) starts over and holds only this line.
        QCOMPARE(copies.listnomenvoi().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSale)
#include "tst_sale.moc"
