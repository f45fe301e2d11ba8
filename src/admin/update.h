#pragma once

#include "platform/installercheck.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace shop {

class Download;

// The self-update, the content of the update dialog: downloads the installer with a percent
// bar, verifies it against the manifest, and starts it with "-t", "-l", "1000". A failure
// leaves the dialog open with a one-line reason; closing the dialog stops the download and
// removes the partial file.
class update : public QWidget
{
    Q_OBJECT
public:
    explicit update(const installer::Expected& expected, QWidget* parent = nullptr);

    QProgressBar* bar() const { return m_bar; }
    QLabel* reason() const { return m_reason; }

signals:
    void ended(bool started);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void getall();
    void downloadNewVersion();
    void onProgress(qint64 received, qint64 total);
    void onFinished(bool ok, const QString& error);
    bool openExeFile(const QString& path);
    void fail(const QString& reason);

    installer::Expected m_expected;
    bool m_begun = false;
    QPointer<Download> m_download;
    QProgressBar* m_bar = nullptr;
    QLabel* m_reason = nullptr;
};

} // namespace shop
