#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace shop::server {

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
