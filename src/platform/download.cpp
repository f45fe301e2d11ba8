/*
 * Downloads one HTTPS address with a GET through LocalServer::network(). Each piece that readyRead
 * delivers is written to the file and fed into the SHA-256 hash. onFinished reads the last piece,
 * then checks the error, status, Content-Length and flush before it sets the digest and emits
 * finished(true). Every failure goes through failWith, which detaches and aborts the reply,
 * removes the partial file and emits finished(false). A null m_reply means the download is idle.
 */
#include "platform/download.h"

#include "records/localserver.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

Q_LOGGING_CATEGORY(lcDownload, "shop.download")

namespace shop {

using namespace Qt::StringLiterals;

Download::Download(const QUrl& url, const QString& path, QObject* parent)
    : QObject(parent), m_url(url), m_path(path)
{
}

Download::~Download()
{
    // The destructor emits nothing. m_file exists only while a reply is running.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        if (m_file)
            m_file->remove();
    }
}

void Download::start()
{
    // Calling start while running does nothing. Otherwise it resets the count, hash and digest so
    // the object can be started again.
    if (m_reply)
        return;
    m_received = 0;
    m_hash.reset();
    m_digest.clear();
    if (m_url.scheme() != u"https"_s) {
        // Answer from the loop, as every other outcome does.
        QTimer::singleShot(0, this, [this] {
            failWith(u"not an https address: %1"_s.arg(m_url.toDisplayString()));
        });
        return;
    }
    m_file = std::make_unique<QFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString error = u"cannot write %1: %2"_s.arg(m_path, m_file->errorString());
        // Reset before failing, so that failWith does not remove a file at this path that could
        // not be opened.
        m_file.reset();
        QTimer::singleShot(0, this, [this, error] { failWith(error); });
        return;
    }
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    m_reply = LocalServer::network().get(request);
    connect(m_reply, &QNetworkReply::redirected, this, [this](const QUrl& to) {
        // A redirect may not leave HTTPS, whatever the policy would allow.
        if (to.scheme() != u"https"_s)
            failWith(u"redirect away from https: %1"_s.arg(to.toDisplayString()));
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &Download::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Download::onFinished);
}

void Download::abort()
{
    if (m_reply)
        failWith(u"download stopped"_s);
}

void Download::onReadyRead()
{
    if (!m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 0 means none is known yet. A 2xx or 3xx status reads on, while any other status
    // fails; for example, a 404 fails on its first piece.
    if (status != 0 && (status < 200 || status > 299)) {
        // A redirect's own body never reaches here; any other status fails at once.
        if (status < 300 || status > 399) {
            failWith(u"status %1"_s.arg(status));
            return;
        }
    }
    const QByteArray piece = m_reply->readAll();
    if (piece.isEmpty())
        return;
    if (m_file->write(piece) != piece.size()) {
        failWith(u"cannot write %1: %2"_s.arg(m_path, m_file->errorString()));
        return;
    }
    m_hash.addData(piece);
    m_received += piece.size();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // The total is -1 when no Content-Length was sent.
    emit progress(m_received, length.isValid() ? length.toLongLong() : -1);
}

void Download::onFinished()
{
    if (!m_reply)
        return;
    // Reads any bytes still buffered so that the count and the hash include the end of the body.
    onReadyRead();
    if (!m_reply)
        return; // failed while reading the last piece
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_reply->error() != QNetworkReply::NoError) {
        failWith(m_reply->errorString());
        return;
    }
    if (status < 200 || status > 299) {
        failWith(u"status %1"_s.arg(status));
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // For example, with a Content-Length of 1000 and 600 bytes received, the error is "transfer
    // broken after 600 of 1000 bytes".
    if (length.isValid() && length.toLongLong() != m_received) {
        failWith(
            u"transfer broken after %1 of %2 bytes"_s.arg(m_received).arg(length.toLongLong()));
        return;
    }
    if (!m_file->flush()) {
        failWith(u"cannot write %1: %2"_s.arg(m_path, m_file->errorString()));
        return;
    }
    m_file->close();
    m_file.reset();
    m_reply->deleteLater();
    m_reply = nullptr;
    // The digest is set only on success; start clears it.
    m_digest = m_hash.result();
    emit finished(true, {});
}

void Download::failWith(const QString& error)
{
    if (m_reply) {
        // The reply is cleared and disconnected before abort, so no signal from the abort reaches
        // onReadyRead or onFinished, and running() is already false when finished is emitted.
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_file) {
        m_file->close();
        m_file->remove();
        m_file.reset();
    }
    qCWarning(lcDownload).noquote() << m_url.toDisplayString() << error;
    emit finished(false, error);
}

} // namespace shop
