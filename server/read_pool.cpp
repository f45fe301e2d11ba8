#include "read_pool.h"

#include "database.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace shop::server {

struct ReadPool::Worker {
    QThread thread;
    QObject context;             // lives on `thread`: jobs run in its event loop
    HttpFrontend::Reader reader; // made and used on `thread` only
    bool busy = false;           // set on the pool's thread
};

ReadPool::ReadPool(int threads, HttpFrontend::ReaderFactory factory) : m_factory(std::move(factory))
{
    for (int i = 0; i < threads; ++i) {
        m_workers.push_back(startWorker(u"shop-reader-%1"_s.arg(i)));
        // A read that needs a list another read is building gives its worker back instead of
        // waiting on it (see park()).
        QMetaObject::invokeMethod(&m_workers.back()->context,
                                  [] { KeptAnswers::setWaitsForLists(false); });
    }
}

ReadPool::~ReadPool()
{
    for (const auto& worker : m_workers)
        stop(*worker);
    if (m_ahead)
        stop(*m_ahead);
    // The kept answers outlive the pool: reads it drops leave their lines, so that no list
    // stays held for a read that never comes.
    for (const auto& [arrival, job] : m_waiting)
        job.leaveLine();
    for (const auto& job : std::exchange(m_parked, {}))
        job->leaveLine();
}

void ReadPool::Job::leaveLine() const
{
    if (line)
        line->leaveLine(lineName, arrival);
}

std::unique_ptr<ReadPool::Worker> ReadPool::startWorker(const QString& name)
{
    auto worker = std::make_unique<Worker>();
    worker->thread.setObjectName(name);
    worker->context.moveToThread(&worker->thread);
    worker->thread.start();
    return worker;
}

void ReadPool::stop(Worker& worker)
{
    // The reader (and its database connection) goes on the thread that made it.
    QMetaObject::invokeMethod(
        &worker.context, [w = &worker] { w->reader = nullptr; }, Qt::BlockingQueuedConnection);
    worker.thread.quit();
    worker.thread.wait();
}

void ReadPool::readAhead(Request request)
{
    if (m_ahead)
        return;
    m_ahead = startWorker(u"shop-read-ahead"_s);
    Worker* worker = m_ahead.get();
    auto work = [this, worker, request = std::move(request)] {
        try {
            worker->reader = m_factory();
            worker->reader(request);
        } catch (const std::exception&) {
            // Nothing is lost: the first client to ask builds the answer.
        }
        worker->reader = nullptr;
        QMetaObject::invokeMethod(
            this,
            [this] {
                stop(*m_ahead);
                m_ahead.reset();
            },
            Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&worker->context, std::move(work), Qt::QueuedConnection);
}

bool ReadPool::idle() const
{
    return m_waiting.empty() && m_parked.empty() && !m_ahead &&
           std::none_of(m_workers.begin(), m_workers.end(),
                        [](const auto& worker) { return worker->busy; });
}

bool ReadPool::running() const
{
    return m_ahead || std::any_of(m_workers.begin(), m_workers.end(),
                                  [](const auto& worker) { return worker->busy; });
}

void ReadPool::submit(Request request, std::shared_ptr<std::atomic_bool> cancelled,
                      std::function<void(Response)> done)
{
    const qint64 arrival = ++m_arrivals;
    m_waiting.emplace(
        arrival,
        Job{arrival, std::move(request), std::move(cancelled), std::move(done), nullptr, {}});
    dispatch();
}

void ReadPool::dispatch()
{
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->second.cancelled->load()) {
            it->second.leaveLine();
            it = m_waiting.erase(it);
            continue;
        }
        const auto free = int(std::count_if(m_workers.begin(), m_workers.end(),
                                            [](const auto& worker) { return !worker->busy; }));
        if (free == 0)
            return;
        if (m_mayStart && !m_mayStart(it->second.request, free)) {
            ++it;
            continue;
        }
        const auto idle = std::find_if(m_workers.begin(), m_workers.end(),
                                       [](const auto& worker) { return !worker->busy; });
        Job job = std::move(it->second);
        it = m_waiting.erase(it);
        run(idle->get(), std::move(job));
    }
}

