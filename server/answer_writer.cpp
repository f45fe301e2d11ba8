#include "answer_writer.h"

#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

namespace shop::server {
namespace {

constexpr qint64 kSlice = 1 << 20;

// Lives on the socket until the body is handed over; the socket keeps at most about two slices.
class BodyPump : public QObject
{
public:
    BodyPump(QTcpSocket* socket, QByteArray body, qint64 sent)
        : QObject(socket), m_socket(socket), m_body(std::move(body)), m_sent(sent)
    {
        connect(socket, &QTcpSocket::bytesWritten, this, &BodyPump::fill);
        fill();
    }

private:
    void fill()
    {
        while (m_sent < m_body.size() && m_socket->bytesToWrite() < kSlice) {
            const qint64 n = std::min(kSlice, m_body.size() - m_sent);
            if (m_socket->write(m_body.constData() + m_sent, n) != n) {
                m_sent = m_body.size(); // the peer went away
                break;
            }
            m_sent += n;
        }
        if (m_sent >= m_body.size()) {
            m_body.clear(); // release the answer as soon as the socket has it all
            disconnect(m_socket, nullptr, this, nullptr);
            deleteLater();
        }
    }

    QTcpSocket* m_socket;
    QByteArray m_body;
    qint64 m_sent;
};

} // namespace

void writeAnswer(Response response, QHttpServerResponder& out)
{
    out.writeStatusLine(QHttpServerResponder::StatusCode(response.status));
    if (!response.contentType.isEmpty())
        out.writeHeader("Content-Type", response.contentType);
    if (response.status != 304) // a 304 has no body, and no length of its own
        out.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    for (const auto& [name, value] : response.headers)
        out.writeHeader(name, value);
    const qint64 first = std::min(kSlice, qint64(response.body.size()));
    out.writeBody(response.body.constData(), first); // also ends the headers
    if (first < response.body.size())
        new BodyPump(out.socket(), std::move(response.body), first);
}

} // namespace shop::server
