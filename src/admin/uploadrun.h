#pragma once

#include "admin/uploads.h"
#include "widgets/language.h"

#include <QObject>
#include <QPointer>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace shop::uploads {

// One upload to the cloud seen through to its end whatever page is shown: it belongs to the
// program's window, not to the settings page that started it. A small window over the program
// says how many lines have settled, and the end dialog counts every line.
class UploadRun : public QObject
{
    Q_OBJECT
public:
    // Starts uploading `rows` to `collection`, owned by `window`; none when an upload to that
    // collection is still running (a second press while it runs does nothing).
    static UploadRun* start(QWidget* window, const QString& collection, QList<ServerRow> rows,
                            Uploader::Mapping mapping, const Language& language);
    // The upload to that collection still running, if any.
    static UploadRun* running(const QString& collection);

    QDialog* progressDialog() const { return m_progress; }
    QProgressBar* progressBar() const { return m_bar; }
    // Shown once every line has settled; nullptr before.
    QDialog* endDialog() const { return m_end; }

signals:
    void finished(const shop::uploads::Counts& counts);

private:
    UploadRun(QWidget* window, const QString& collection, QList<ServerRow> rows,
              Uploader::Mapping mapping, const Language& language);
    void showProgress(qsizetype settled, qsizetype total);
    void end(const Counts& counts);

    QWidget* m_window;
    QString m_collection;
    Language m_language;
    Uploader* m_uploader;
    QPointer<QDialog> m_progress;
    QLabel* m_progressText = nullptr;
    QProgressBar* m_bar = nullptr;
    QPointer<QDialog> m_end;
};

} // namespace shop::uploads
