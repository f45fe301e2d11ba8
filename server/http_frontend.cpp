#include "http_frontend.h"

#include "answer_writer.h"
#include "http_types.h"
#include "service.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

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
        writeAnswer(m_service.handle(request), out);
    });
}

HttpFrontend::~HttpFrontend() = default;

quint16 HttpFrontend::listen(const QHostAddress& address, quint16 port)
{
    return m_http->listen(address, port);
}

} // namespace shop::server
