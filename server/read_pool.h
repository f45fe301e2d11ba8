#pragma once

#include "http_frontend.h"
#include "read_cache.h"
#include "service.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QThread;

namespace shop::server {

// Worker threads that answer whole-list reads, each with its own reader (its own database
// connection), so that a long read never holds up the writes on the main thread.
class ReadPool : public QObject
{
public:
    ReadPool(int threads, HttpFrontend::ReaderFactory factory);
    // Waits for the workers to finish what they are doing; answers not yet delivered are dropped.
    ~ReadPool() override;

    // Answers `request` on the first worker free, in the order reads arrive, unless `cancelled`
    // is set by the time one gets to it (its client has gone). `done` runs on this object's
    // thread.
    void submit(Request request, std::shared_ptr<std::atomic_bool> cancelled,
                std::function<void(Response)> done);

    // Answers `request` once for no client, on a thread of its own beside the workers (so that
    // the reads coming meanwhile have every worker), then ends that thread.
    void readAhead(Request request);

    // Nothing submitted is waiting or being answered, and no read ahead runs.
    bool idle() const;
    // A worker is answering a read, or the read ahead runs.
    bool running() const;
    int workers() const { return int(m_workers.size()); }

    // Asked before each read is started, with how many workers are free; a read it says no to
    // waits in line while the reads behind it that it lets through go on. resume() once it may
    // say yes again.
    using MayStart = std::function<bool(const Request&, int freeWorkers)>;
    void setMayStart(MayStart mayStart) { m_mayStart = std::move(mayStart); }
    void resume() { dispatch(); }

private:
    struct Worker;
    struct Job {
        qint64 arrival = 0; // its place in the order reads came
        Request request;
        std::shared_ptr<std::atomic_bool> cancelled;
        std::function<void(Response)> done;
        // The kept answer it was put in line for, if any.
        KeptAnswers* line = nullptr;
        QString lineName;
        void leaveLine() const;
    };
    // Hands waiting reads to free workers, oldest first, passing over those not allowed to
    // start yet. One queue for all of them: a quick read never waits behind a long one on a
    // worker while another worker stands idle.
    void dispatch();
    void run(Worker* worker, Job job);
    // Keeps `job` aside, holding no worker, until its turn for the list it waits for.
    void park(std::shared_ptr<Job> job);
    std::unique_ptr<Worker> startWorker(const QString& name);
    static void stop(Worker& worker);

    std::vector<std::unique_ptr<Worker>> m_workers;
    std::unique_ptr<Worker> m_ahead; // the thread of readAhead(), while it runs
    // Used on this object's thread only.
    std::map<qint64, Job> m_waiting; // by arrival
    std::set<std::shared_ptr<Job>> m_parked;
    qint64 m_arrivals = 0;
    HttpFrontend::ReaderFactory m_factory;
    MayStart m_mayStart;
};

// Readers that answer with a Service of their own on their own read connection to `location`.
// None for a private in-memory database, which no other connection can see: its reads stay
// on the main thread.
HttpFrontend::ReaderFactory serviceReaders(const QString& location,
                                           const Service::Options& options);

// The bulk writer (see HttpFrontend::setBulkWriter()): a Service of its own on a writing
// connection of its own to a MySQL `location`, whose row locks let the sales on the main
// connection go on beside it. None for SQLite, which lets one writer in at a time.
HttpFrontend::ReaderFactory bulkWriter(const QString& location, const Service::Options& options);

} // namespace shop::server
