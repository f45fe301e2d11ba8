#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace shop::server {

// The largest request body and the largest single posted value the server takes. Far above any
// real text of the shop (a value is a name, a price, a password hash), below what every
// database column holds (MariaDB TEXT: 65,535 bytes) and far below MariaDB's packet limit.
inline constexpr qsizetype kMaxBodyBytes = 1024 * 1024;
inline constexpr qsizetype kMaxValueBytes = 65535;

// A request as the handlers see it: independent of the socket layer so that the whole
// endpoint table can be driven directly in tests and in the benchmark.
struct Request {
    QByteArray method; // "GET", "POST", "DELETE" ...
    QString path;      // decoded path, without the query string
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;

    static Response json(QByteArray body, int status = 200)
    {
        Response r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
};

} // namespace shop::server
