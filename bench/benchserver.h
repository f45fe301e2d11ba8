#pragma once

// The server side the server benchmarks share: shop-server's service in this process (read
// workers, kept lists) on 127.0.0.1, a blocking HTTP client for one thread, and their figures.

#include "database.h"
#include "http_frontend.h"
#include "running_server.h"
#include "service.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QSqlQuery>
#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace shop::bench {

// A blocking keep-alive HTTP client on its own thread.
class Client
{
public:
    explicit Client(quint16 port) : m_port(port) { connectTo(); }
    ~Client() { ::close(m_fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    struct Answer {
        int status = 0;        // 0 on a broken link
        bool answered = false; // some of the answer came
        QByteArray etag;
        qint64 bytes = 0;
    };
    // Sends one request and reads its whole answer (the body is counted, not kept). A link the
    // server closed while it stood idle (its idle timeout) is opened again and the request sent
    // once more: nothing of it was read.
    Answer roundTrip(const QByteArray& request)
    {
        Answer a = send(request);
        if (a.status == 0 && !a.answered) {
            ::close(m_fd);
            connectTo();
            a = send(request);
        }
        return a;
    }

private:
    void connectTo()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            qFatal("cannot connect");
    }

    Answer send(const QByteArray& request)
    {
        Answer a;
        if (::send(m_fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) < 0)
            return a;
        QByteArray in;
        qsizetype end = -1;
        char buffer[1 << 16];
        while ((end = in.indexOf("\r\n\r\n")) < 0) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return a;
            a.answered = true;
            in.append(buffer, n);
        }
        const QByteArray head = in.left(end);
        const QByteArray lower = head.toLower();
        const auto header = [&](QByteArrayView name) -> QByteArray {
            const qsizetype at = lower.indexOf(QByteArray("\r\n" + name.toByteArray() + ':'));
            if (at < 0)
                return {};
            const qsizetype from = at + 3 + name.size();
            qsizetype to = head.indexOf('\r', from);
            if (to < 0)
                to = head.size();
            return head.mid(from, to - from).trimmed();
        };
        const qint64 length = header("content-length").toLongLong();
        qint64 have = in.size() - end - 4;
        while (have < length) {
            const ssize_t n =
                ::recv(m_fd, buffer, size_t(std::min<qint64>(sizeof buffer, length - have)), 0);
            if (n <= 0)
                return a;
            have += n;
        }
        a.status = in.mid(9, 3).toInt();
        a.etag = header("etag");
        a.bytes = length;
        return a;
    }

    quint16 m_port = 0;
    int m_fd = -1;
};

// The figure below which a share `p` (0 to 1) of the values lie (0 for none).
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

inline qint64 countRows(const server::Database& db, const QString& table)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table));
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The database at `location` served as shop-server serves it, with `readThreads` read
// workers and kept lists, listening on 127.0.0.1 from construction; the event loop of the
// thread that made it answers.
class ServedShop
{
public:
    ServedShop(const QString& location, server::Database& db, int readThreads)
        : m_service(db, options()), m_front(m_service),
          m_running(location, db, m_front, options(), readThreads)
    {
        m_running.start();
        m_port = m_front.listen(QHostAddress::LocalHost, 0);
        if (m_port == 0)
            qFatal("cannot listen");
    }

    quint16 port() const { return m_port; }

private:
    server::Service::Options options()
    {
        if (!m_options.kept)
            m_options.kept = std::make_shared<server::KeptAnswers>();
        return m_options;
    }

    server::Service::Options m_options;
    server::Service m_service;
    server::HttpFrontend m_front;
    server::RunningServer m_running;
    quint16 m_port = 0;
};

} // namespace shop::bench
