#include "read_pool.h"

#include "database.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace shop::server {

struct ReadPool::Worker {
    QThread thread;
    QObject context;             // lives on `thread`: jobs run in its event loop
    HttpFrontend::Reader reader; // made and used on `thread` only
    int inFlight = 0;            // counted on the pool's thread
};

ReadPool::ReadPool(int threads, HttpFrontend::ReaderFactory factory) : m_factory(std::move(factory))
{
    for (int i = 0; i < threads; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->thread.setObjectName(u"shop-reader-%1"_s.arg(i));
        worker->context.moveToThread(&worker->thread);
        worker->thread.start();
        m_workers.push_back(std::move(worker));
    }
}

ReadPool::~ReadPool()
{
    for (const auto& worker : m_workers) {
        // The reader (and its database connection) goes on the thread that made it.
        QMetaObject::invokeMethod(
            &worker->context, [w = worker.get()] { w->reader = nullptr; },
            Qt::BlockingQueuedConnection);
        worker->thread.quit();
        worker->thread.wait();
    }
}

void ReadPool::submit(Request request, std::shared_ptr<std::atomic_bool> cancelled,
                      std::function<void(Response)> done)
{
    Worker* worker =
        std::min_element(m_workers.begin(), m_workers.end(), [](const auto& a, const auto& b) {
            return a->inFlight < b->inFlight;
        })->get();
    ++worker->inFlight;
    auto job = [this, worker, request = std::move(request), cancelled = std::move(cancelled),
                done = std::move(done)]() mutable {
        std::optional<Response> response;
        if (!cancelled->load()) {
            try {
                if (!worker->reader)
                    worker->reader = m_factory();
                response = worker->reader(request);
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
            [worker, response = std::move(response), done = std::move(done)]() mutable {
                --worker->inFlight;
                if (response)
                    done(std::move(*response));
            },
            Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&worker->context, std::move(job), Qt::QueuedConnection);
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
