// What two tills, a stale screen or a lost answer must not do to the money records: the server
// refuses a second return of one line, a mark it cannot place for sure, a payment computed
// from a paid total no longer stored, and keeps closed days and return records out of edits.
#include "server_fixture.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using Pairs = ServerFixture::Pairs;

namespace {

Pairs saleLine(const QString& name, const Pairs& changes = {})
{
    const Pairs p{
        {u"id"_s, u"7"_s},         {u"nomproduit"_s, name},    {u"prixg"_s, u"400"_s},
        {u"prixt"_s, u"650"_s},    {u"priixbini"_s, u"250"_s}, {u"codebar"_s, u"6130000000017"_s},
        {u"time"_s, u"t"_s},       {u"unm"_s, u"1111"_s},      {u"numbon"_s, u"4410"_s},
        {u"verssement"_s, u"0"_s}, {u"cridi"_s, u"0"_s},       {u"retour"_s, u"0"_s},
        {u"qt"_s, u"1"_s},         {u"nom"_s, u"client"_s}};
    return withChanges(p, changes);
}

// The return line of the sold line `idd`, as the counters record it.
Pairs returnLine(const QString& idd)
{
    return saleLine(
        u"Jean(R)"_s,
        {{u"numbon"_s, u"6130000000017"_s}, {u"retour"_s, u"650"_s}, {u"rendu"_s, idd}});
}

Pairs creditRow(const QString& paid)
{
    return {{u"nom"_s, u"Ali"_s},
            {u"prenom"_s, u""_s},
            {u"card"_s, u""_s},
            {u"telephone"_s, u"Ali"_s},
            {u"nomproduit"_s, u"Frigo"_s},
            {u"prixt"_s, u"3000"_s},
            {u"prixg"_s, u"2000"_s},
            {u"priixbini"_s, u"1000"_s},
            {u"cridi"_s, paid},
            {u"numbon"_s, u"99"_s},
            {u"qut"_s, u"1"_s}};
}

// A payment line of `amount` on credit row `row`, under the keys cridi2.php takes it with.
Pairs paymentLine(const QString& row, const QString& amount)
{
    Pairs p;
    for (const auto& [key, value] : saleLine(
             u"versement"_s, {{u"verssement"_s, amount}, {u"prixt"_s, u"0"_s}, {u"credit"_s, row}}))
        p.append({u"vente_"_s + key, value});
    return p;
}

} // namespace

class Guards : public QObject
{
    Q_OBJECT
    ServerFixture f;

