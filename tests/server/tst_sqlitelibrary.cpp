// Whole lists are read with the SQLite shop-server links from the handle Qt's driver opened:
// the server starts only when both are one library.
#include "sqlite_library.h"

#include <QSqlDatabase>
#include <QTest>

#include <sqlite3.h>

using namespace shop::server;

namespace {

// A second copy of the library: the same version text, kept at an address of its own.
const char* otherCopy()
{
    static const char text[] = SQLITE_VERSION;
    return text;
}

} // namespace

class TestSqliteLibrary : public QObject
{
    Q_OBJECT

private slots:
    void oneLibraryPasses()
    {
        QVERIFY(sqliteLibraryMismatch(&sqlite3_libversion, &sqlite3_libversion).isEmpty());
    }

    // Another copy of the same version is refused all the same, and so is a driver whose
    // SQLite cannot be reached; the message says what to do.
    void anotherCopyIsRefused()
    {
        const QString copy = sqliteLibraryMismatch(&sqlite3_libversion, &otherCopy);
        QVERIFY2(copy.contains(u"must be the same library"), qPrintable(copy));
        QVERIFY2(copy.contains(QString::fromLatin1(SQLITE_VERSION)), qPrintable(copy));
        const QString none = sqliteLibraryMismatch(&sqlite3_libversion, nullptr);
        QVERIFY2(none.contains(u"carries its own copy"), qPrintable(none));
    }

    // The driver this machine loads runs on the library the server links.
    void theInstalledDriverPasses()
    {
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("c"));
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
            const QString why = sqliteLibraryMismatch(*db.driver());
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("c"));
    }
};

QTEST_GUILESS_MAIN(TestSqliteLibrary)
#include "tst_sqlitelibrary.moc"
