#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace shop::server {

// The one error type a handler throws. The dispatcher turns it into a status and a small JSON
// body; 5xx errors are logged there too, so handlers never log or answer errors themselves.
class HttpError : public std::runtime_error
{
public:
    // `code` is an error number of the peer whose API is imitated (the SMS provider's), or 0.
    HttpError(int status, const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), m_status(status), m_code(code),
          m_message(message)
    {
    }

    int status() const { return m_status; }
    int code() const { return m_code; }
    const QString& message() const { return m_message; }

    static HttpError badRequest(const QString& m) { return {400, m}; }
    static HttpError notFound(const QString& m) { return {404, m}; }
    static HttpError database(const QString& m) { return {500, m}; }

private:
    int m_status;
    int m_code;
    QString m_message;
};

} // namespace shop::server
