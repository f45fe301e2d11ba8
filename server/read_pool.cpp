#include "read_pool.h"

#include "database.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <exception>
#include <optional>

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
    return m_waiting.empty() && m_parked == 0 && !m_ahead &&
           std::none_of(m_workers.begin(), m_workers.end(),
                        [](const auto& worker) { return worker->busy; });
}

void ReadPool::submit(Request request, std::shared_ptr<std::atomic_bool> cancelled,
                      std::function<void(Response)> done)
{
    m_waiting.push_back({std::move(request), std::move(cancelled), std::move(done)});
    dispatch();
}

void ReadPool::dispatch()
{
    while (!m_waiting.empty()) {
        const auto idle = std::find_if(m_workers.begin(), m_workers.end(),
                                       [](const auto& worker) { return !worker->busy; });
        if (idle == m_workers.end())
            return;
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (!job.cancelled->load())
            run(idle->get(), std::move(job));
    }
}

void ReadPool::run(Worker* worker, Job job)
{
    worker->busy = true;
    auto work = [this, worker, job = std::move(job)]() mutable {
        std::optional<Response> response;
        if (!job.cancelled->load()) {
            try {
                if (!worker->reader)
                    worker->reader = m_factory();
                response = worker->reader(job.request);
            } catch (const ListBeingBuilt& busy) {
                QMetaObject::invokeMethod(
                    this,
                    [this, worker, busy, job = std::move(job)]() mutable {
                        worker->busy = false;
                        park(busy, std::move(job));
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

void ReadPool::park(const ListBeingBuilt& busy, Job job)
{
    // Back at the head of the line once the list is back: it came before the reads behind it.
    QPointer<ReadPool> pool(this);
    auto shared = std::make_shared<Job>(std::move(job));
    ++m_parked;
    busy.answers->whenBack(busy.name, [pool, shared] {
        if (!pool)
            return;
        QMetaObject::invokeMethod(
            pool.data(),
            [pool, shared] {
                if (!pool)
                    return;
                --pool->m_parked;
                pool->m_waiting.push_front(std::move(*shared));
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

} // namespace shop::server