void ReadPool::run(Worker* worker, Job job)
{
    worker->busy = true;
    auto work = [this, worker, job = std::move(job)]() mutable {
        std::optional<Response> response;
        if (!job.cancelled->load()) {
            KeptAnswers::setTicket(job.arrival);
            auto noTicket = qScopeGuard([] { KeptAnswers::setTicket(0); });
            try {
                if (!worker->reader)
                    worker->reader = m_factory();
                response = worker->reader(job.request);
            } catch (const ListBeingBuilt& busy) {
                // In line for this list now; out of the line for any other.
                if (job.line != busy.answers || job.lineName != busy.name)
                    job.leaveLine();
                job.line = busy.answers;
                job.lineName = busy.name;
                // Should the pool go before it parks the read, the read leaves the line rather
                // than hold its turn for ever.
                struct ToPark {
                    std::shared_ptr<Job> job;
                    bool parked = false;
                    ~ToPark()
                    {
                        if (!parked)
                            job->leaveLine();
                    }
                };
                auto toPark = std::make_shared<ToPark>();
                toPark->job = std::make_shared<Job>(std::move(job));
                QMetaObject::invokeMethod(
                    this,
                    [this, worker, toPark] {
                        worker->busy = false;
                        toPark->parked = true;
                        park(toPark->job);
                        dispatch();
                    },
                    Qt::QueuedConnection);
                return;
            } catch (const std::exception& e) {
                worker->reader = nullptr; // try a fresh one next time
                response = Response::json(
                    QJsonDocument(QJsonObject{{u"error"_s, QString::fromUtf8(e.what())}})
                        .toJson(QJsonDocument::Compact),
                    503);
            }
        }
        // A turn it was given and did not use goes to the next in line.
        job.leaveLine();
        // Back on the pool's thread, which outlives every worker.
        QMetaObject::invokeMethod(
            this,
            [this, worker, response = std::move(response), done = std::move(job.done)]() mutable {
                worker->busy = false;
                if (response)
                    done(std::move(*response));
                dispatch();
            },
            Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&worker->context, std::move(work), Qt::QueuedConnection);
}

void ReadPool::park(std::shared_ptr<Job> job)
{
    // Back in its place among the waiting reads when its turn comes: it came before the reads
    // behind it.
    m_parked.insert(job);
    QPointer<ReadPool> pool(this);
    const qint64 ticket = job->arrival;
    job->line->whenTurn(job->lineName, ticket, [pool, job] {
        if (!pool)
            return;
        QMetaObject::invokeMethod(
            pool.data(),
            [pool, job] {
                if (!pool || !pool->m_parked.erase(job))
                    return;
                pool->m_waiting.emplace(job->arrival, std::move(*job));
                pool->dispatch();
            },
            Qt::QueuedConnection);
    });
}

HttpFrontend::ReaderFactory serviceReaders(const QString& location, const Service::Options& options)
{
    if (location.isEmpty() || location == u":memory:"_s)
        return {};
    return [location, options]() -> HttpFrontend::Reader {
        std::shared_ptr<Database> db = Database::openReader(location);
        auto service = std::make_shared<Service>(*db, options);
        return [db, service](const Request& request) { return service->handle(request); };
    };
}

HttpFrontend::ReaderFactory bulkWriter(const QString& location, const Service::Options& options)
{
    if (!location.startsWith(u"mysql://"_s))
        return {};
    return [location, options]() -> HttpFrontend::Reader {
        std::shared_ptr<Database> db = Database::open(location);
        auto service = std::make_shared<Service>(*db, options);
        return [db, service](const Request& request) { return service->handle(request); };
    };
}

} // namespace shop::server
