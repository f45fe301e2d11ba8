#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <functional>

namespace shop::server {

// Folds the SQLite write-ahead log (shop.sqlite-wal) back into the database file on a thread
// and a connection of its own. Folding copies every page the log holds: after a burst of sales
// that is hundreds of megabytes, and no request may wait for it. It runs once requests have
// stopped for a moment, and also now and then while they go on, so the log never grows
// without end.
class LogFolder : public QObject
{
public:
    // Folds once; true when the whole log was folded in (a reader may still need part of it).
    using Fold = std::function<bool()>;
    // Makes the fold on the folding thread, where it is used and destroyed.
    using FoldFactory = std::function<Fold()>;

    LogFolder(FoldFactory factory, int quietMs, int atLeastEveryMs);
    // Waits for a fold under way to end.
    ~LogFolder() override;

    // A request was handled: call on this object's thread.
    void requestHandled();
    bool folding() const { return m_folding; }
    // Folds now (or as soon as the fold under way ends).
    void foldNow();
    // Told on this object's thread after each fold whether the whole log was folded in.
    void setOnFolded(std::function<void(bool whole)> onFolded) { m_onFolded = std::move(onFolded); }
    // Folds already under way or done, for tests.
    int foldsStarted() const { return m_started; }

    // Folds the SQLite database at `location` through a connection of its own.
    static FoldFactory sqlite(const QString& location);

private:
    void folded(bool whole);

    FoldFactory m_factory;
    Fold m_fold; // on m_thread only
    std::function<void(bool)> m_onFolded;
    int m_everyMs;
    QTimer m_quiet;
    QElapsedTimer m_sinceFold;
    bool m_folding = false;
    bool m_again = false;
    int m_started = 0;
    QThread m_thread;
    QObject m_context; // lives on m_thread: folds run in its event loop
};

} // namespace shop::server
