#pragma once

#include "database/database_place.h"
#include "service.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <memory>

namespace shop::server {

class Database;
class HttpFrontend;
class LogFolder;

// Turns SIGTERM, SIGINT and SIGHUP into calls on this thread's event loop (a handler of our
// own also makes them count when the server runs as pid 1, where the defaults are ignored).
class SignalWatch : public QObject
{
public:
    explicit SignalWatch(std::function<void(int)> onSignal);
    ~SignalWatch() override;

private:
    std::function<void(int)> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// What a served database needs beyond its main connection: the read workers, the read ahead
// and the log folder. It stops and swaps the database between requests: it holds the requests
// that arrive, lets those in flight finish, and serves again after.
class RunningServer : public QObject
{
public:
    RunningServer(QString location, Database& db, HttpFrontend& frontend, Service::Options options,
                  int readThreads);
    ~RunningServer() override;

    // Read workers, read ahead, log folder.
    void start();
    // SIGHUP: takes in the database an import left beside ours (incomingFileOf()), keeping
    // ours as a backup, and writes the outcome for the import (importResultOf()).
    void takeIncoming();
    // SIGTERM, SIGINT: stops taking requests, lets those in flight finish and their answers
    // reach their clients (for up to 30 s), folds the log, then ends the event loop with 0.
    void stop();

private:
    // Holds new requests and runs `then` once no read is being answered.
    void whenDrained(std::function<void()> then);
    // Stops the read workers and the log folder (each closes its connection).
    void stopHelpers();
    // After each fold of the SQLite log: holds the reads for a fold of a log grown too large.
    void folded(bool whole);
    // After each request: holds the reads for a fold as soon as the log has grown too large.
    void holdReadsIfLogLarge();
    // Holds new reads, waits for those under way and the fold under way, then folds.
    void holdReadsForFold();
    // The end of stop(), once the answers are sent.
    void finishStop();
    ImportResult swap(const QString& incoming);

    QString m_location;
    Database& m_db;
    HttpFrontend& m_frontend;
    Service::Options m_options;
    int m_readThreads;
    std::unique_ptr<LogFolder> m_folder;
    bool m_holdingReads = false;
    bool m_heldFoldStarted = false;
    QElapsedTimer m_sinceHeldFold; // since the last fold with the reads held ended
    bool m_busy = false;
    bool m_stopping = false;
    bool m_stopWhenSwapped = false;
};

} // namespace shop::server
