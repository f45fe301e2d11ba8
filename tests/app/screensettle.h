#pragma once

#include "records/localserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

// Waiting for a screen opened on the stand-in server to have all its loads answered.
namespace shop::testing {

inline bool networkIdle()
{
    const auto replies = LocalServer::network().findChildren<QNetworkReply*>();
    for (const QNetworkReply* reply : replies) {
        if (reply->isRunning())
            return false;
    }
    return QThreadPool::globalInstance()->activeThreadCount() == 0;
}

// Loads chain one after another: the screen is settled when no request has been on its way
// for a few turns of the event loop in a row.
inline bool settle()
{
    QElapsedTimer timer;
    timer.start();
    int quiet = 0;
    while (quiet < 5 && timer.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        quiet = networkIdle() ? quiet + 1 : 0;
    }
    return quiet >= 5;
}

} // namespace shop::testing
