#include "running_server.h"

#include "database.h"
#include "database/database_place.h"
#include "database/schema_tables.h"
#include "http_frontend.h"
#include "log_folder.h"
#include "read_pool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

Q_LOGGING_CATEGORY(lcRun, "shop.server")

// Quiet time after a request before the SQLite log is folded into the database file, and the
// longest time between two folds while requests go on.
constexpr int kFoldLogAfterMs = 150;
constexpr int kFoldLogAtLeastEveryMs = 2000;

// A log past this size that a fold could not take in whole (reads kept using it: tills read
// without end while sales go on) is folded with the reads held back: new reads wait while those
// under way end, the log is folded and cut, then they start. Without it the log grows for as
// long as reads overlap.
constexpr qint64 kHoldReadsForFoldAbove = qint64(16) << 20;
// The least time between two folds with the reads held, so that a log a fold cannot cut (a
// reader outside this server) never keeps the reads held back.
constexpr int kRetryHeldFoldMs = 250;

// On a stop, the longest wait for the answers still being sent to reach their clients: a till
// that has stopped reading does not hold the stop for ever.
constexpr int kFinishAnswersMs = 30000;

int g_signalPipe[2] = {-1, -1};

extern "C" void onSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

bool isSqliteFile(const QString& location)
{
    return !location.startsWith(u"mysql://"_s) && location != u":memory:"_s &&
           !location.startsWith(u"file:"_s);
}

// Why the file at `path` is not a shop database this program can take, or nothing; checked
// with the server's own schema check before anything is touched.
std::optional<QString> unfitDatabase(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3", 16))
        return u"%1 is not an SQLite database"_s.arg(path);
    file.close();
    const QString name = u"shop-check-%1"_s.arg(QUuid::createUuid().toString(QUuid::Id128));
    std::optional<QString> problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!db.open())
            problem = u"cannot open %1"_s.arg(path);
        else if (!(problem = schemaProblem(db)) && storedSchemaVersion(db) < 1)
            problem = u"%1 is not a shop database"_s.arg(path);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

// Tells an import at once that its database was not taken, rather than leave it waiting.
void refuseIncoming(const QString& location, const ImportResult& result)
{
    qCWarning(lcRun).noquote() << "import refused:" << result.text;
    QFile::remove(incomingFileOf(location)); // a link itself, never what it leads to
    writeImportResult(location, result);
}

} // namespace

