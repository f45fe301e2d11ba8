#pragma once

#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

template <typename T> class QFutureWatcher;

namespace shop::archive {

// Where a file of that name goes in the folder, or nothing when the name could reach outside
// it: empty, ".", "..", a separator or ":", a reserved device name, a destination that is a
// symbolic link, or a result that does not lie inside the folder once resolved.
std::optional<QString> destination(const QString& folder, const QString& name);

// Files SQLite keeps beside a database while it is open (its log, its shared memory, its
// journal), the lock shop-server holds, and what a copy or an import keeps beside it while
// under way (a ".part-XXXXXX" copy, the database handed to the server and its answer): they
// belong to that database alone, so they are never offered, copied or written.
bool isDatabaseSidecar(const QString& name);

// Paths as a sentence shows them, joined by commas: each kept left to right in an isolate of
// its own, so that a right-to-left sentence never reorders its slashes and names.
QString shownPaths(const QStringList& paths);

// Whether `path` begins as an SQLite database does.
bool isSqliteDatabase(const QString& path);

// Why `path` is not a whole database of the shop server (not SQLite, damaged, without the
// server's tables, or failing the server's own schema check), or nothing when it is one. In
// Arabic when `arabic`.
std::optional<QString> whyNotShopDatabase(const QString& path, bool arabic = false);

// The shop's database in the database folder `folder`: the file a running shop-server holds
// there, else the server's own name for it, "shop.sqlite". An import always replaces it,
// whatever the picked file is called.
QString liveDatabaseIn(const QString& folder);

// The backups an import kept of the database `database` ("<name>.backup-…" beside it), the
// newest first.
QStringList backupsOf(const QString& database);

// The identity stored in the shop database at `path`, or an empty text.
QString identityOf(const QString& path);

// One copy of a batch: the picked file and where it goes.
using Copy = QPair<QString, QString>;

// Copies files one after the other on a worker thread, so the window stays responsive on a
// database of several gigabytes. An SQLite database is copied through SQLite itself: one
// consistent snapshot holding every committed sale, the write-ahead log included, whatever
// the server is doing meanwhile. Any other file is copied byte for byte. Every copy is written
// to a temporary file beside its destination, readable by its owner only, and replaces it only
// when complete, so a failed copy leaves the old file whole. A failure ends the batch at that
// file: the files before it stay copied.
//
// An import refuses the database in service itself (the same file under any name), and one
// import of a database runs at a time: a second is refused while the first is under way. It
// then takes the database's lock. Free, it puts each copy in place itself; held by a running
// shop-server, it hands the copy to that server (beside the database, under a fixed name,
// then a signal to the process holding the lock), which takes it in between two requests, and
// the pass succeeds only once the server serves it; a server that refuses is told at once,
// and one that ends first is told what lies on the disk once its swap cut short is finished or
// undone: the imported database in service, or the old one unchanged. Held by anything else,
// the import is refused. Either way the replaced
// database is kept beside it as a dated backup (backups()). Every refusal is said in the
// screen's language; the technical reason (SQLite's, the lock's, the server's) goes to the log.
//
// The copy goes on to its end when the Copier goes (the window left meanwhile): it runs on
// its own and finished() is simply not told.
class Copier : public QObject
{
    Q_OBJECT
public:
    struct Options {
        // Every picked file must be a shop database; checked for all before anything is written.
        bool shopDatabasesOnly = false;
        // The copy gets an identity of its own, so that no list a program kept from the old
        // database is taken for the new one's.
        bool freshIdentity = false;
        // A read of the running server: its ETag names the database it serves.
        QUrl servedCheck;
        // When the replaced database is kept.
        QDateTime now;
        // Messages in Arabic.
        bool arabic = false;
    };
    explicit Copier(QList<Copy> copies, QObject* parent = nullptr);
    Copier(QList<Copy> copies, Options options, QObject* parent = nullptr);
    // Does not wait for a copy under way: it goes on to its end.
    ~Copier() override;

    void start();
    bool running() const { return m_running; }
    // Where the databases the pass replaced are kept, once it has finished.
    QStringList backups() const { return m_backups; }

signals:
    void progress(int fileIndex, qint64 done, qint64 total);
    // ok false: error names the file that failed and why; copied counts the files copied.
    void finished(bool ok, int copied, const QString& error);

private:
    QList<Copy> m_copies;
    Options m_options;
    bool m_running = false;
    QStringList m_backups;
    std::unique_ptr<QFutureWatcher<void>> m_watcher;
};

} // namespace shop::archive