    QStringList lines(const QString& key) { return column(f.rows(u"venteh.php"_s), key); }
    QString iddOf(int position)
    {
        return f.rows(u"venteh.php"_s).at(position)[u"idd"_s].toString();
    }
    QJsonObject creditOf(const QString& id)
    {
        return rowWhere(f.rows(u"crid1.php"_s), u"id"_s, id);
    }
    int status(const QString& endpoint, const Pairs& form)
    {
        return f.post(u"/torvane/"_s + endpoint, form).status;
    }

private slots:
    void initTestCase()
    {
        if (const QString why = f.prepareBackend(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // Two tills return one sold line, each its own way: the second is refused and writes
    // nothing. "line" records a return line then marks, "mark" marks only (a line of the day).
    void lineIsReturnedOnce_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        for (const QString& first : {u"line"_s, u"mark"_s})
            for (const QString& second : {u"line"_s, u"mark"_s})
                QTest::newRow(qPrintable(first + u" then "_s + second)) << first << second;
        // The second till's mark lands between the first one's line and its mark.
        QTest::newRow("mark inside a line's return") << u"line-only"_s << u"mark"_s;
    }
    void lineIsReturnedOnce()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        f.write(u"advente.php"_s, saleLine(u"Jean"_s));
        const QString sold = iddOf(0);
        const auto returnBy = [&](const QString& how) {
            if (how == u"mark"_s)
                return status(u"retour.php"_s,
                              {{u"nom"_s, sold}, {u"par"_s, u"idd"_s}, {u"ligne"_s, u"0"_s}});
            const int line = status(u"advente.php"_s, returnLine(sold));
            if (line != 200 || how == u"line-only"_s)
                return line;
            return status(u"retour.php"_s, {{u"nom"_s, sold}, {u"par"_s, u"idd"_s}});
        };
        QCOMPARE(returnBy(first), 200);
        const QJsonArray before = f.rows(u"venteh.php"_s);
        QCOMPARE(returnBy(second), 409);
        QCOMPARE(f.rows(u"venteh.php"_s), before);
    }

    // A bon is held by one till: the till that claimed it first, or none when a purchase's
    // rows already use it (an older program records without claiming).
    void bonIsHeldByOneTill_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("till");
        QTest::addColumn<int>("expected");
        QTest::newRow("free bon") << u""_s << u"A"_s << 200;
        QTest::newRow("claimed by the same till again") << u"claim A"_s << u"A"_s << 200;
        QTest::newRow("claimed by another till") << u"claim A"_s << u"B"_s << 409;
        QTest::newRow("a sale line uses it") << u"sale line"_s << u"A"_s << 409;
        QTest::newRow("a credit row uses it") << u"credit row"_s << u"A"_s << 409;
        QTest::newRow("a repair uses it") << u"repair"_s << u"A"_s << 409;
        QTest::newRow("lines of its own claim") << u"claim A, sale line"_s << u"A"_s << 200;
        QTest::newRow("no till") << u""_s << u""_s << 400;
    }
    void bonIsHeldByOneTill()
    {
        QFETCH(QString, before);
        QFETCH(QString, till);
        QFETCH(int, expected);
        const QString bon = u"4410"_s;
        for (const QString& step : before.split(u", "_s, Qt::SkipEmptyParts)) {
            if (step == u"claim A"_s)
                QCOMPARE(status(u"bon.php"_s, {{u"numbon"_s, bon}, {u"caisse"_s, u"A"_s}}), 200);
            else if (step == u"sale line"_s)
                f.write(u"advente.php"_s, saleLine(u"Jean"_s));
            else if (step == u"credit row"_s) {
                Pairs row = creditRow(u"0"_s);
                for (auto& [key, value] : row)
                    value = key == u"numbon"_s ? bon : value;
                f.write(u"cridi.php"_s, row);
            } else if (step == u"repair"_s)
                f.write(u"rip.php"_s, {{u"nom"_s, u"Ali"_s},
                                       {u"nomproduit"_s, u"Ecran"_s},
                                       {u"prixg"_s, u"0"_s},
                                       {u"prixt"_s, u"0"_s},
                                       {u"priixbini"_s, u"0"_s},
                                       {u"numbon"_s, bon},
                                       {u"date_retour"_s, u"2026-12-20"_s},
                                       {u"telephone"_s, u"0550"_s},
                                       {u"problem"_s, u"ecran"_s},
                                       {u"total"_s, u"3000"_s}});
        }
        QCOMPARE(status(u"bon.php"_s, {{u"numbon"_s, bon}, {u"caisse"_s, till}}), expected);
        // A refused claim leaves the holder as it was.
        if (before.startsWith(u"claim A"_s))
            QCOMPARE(status(u"bon.php"_s, {{u"numbon"_s, bon}, {u"caisse"_s, u"A"_s}}), 200);
    }