SignalWatch::SignalWatch(std::function<void(int)> onSignalCall)
    : m_onSignal(std::move(onSignalCall))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(g_signalPipe[0], &byte, 1) == 1)
            m_onSignal(int(byte));
    });
    struct sigaction action {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

SignalWatch::~SignalWatch()
{
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        std::signal(number, SIG_DFL);
    m_notifier.reset();
    for (int& fd : g_signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

RunningServer::RunningServer(QString location, Database& db, HttpFrontend& frontend,
                             Service::Options options, int readThreads)
    : m_location(std::move(location)), m_db(db), m_frontend(frontend),
      m_options(std::move(options)), m_readThreads(readThreads)
{
}

RunningServer::~RunningServer() = default;

void RunningServer::start()
{
    m_frontend.setReaders(m_readThreads, serviceReaders(m_location, m_options));
    m_frontend.setBulkWriter(bulkWriter(m_location, m_options));
    // Every screen loads the whole list of sale lines; building it takes seconds on a shop with
    // years of sales. Built now, once, beside the read workers (writes and other reads go on
    // meanwhile), the first screen to open is answered from it.
    m_frontend.readAhead(u"/torvane/venteh.php"_s);
    // Committed writes sit in the SQLite write-ahead log (shop.sqlite-wal) until the log is
    // folded back into the file. SQLite would fold it at a commit, on the request's own thread:
    // a folder on a thread of its own does it instead, once requests pause.
    if (m_db.dialect() == Dialect::Sqlite && isSqliteFile(m_location)) {
        m_db.exec(u"PRAGMA wal_autocheckpoint=0"_s);
        m_folder = std::make_unique<LogFolder>(LogFolder::sqlite(m_location), kFoldLogAfterMs,
                                               kFoldLogAtLeastEveryMs);
        connect(&m_frontend, &HttpFrontend::handed, m_folder.get(), [this] {
            m_folder->requestHandled();
            holdReadsIfLogLarge();
        });
        m_folder->setOnFolded([this](bool whole) { folded(whole); });
    }
}

void RunningServer::folded(bool whole)
{
    if (m_holdingReads) {
        // Another fold than the one the reads are held for.
        if (!m_heldFoldStarted)
            return;
        // Sales went on while the folder copied the log: what they added is folded here, on the
        // writers' own connection, where no write can come between (a short copy: the folder
        // has copied the rest), and the log is cut. Then the reads go on.
        if (!whole)
            m_db.checkpoint();
        m_holdingReads = false;
        m_heldFoldStarted = false;
        m_sinceHeldFold.start();
        m_frontend.holdReads(false);
        return;
    }
    if (whole || QFileInfo(m_location + u"-wal"_s).size() <= kHoldReadsForFoldAbove)
        return;
    holdReadsForFold();
}

void RunningServer::holdReadsIfLogLarge()
{
    // Sales back to back grow the log by tens of megabytes a second: waiting for the next
    // timed fold to find it too large lets it grow for seconds more. Only while reads run: with
    // none, the timed fold cuts it. A stat per request is cheap; a fold that could not cut the
    // log is not tried again at once.
    if (m_holdingReads || !m_frontend.readsRunning() ||
        (m_sinceHeldFold.isValid() && !m_sinceHeldFold.hasExpired(kRetryHeldFoldMs)))
        return;
    if (QFileInfo(m_location + u"-wal"_s).size() > kHoldReadsForFoldAbove)
        holdReadsForFold();
}

void RunningServer::holdReadsForFold()
{
    m_holdingReads = true;
    m_frontend.holdReads(true);
    auto* poll = new QTimer(this);
    poll->setInterval(2);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (m_folder && (m_frontend.readsRunning() || m_folder->folding()))
            return;
        poll->stop();
        poll->deleteLater();
        if (m_folder) {
            m_heldFoldStarted = true;
            m_folder->foldNow();
        } else {
            m_holdingReads = false;
            m_frontend.holdReads(false);
        }
    });
    poll->start();
}

void RunningServer::stopHelpers()
{
    m_folder.reset(); // waits for a fold under way
    m_heldFoldStarted = false;
    if (std::exchange(m_holdingReads, false))
        m_frontend.holdReads(false);
    m_frontend.setReaders(0, {});
    m_frontend.setBulkWriter({});
}

void RunningServer::whenDrained(std::function<void()> then)
{
    m_frontend.pause();
    auto* poll = new QTimer(this);
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, this, [this, poll, then = std::move(then)] {
        if (!m_frontend.readsIdle())
            return;
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start();
}

void RunningServer::stop()
{
    if (m_stopping)
        return;
    if (m_busy) { // after the swap under way
        m_stopWhenSwapped = true;
        return;
    }
    m_stopping = true;
    qCInfo(lcRun).noquote() << "stopping: finishing the requests under way";
    whenDrained([this] {
        // Every answer under way reaches its client whole before the server goes.
        auto* poll = new QTimer(this);
        poll->setInterval(10);
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        if (const int sending = m_frontend.answersUnderWay(); sending > 0)
            qCInfo(lcRun).noquote()
                << u"stopping: sending the %1 answer(s) under way, for up to %2 s"_s.arg(sending)
                       .arg(kFinishAnswersMs / 1000);
        connect(poll, &QTimer::timeout, this, [this, poll, waited] {
            const int sending = m_frontend.answersUnderWay();
            if (sending > 0 && !waited->hasExpired(kFinishAnswersMs))
                return;
            poll->stop();
            poll->deleteLater();
            if (sending > 0)
                qCWarning(lcRun).noquote()
                    << u"stopping: %1 answer(s) not taken by their clients within %2 s are cut"_s
                           .arg(sending)
                           .arg(kFinishAnswersMs / 1000);
            finishStop();
        });
        poll->start();
    });
}

void RunningServer::finishStop()
{
    stopHelpers();
    // Everything committed goes into the database file itself.
    if (m_db.dialect() == Dialect::Sqlite && isSqliteFile(m_location)) {
        try {
            m_db.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        } catch (const std::exception&) {
            // Closing the connection folds it too.
        }
    }
    // An import handed over while stopping, its signal not read yet.
    struct stat seen {
    };
    if (isSqliteFile(m_location) &&
        ::lstat(QFile::encodeName(incomingFileOf(m_location)).constData(), &seen) == 0)
        refuseIncoming(m_location, {false, u"the server is stopping"_s, true});
    QCoreApplication::exit(0);
}

void RunningServer::takeIncoming()
{
    const QString incoming = incomingFileOf(m_location);
    struct stat seen {
    };
    if (m_busy || !isSqliteFile(m_location) ||
        ::lstat(QFile::encodeName(incoming).constData(), &seen) != 0)
        return;
    if (m_stopping) {
        refuseIncoming(m_location, {false, u"the server is stopping"_s, true});
        return;
    }
    if (!isRegularFile(incoming)) {
        refuseIncoming(m_location, {false, incoming + u" is not a regular file"_s});
        return;
    }
    m_busy = true;
    whenDrained([this] {
        const ImportResult result = swap(incomingFileOf(m_location));
        if (result.ok)
            qCInfo(lcRun).noquote() << "serving the imported database; the replaced one is kept"
                                    << "as" << result.text;
        else
            qCWarning(lcRun).noquote() << "import refused:" << result.text;
        writeImportResult(m_location, result);
        m_busy = false;
        m_frontend.resume();
        if (m_stopWhenSwapped)
            stop();
    });
}

ImportResult RunningServer::swap(const QString& incoming)
{
    // The server's own check, before anything is touched.
    if (const auto why = unfitDatabase(incoming)) {
        QFile::remove(incoming);
        return {false, *why};
    }
    stopHelpers();
    m_db.close();
    Placed placed = placeDatabase(incoming, m_location, QDateTime::currentDateTime());
    bool refused = !placed.error.isEmpty();
    QString why = placed.error;
    if (!refused) {
        try {
            m_db.reopen();
        } catch (const std::exception& e) {
            // Back to the database that was served.
            refused = true;
            why = QString::fromUtf8(e.what());
            m_db.close();
            QFile::remove(m_location + u"-wal"_s);
            QFile::remove(m_location + u"-shm"_s);
            if (std::rename(QFile::encodeName(placed.backup).constData(),
                            QFile::encodeName(m_location).constData()) != 0)
                why += u"; the previous database is kept as "_s + placed.backup;
        }
    }
    QFile::remove(incoming);
    if (refused) {
        try {
            m_db.reopen();
        } catch (const std::exception& e) {
            qCCritical(lcRun).noquote() << "cannot open the database again:" << e.what();
        }
    }
    // No list of the replaced database may be served again.
    if (m_options.kept)
        m_options.kept->clear();
    start();
    return refused ? ImportResult{false, why} : ImportResult{true, placed.backup};
}

} // namespace shop::server
