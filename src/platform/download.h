#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QFile;
#include <QNetworkReply>

namespace shop {

// Fetches one HTTPS address into a file as the body arrives, hashing it (SHA-256) on the way.
// Certificate and host checks stay on; at most 5 redirects, none of them leaving HTTPS. A
// status outside 200-299, a broken transfer, a file that cannot be written, an abort or the
// object's end remove the partial file; only a complete body is left behind.
class Download : public QObject
{
    Q_OBJECT
public:
    Download(const QUrl& url, const QString& path, QObject* parent = nullptr);
    ~Download() override;

    static constexpr int kMaxRedirects = 5;

    void start();
    void abort();
    bool running() const { return m_reply != nullptr; }
    const QString& path() const { return m_path; }
    // The SHA-256 of every byte written, once finished(true).
    QByteArray digest() const { return m_digest; }

signals:
    // total is -1 while the server announces no length.
    void progress(qint64 received, qint64 total);
    // ok false: error says why, and the file is gone.
    void finished(bool ok, const QString& error);

private:
    void onReadyRead();
    void onFinished();
    void failWith(const QString& error);

    QUrl m_url;
    QString m_path;
    std::unique_ptr<QFile> m_file;
    QPointer<QNetworkReply> m_reply;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QByteArray m_digest;
    qint64 m_received = 0;
};

} // namespace shop