    // The mark names a line for sure: by its idd, or by the unm of exactly one sold line of
    // today. Each line: name, unm, days before today; "@name" stands for that line's idd.
    void markNamesOneLine_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<Pairs>("post");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("marked");
        const QStringList two{u"Mouse 5000 0"_s, u"Monitor 7000 0"_s};
        QTest::newRow("by idd") << two << Pairs{{u"nom"_s, u"@Monitor"_s}, {u"par"_s, u"idd"_s}}
                                << 200 << u"Monitor"_s;
        QTest::newRow("by unm") << two << Pairs{{u"nom"_s, u"7000"_s}, {u"par"_s, u"unm"_s}} << 200
                                << u"Monitor"_s;
        QTest::newRow("unm of two lines")
            << QStringList{u"Mouse 5000 0"_s, u"Monitor 5000 0"_s}
            << Pairs{{u"nom"_s, u"5000"_s}, {u"par"_s, u"unm"_s}} << 409 << QString();
        QTest::newRow("unm of no line of today")
            << QStringList{u"Charger 1500 1"_s}
            << Pairs{{u"nom"_s, u"1500"_s}, {u"par"_s, u"unm"_s}} << 404 << QString();
        // An old line's idd equal to the unm sent never takes the mark.
        QTest::newRow("unm equal to an old idd")
            << QStringList{u"January 9 40"_s, u"Laptop @January 0"_s}
            << Pairs{{u"nom"_s, u"@January"_s}, {u"par"_s, u"unm"_s}} << 200 << u"Laptop"_s;
        QTest::newRow("older body, idd and unm disagree")
            << QStringList{u"January 9 40"_s, u"Laptop @January 0"_s}
            << Pairs{{u"nom"_s, u"@January"_s}} << 409 << QString();
        QTest::newRow("older body, idd alone")
            << two << Pairs{{u"nom"_s, u"@Mouse"_s}} << 200 << u"Mouse"_s;
        QTest::newRow("unm 0 names no line")
            << QStringList{u"Manual 0 0"_s} << Pairs{{u"nom"_s, u"0"_s}, {u"par"_s, u"unm"_s}}
            << 404 << QString();
    }
    void markNamesOneLine()
    {
        QFETCH(QStringList, stored);
        QFETCH(Pairs, post);
        QFETCH(int, status);
        QFETCH(QString, marked);
        const QDateTime today = f.now();
        QHash<QString, QString> idds;
        for (const QString& line : stored) {
            const QStringList p = line.split(u' ');
            QString unm = p[1];
            if (unm.startsWith(u'@'))
                unm = idds.value(unm.mid(1));
            f.setNow(today.addDays(-p[2].toInt()));
            f.write(u"advente.php"_s, saleLine(p[0], {{u"unm"_s, unm}}));
            idds.insert(p[0], iddOf(idds.size()));
        }
        f.setNow(today);
        for (auto& [key, value] : post)
            if (value.startsWith(u'@'))
                value = idds.value(value.mid(1));
        QCOMPARE(this->status(u"retour.php"_s, post), status);
        QStringList returned;
        for (const QJsonValue& r : f.rows(u"venteh.php"_s))
            if (r[u"retour"_s].toString() != u"0"_s)
                returned << r[u"nomproduit"_s].toString();
        QCOMPARE(returned, marked.isEmpty() ? QStringList{} : QStringList{marked});
    }

    // A payment is computed from the paid total the screen read: once another till's payment
    // landed, it is refused and nothing of it (total or line) is stored. Its row and its line
    // are stored together or not at all.
    void paymentFromAStaleTotal()
    {
        f.write(u"cridi.php"_s, creditRow(u"0"_s));
        const QString row = f.rows(u"crid1.php"_s).first()[u"id"_s].toString();
        // Till A pays 500 on the 0 it read.
        f.write(u"cridi2.php"_s,
                Pairs{{u"nom"_s, row}, {u"cridi"_s, u"500"_s}, {u"cridii"_s, u"0"_s}} +
                    paymentLine(row, u"500"_s));
        QCOMPARE(creditOf(row)[u"cridii"_s].toString(), u"500"_s);
        QCOMPARE(lines(u"verssement"_s), QStringList{u"500"_s});
        QCOMPARE(lines(u"credit"_s), QStringList{row});
        // Till B read 0 too: its 700 would make 700 of 1,200 paid.
        QCOMPARE(status(u"cridi2.php"_s,
                        Pairs{{u"nom"_s, row}, {u"cridi"_s, u"700"_s}, {u"cridii"_s, u"0"_s}} +
                            paymentLine(row, u"700"_s)),
                 409);
        QCOMPARE(creditOf(row)[u"cridii"_s].toString(), u"500"_s);
        QCOMPARE(lines(u"verssement"_s), QStringList{u"500"_s});
        // A line the server cannot store leaves the total as it was.
        Pairs broken = Pairs{{u"nom"_s, row}, {u"cridi"_s, u"1200"_s}, {u"cridii"_s, u"500"_s}};
        for (const auto& pair : paymentLine(row, u"700"_s))
            if (pair.first != u"vente_prixt"_s)
                broken << pair;
        QCOMPARE(status(u"cridi2.php"_s, broken), 400);
        QCOMPARE(creditOf(row)[u"cridii"_s].toString(), u"500"_s);
        QCOMPARE(lines(u"verssement"_s), QStringList{u"500"_s});
        // Read again, B's payment lands.
        f.write(u"cridi2.php"_s,
                Pairs{{u"nom"_s, row}, {u"cridi"_s, u"1200"_s}, {u"cridii"_s, u"500"_s}} +
                    paymentLine(row, u"700"_s));
        QCOMPARE(creditOf(row)[u"cridii"_s].toString(), u"1200"_s);
        QCOMPARE(lines(u"verssement"_s), (QStringList{u"500"_s, u"700"_s}));
        // An older program's body, without the total it read, is stored as before.
        f.write(u"cridi2.php"_s, {{u"nom"_s, row}, {u"cridi"_s, u"1300"_s}});
        QCOMPARE(creditOf(row)[u"cridii"_s].toString(), u"1300"_s);
    }

    // The history's line edit of a screen read before another till took the line back: its
    // old return price would undo the return, and the line could be given back twice.
    void lineEditFromAStaleReturnPrice()
    {
        f.write(u"advente.php"_s, saleLine(u"Jean"_s));
        const QString sold = iddOf(0);
        const auto edit = [&](const QString& retour, const QString& read) {
            Pairs form{{u"id"_s, sold},        {u"prixg"_s, u"450"_s},
                       {u"prixt"_s, u"650"_s}, {u"priixbini"_s, u"200.0"_s},
                       {u"stock"_s, u"1"_s},   {u"retour"_s, retour}};
            if (!read.isNull())
                form.append({u"retour_lu"_s, read});
            return status(u"vente.php"_s, form);
        };
        // Till A reads the line (no return price), till B takes it back by its mark.
        f.write(u"retour.php"_s, {{u"nom"_s, sold}, {u"par"_s, u"idd"_s}, {u"ligne"_s, u"0"_s}});
        QCOMPARE(edit(u"0"_s, u"0"_s), 409);
        QCOMPARE(lines(u"retour"_s), QStringList{u"650"_s});
        QCOMPARE(lines(u"prixg"_s), QStringList{u"400"_s});
        // It is still returned once: a second return is refused.
        QCOMPARE(status(u"retour.php"_s, {{u"nom"_s, sold}, {u"par"_s, u"idd"_s}}), 409);
        // Read again, A's edit lands, the return kept.
        QCOMPARE(edit(u"650"_s, u"650"_s), 200);
        QCOMPARE(lines(u"prixg"_s), QStringList{u"450"_s});
        QCOMPARE(lines(u"retour"_s), QStringList{u"650"_s});
        // A line no longer there is not found; an older program's body is stored as before.
        QCOMPARE(
            status(u"vente.php"_s,
                   {{u"id"_s, u"987654"_s}, {u"retour"_s, u"0"_s}, {u"retour_lu"_s, u"650"_s}}),
            404);
        f.write(u"vente.php"_s, {{u"id"_s, sold}, {u"retour"_s, u"0"_s}});
        QCOMPARE(lines(u"retour"_s), QStringList{u"0"_s});
    }

    // Deleting the record of a return undoes the return: the sold line is a sale again on
    // its own day, never a return moved onto it.
    void deletingAReturnLineUndoesItsMark()
    {
        f.write(u"advente.php"_s, saleLine(u"Jean"_s));
        const QString sold = iddOf(0);
        f.setNow(f.now().addDays(3));
        f.write(u"advente.php"_s, returnLine(sold));
        f.write(u"retour.php"_s, {{u"nom"_s, sold}, {u"par"_s, u"idd"_s}});
        QCOMPARE(lines(u"retour"_s), (QStringList{u"650"_s, u"650"_s}));
        f.write(u"supvente.php"_s, {{u"nom"_s, iddOf(1)}});
        QCOMPARE(lines(u"retour"_s), QStringList{u"0"_s});
        // Returned again, it is one return again.
        f.write(u"advente.php"_s, returnLine(sold));
        f.write(u"retour.php"_s, {{u"nom"_s, sold}, {u"par"_s, u"idd"_s}});
        QCOMPARE(lines(u"retour"_s), (QStringList{u"650"_s, u"650"_s}));
    }

    // A lot edit reaches the lot's lines of the open day only: a closed day's lines and every
    // return record keep their name, price, cost and what was given back.
    void lotEditKeepsClosedDaysAndReturns()
    {
        f.write(u"advente.php"_s, saleLine(u"old"_s));
        const QString old = iddOf(0);
        f.setNow(f.now().addDays(1));
        f.write(u"advente.php"_s, saleLine(u"today"_s));
        f.write(u"advente.php"_s, saleLine(u"today-returned"_s));
        const QString returned = iddOf(2);
        f.write(u"retour.php"_s, {{u"nom"_s, returned}, {u"par"_s, u"idd"_s}});
        f.write(u"advente.php"_s, returnLine(old));
        f.write(u"retour.php"_s, {{u"nom"_s, old}, {u"par"_s, u"idd"_s}});
        f.write(u"edit_vente.php"_s, {{u"codebar"_s, u"6130000000017"_s},
                                      {u"nomproduit"_s, u"Jean bleu"_s},
                                      {u"id"_s, u"7"_s},
                                      {u"prixg"_s, u"450"_s},
                                      {u"prixt"_s, u"700"_s},
                                      {u"priixbini"_s, u"250"_s}});
        QCOMPARE(lines(u"nomproduit"_s),
                 (QStringList{u"old"_s, u"Jean bleu"_s, u"Jean bleu"_s, u"Jean(R)"_s}));
        QCOMPARE(lines(u"prixt"_s), (QStringList{u"650"_s, u"700"_s, u"700"_s, u"650"_s}));
        QCOMPARE(lines(u"prixg"_s), (QStringList{u"400"_s, u"450"_s, u"450"_s, u"400"_s}));
        QCOMPARE(lines(u"retour"_s), (QStringList{u"650"_s, u"0"_s, u"700"_s, u"650"_s}));
    }

    // Two tills in any order, each working from the rows as it last read them: returns of
    // the same lines (with a return line, or by the mark alone), payments on one credit row,
    // and reads again. After every step the server holds each sold line given back at most
    // once, what the test's drawer handed back for exactly those, and a paid total equal to
    // the payments the drawer took, each with its line.
    void twoTillsInAnyOrder_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 7u, 42u, 2026u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void twoTillsInAnyOrder()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        constexpr int kLines = 4;
        for (int i = 0; i < kLines; ++i)
            f.write(u"advente.php"_s, saleLine(u"Jean"_s, {{u"unm"_s, QString::number(100 + i)}}));
        f.write(u"cridi.php"_s, creditRow(u"0"_s));
        const QString row = f.rows(u"crid1.php"_s).first()[u"id"_s].toString();
        QStringList sold;
        for (int i = 0; i < kLines; ++i)
            sold << iddOf(i);
        struct Till {
            QSet<QString> returned; // as last read
            qint64 paid = 0;        // as last read
        } tills[2];
        qint64 handedBack = 0, taken = 0;
        const auto readAgain = [&](Till& till) {
            till.returned.clear();
            for (const QJsonValue& r : f.rows(u"venteh.php"_s)) {
                if (!r[u"rendu"_s].toString().isEmpty())
                    till.returned << r[u"rendu"_s].toString();
                else if (r[u"retour"_s].toString() != u"0"_s)
                    till.returned << r[u"idd"_s].toString();
            }
            till.paid = creditOf(row)[u"cridii"_s].toString().toLongLong();
        };
        for (int step = 0; step < 60; ++step) {
            Till& till = tills[random.bounded(2)];
            const int what = random.bounded(5);
            QString done;
            if (what == 0) {
                done = u"read again"_s;
                readAgain(till);
            } else if (what < 3) {
                const QString idd = sold.at(random.bounded(kLines));
                if (till.returned.contains(idd))
                    continue;
                const bool withLine = what == 1;
                done =
                    u"return of %1 %2"_s.arg(idd, withLine ? u"with a line"_s : u"by its mark"_s);
                const int first =
                    withLine
                        ? status(u"advente.php"_s, returnLine(idd))
                        : status(u"retour.php"_s,
                                 {{u"nom"_s, idd}, {u"par"_s, u"idd"_s}, {u"ligne"_s, u"0"_s}});
                QVERIFY2(first == 200 || first == 409, qPrintable(done));
                if (first == 200) {
                    handedBack += 650;
                    if (withLine)
                        QCOMPARE(status(u"retour.php"_s, {{u"nom"_s, idd}, {u"par"_s, u"idd"_s}}),
                                 200);
                }
                readAgain(till);
            } else {
                const qint64 amount = 100 * (1 + random.bounded(5));
                done = u"payment of %1 on %2 read"_s.arg(amount).arg(till.paid);
                const int answer =
                    status(u"cridi2.php"_s, Pairs{{u"nom"_s, row},
                                                  {u"cridi"_s, QString::number(till.paid + amount)},
                                                  {u"cridii"_s, QString::number(till.paid)}} +
                                                paymentLine(row, QString::number(amount)));
                QVERIFY2(answer == 200 || answer == 409, qPrintable(done));
                if (answer == 200)
                    taken += amount;
                readAgain(till);
            }
            // What the server holds against the drawer.
            QHash<QString, int> givenBack;
            qint64 payments = 0;
            for (const QJsonValue& r : f.rows(u"venteh.php"_s)) {
                if (!r[u"rendu"_s].toString().isEmpty())
                    ++givenBack[r[u"rendu"_s].toString()];
                if (r[u"credit"_s].toString() == row)
                    payments += r[u"verssement"_s].toString().toLongLong();
            }
            qint64 returned = 0;
            for (const QJsonValue& r : f.rows(u"venteh.php"_s)) {
                if (!sold.contains(r[u"idd"_s].toString()))
                    continue;
                const bool marked = r[u"retour"_s].toString() != u"0"_s;
                const int lines = givenBack.value(r[u"idd"_s].toString());
                QVERIFY2(lines <= 1, qPrintable(u"step %1 (%2)"_s.arg(step).arg(done)));
                if (marked || lines > 0)
                    returned += 650;
            }
            QVERIFY2(returned == handedBack, qPrintable(u"step %1 (%2)"_s.arg(step).arg(done)));
            QVERIFY2(payments == taken, qPrintable(u"step %1 (%2)"_s.arg(step).arg(done)));
            QCOMPARE(creditOf(row)[u"cridii"_s].toString().toLongLong(), taken);
        }
    }
};

QTEST_GUILESS_MAIN(Guards)
#include "tst_guards.moc"
