#include "http_frontend.h"

#include "http_types.h"
#include "service.h"

#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>

namespace shop::server {
namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

} // namespace

HttpFrontend::HttpFrontend(Service& service, QObject* parent)
    : QObject(parent), m_service(service), m_http(std::make_unique<QHttpServer>())
{
    // No routes: every request reaches this one handler, which hands it to the service.
    m_http->setMissingHandler([this](const QHttpServerRequest& in, QHttpServerResponder&& out) {
        Request request;
        request.method = methodName(in.method());
        request.path = in.url().path(QUrl::FullyDecoded);
        request.headers = in.headers();
        request.body = in.body();
        Response response = m_service.handle(request);
        if (response.headers.isEmpty()) {
            // Stream the answer from its one buffer rather than copying all of it into the
            // socket's buffer: a whole-table read can be hundreds of megabytes.
            auto* body = new QBuffer;
            body->setData(std::move(response.body));
            out.write(body, {{"Content-Type", response.contentType}},
                      QHttpServerResponder::StatusCode(response.status));
            return;
        }
        QHttpServerResponse reply(std::move(response.contentType), std::move(response.body),
                                  QHttpServerResponder::StatusCode(response.status));
        for (const auto& [name, value] : response.headers)
            reply.addHeader(name, value);
        reply.write(std::move(out));
    });
}

HttpFrontend::~HttpFrontend() = default;

quint16 HttpFrontend::listen(const QHostAddress& address, quint16 port)
{
    return m_http->listen(address, port);
}

} // namespace shop::server
