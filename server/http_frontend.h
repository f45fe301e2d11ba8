#pragma once

#include <QHostAddress>
#include <QObject>

#include <memory>

class QHttpServer;

namespace shop::server {

class Service;

// Puts a Service on a socket. Qt's HTTP server calls back on this thread, so requests are
// served one after the other with the one database connection.
class HttpFrontend : public QObject
{
    Q_OBJECT
public:
    explicit HttpFrontend(Service& service, QObject* parent = nullptr);
    ~HttpFrontend() override;

    // Returns the bound port (useful with port 0), or 0 when the address cannot be bound.
    quint16 listen(const QHostAddress& address, quint16 port);

private:
    Service& m_service;
    std::unique_ptr<QHttpServer> m_http;
};

} // namespace shop::server
