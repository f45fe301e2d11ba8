/*
 * Exercises PreferenceStore, which keeps typed values in memory and mirrors them to a JSON file
 * under keys prefixed "shop.". A value set is readable at once; the file is rewritten later on the
 * event loop, or at once by flush, and pending changes reach the file by the time the store is
 * destroyed. Typed reads answer nothing when the key is absent or holds another type. An
 * unparsable file is moved aside to ".corrupt", and a failed rewrite keeps values in memory and
 * emits notWritten.
 */
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"

#include "fulldisk.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using shop::PreferenceStore;

class TestPreferenceStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("prefs/preferences.json")); }

    // Answers an empty object when the file is missing or not a JSON object, so missing values
    // fail comparisons instead of crashing.
    QJsonObject fileObject() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private slots:
    // Only the files are removed; the prefs folder stays between tests.
    void init()
    {
        QFile::remove(path());
        QFile::remove(path() + QStringLiteral(".corrupt"));
    }

    void freshStoreHasNothing()
    {
        PreferenceStore store(path());
        QVERIFY(!store.text(QLatin1String(shop::keys::vir)));
        QVERIFY(!store.whole(QLatin1String(shop::keys::stock)));
        QVERIFY(!store.whole(QLatin1String(shop::keys::date)));
        QVERIFY(!store.list(QLatin1String(shop::keys::choix)));
    }

    void roundTripAcrossRestart()
    {
        {
            PreferenceStore store(path());
            store.setText(QStringLiteral("boutique"), QStringLiteral("متجر Élise"));
            store.setText(QStringLiteral("RCN"), QString()); // empty texts are kept as typed
            store.setWhole(QStringLiteral("stock"), 5);
            // The whole value is outside 32-bit range, and 1.0 set as a real must read back as a
            // real, not be narrowed to a whole.
            store.setWhole(QStringLiteral("big"), -9000000000LL);
            store.setReal(QStringLiteral("alpha"), 0.35);
            store.setReal(QStringLiteral("whole_real"), 1.0);
            store.setList(QStringLiteral("choix"), {QStringLiteral("a"), QStringLiteral("b c")});
            // Visible at once, before any file write.
            QCOMPARE(store.text(QStringLiteral("boutique")), QStringLiteral("متجر Élise"));
        }
        // The first store was destroyed at the end of the scope, so a fresh store reading
        // everything back shows its changes reached the file.
        PreferenceStore reopened(path());
        QCOMPARE(reopened.text(QStringLiteral("boutique")), QStringLiteral("متجر Élise"));
        QCOMPARE(reopened.text(QStringLiteral("RCN")), QString());
        QCOMPARE(reopened.whole(QStringLiteral("stock")), qint64(5));
        QCOMPARE(reopened.whole(QStringLiteral("big")), qint64(-9000000000LL));
        QCOMPARE(reopened.real(QStringLiteral("alpha")), 0.35);
        QCOMPARE(reopened.real(QStringLiteral("whole_real")), 1.0);
        QCOMPARE(reopened.list(QStringLiteral("choix")),
                 QStringList({QStringLiteral("a"), QStringLiteral("b c")}));
    }

    void fileKeysCarryThePrefix()
    {
        {
            PreferenceStore store(path());
            store.setText(QStringLiteral("vir"), QStringLiteral("yes"));
        }
        const QJsonObject object = fileObject();
        // The file holds only the prefixed key.
        QCOMPARE(object.keys(), QStringList{QStringLiteral("shop.vir")});
        QCOMPARE(object.value(QStringLiteral("shop.vir")).toString(), QStringLiteral("yes"));
    }

    void writeReachesFileWithoutWaitingCaller()
    {
        PreferenceStore store(path());
        store.setText(QStringLiteral("user"), QStringLiteral("first"));
        // Two quick sets; QTRY_COMPARE spins the event loop until the file shows the later value.
        store.setText(QStringLiteral("user"), QStringLiteral("second"));
        // The rewrite happens on the event loop and carries the last write.
        QTRY_COMPARE(fileObject().value(QStringLiteral("shop.user")).toString(),
                     QStringLiteral("second"));
    }

    void listReadIsACopy()
    {
        PreferenceStore store(path());
        store.setList(QStringLiteral("choix"), {QStringLiteral("x")});
        // The list read is a copy, so appending to it leaves the stored list unchanged.
        QStringList read = *store.list(QStringLiteral("choix"));
        read.append(QStringLiteral("y"));
        QCOMPARE(store.list(QStringLiteral("choix")), QStringList{QStringLiteral("x")});
    }

    void readingAnotherTypeAnswersNone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("text as whole") << "text"
                                       << "whole";
        // 1.5 set as a real is not read as a whole.
        QTest::newRow("real with fraction as whole") << "real"
                                                     << "whole";
        QTest::newRow("whole as text") << "whole"
                                       << "text";
        QTest::newRow("list as text") << "list"
                                      << "text";
        QTest::newRow("text as list") << "text"
                                      << "list";
    }

    void readingAnotherTypeAnswersNone()
    {
        QFETCH(QString, stored);
        QFETCH(QString, read);
        PreferenceStore store(path());
        const QString key = QStringLiteral("k");
        if (stored == QLatin1String("text"))
            store.setText(key, QStringLiteral("12"));
        if (stored == QLatin1String("real"))
            store.setReal(key, 1.5);
        if (stored == QLatin1String("whole"))
            store.setWhole(key, 3);
        if (stored == QLatin1String("list"))
            store.setList(key, {QStringLiteral("a")});
        if (read == QLatin1String("whole"))
            QVERIFY(!store.whole(key));
        if (read == QLatin1String("text"))
            QVERIFY(!store.text(key));
        if (read == QLatin1String("list"))
            QVERIFY(!store.list(key));
    }

    // The unparsable content is kept byte for byte in ".corrupt", the store starts empty, and its
    // next write replaces the main file.
    void corruptFileIsKeptAside()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"shop.vir\": \"yes\", broken");
        }
        {
            PreferenceStore store(path());
            QVERIFY(!store.text(QStringLiteral("vir")));
            store.setText(QStringLiteral("langage"), QStringLiteral("Francer"));
        }
        QFile aside(path() + QStringLiteral(".corrupt"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("{\"shop.vir\": \"yes\", broken"));
        QCOMPARE(fileObject().value(QStringLiteral("shop.langage")).toString(),
                 QStringLiteral("Francer"));
    }

    void nonObjectOrEmptyFileIsEmptyStore_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("array") << QByteArray("[1,2]");
        // A key without the "shop." prefix is not read as "vir"; none of these contents counts as
        // corrupt, so no ".corrupt" file appears.
        QTest::newRow("foreign keys") << QByteArray("{\"vir\":\"yes\"}");
    }

    void nonObjectOrEmptyFileIsEmptyStore()
    {
        QFETCH(QByteArray, content);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        PreferenceStore store(path());
        QVERIFY(!store.text(QStringLiteral("vir")));
        QVERIFY(!QFile::exists(path() + QStringLiteral(".corrupt")));
    }

    void unwritableFileKeepsValueInMemory()
    {
        // A folder where the file should be makes every rewrite fail.
        QDir().mkpath(path());
        PreferenceStore store(path());
        store.setText(QStringLiteral("user"), QStringLiteral("ali"));
        // Only that the value survives in memory is checked here; the folder is removed afterwards
        // so later tests can write the file.
        store.flush();
        QCOMPARE(store.text(QStringLiteral("user")), QStringLiteral("ali"));
        QDir(path()).removeRecursively();
    }

    // A full disk leaves the file as it was last written whole (the shop's name and language),
    // never empty; the failure is told, and the change is written once there is room again.
    void aFullDiskKeepsTheLastWholeFile()
    {
        // Needs a small tmpfs mounted as root; without it the test is skipped.
        shop::testing::FullDisk disk;
        if (!disk.mounted())
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        const QString file = disk.filePath(QStringLiteral("preferences.json"));
        PreferenceStore store(file);
        store.setText(QStringLiteral("boutique"), QStringLiteral("Ma boutique"));
        QVERIFY(store.flush());
        const QByteArray whole = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(whole.contains("Ma boutique"));

        // With the disk full, flush fails, notWritten is emitted exactly once, the file keeps the
        // last whole content and the new value stays readable from memory.
        disk.fill();
        QSignalSpy told(&store, &PreferenceStore::notWritten);
        store.setText(QStringLiteral("user"), QStringLiteral("ali"));
        QVERIFY(!store.flush());
        QCOMPARE(told.count(), 1);
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), whole);
        after.close();
        QCOMPARE(store.text(QStringLiteral("user")), QStringLiteral("ali"));

        // Once there is room, flush writes both the old and the pending value, as a fresh store
        // reading the file shows.
        disk.empty();
        QVERIFY(store.flush());
        PreferenceStore reread(file);
        QCOMPARE(reread.text(QStringLiteral("user")), QStringLiteral("ali"));
        QCOMPARE(reread.text(QStringLiteral("boutique")), QStringLiteral("Ma boutique"));
    }

    void changedIsAnnounced()
    {
        PreferenceStore store(path());
        QSignalSpy spy(&store, &PreferenceStore::changed);
        // changed is emitted once per set, with the key as its first argument.
        store.setWhole(QStringLiteral("red"), 10);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("red"));
    }
};

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_preferencestore.moc"
