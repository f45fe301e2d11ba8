#include "log_folder.h"

#include "database.h"

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace shop::server {

LogFolder::LogFolder(FoldFactory factory, int quietMs, int atLeastEveryMs)
    : m_factory(std::move(factory)), m_everyMs(atLeastEveryMs)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMs);
    connect(&m_quiet, &QTimer::timeout, this, &LogFolder::foldNow);
    m_thread.setObjectName(u"shop-log-folder"_s);
    m_context.moveToThread(&m_thread);
    m_thread.start();
}

LogFolder::~LogFolder()
{
    // The fold's connection goes on the thread that made it.
    QMetaObject::invokeMethod(
        &m_context, [this] { m_fold = nullptr; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void LogFolder::requestHandled()
{
    m_quiet.start();
    if (!m_sinceFold.isValid())
        m_sinceFold.start();
    else if (m_sinceFold.hasExpired(m_everyMs))
        foldNow();
}

void LogFolder::foldNow()
{
    if (m_folding) {
        m_again = true;
        return;
    }
    m_folding = true;
    ++m_started;
    m_sinceFold.start();
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            bool whole = false;
            try {
                if (!m_fold)
                    m_fold = m_factory();
                whole = m_fold();
            } catch (const std::exception&) {
                m_fold = nullptr; // a fresh connection next time
            }
            QMetaObject::invokeMethod(
                this, [this, whole] { folded(whole); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void LogFolder::folded(bool whole)
{
    m_folding = false;
    // A reader held part of the log, or requests came meanwhile: again after the next pause.
    if (!whole || m_again) {
        m_again = false;
        if (!m_quiet.isActive())
            m_quiet.start();
    }
    if (m_onFolded)
        m_onFolded(whole);
}

LogFolder::FoldFactory LogFolder::sqlite(const QString& location)
{
    return [location]() -> Fold {
        // Folding copies committed pages into the file and changes no row: a read connection
        // does it.
        std::shared_ptr<Database> db = Database::openReader(location);
        return [db] { return db->checkpoint(); };
    };
}

} // namespace shop::server
