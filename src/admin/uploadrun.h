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
// says how many lines have settled (Escape or "Masquer" puts it away), and the end dialog counts
// every line. The end dialog opens where the seller is looking at the upload: over its progress
// window while that is up, or over the settings page while it is shown; otherwise the counts are
// kept and shown the next time a settings page opens, never over another screen.
class UploadRun : public QObject
{
    Q_OBJECT
public:
    // Starts uploading `rows` to `collection` from the settings page `page`, owned by its
    // window; none when an upload to that collection is still running (a second press while it
    // runs does nothing).
    static UploadRun* start(QWidget* page, const QString& collection, QList<ServerRow> rows,
                            Uploader::Mapping mapping, const Language& language);
    // The upload to that collection still running, if any.
    static UploadRun* running(const QString& collection);
    // Opens the end dialogs of uploads that ended while no one watched, over `page`'s window.
    static void showKeptEnds(QWidget* page);

    QDialog* progressDialog() const { return m_progress; }
    QProgressBar* progressBar() const { return m_bar; }
    // Shown once every line has settled; nullptr before.
    QDialog* endDialog() const { return m_end; }

signals:
    void finished(const shop::uploads::Counts& counts);

private:
    UploadRun(QWidget* page, const QString& collection, QList<ServerRow> rows,
              Uploader::Mapping mapping, const Language& language);
    void showProgress(qsizetype settled, qsizetype total);
    void end(const Counts& counts);

    static QDialog* openEnd(QWidget* window, const Counts& counts, const Language& language);

    QWidget* m_window;
    QPointer<QWidget> m_page;
    QString m_collection;
    Language m_language;
    Uploader* m_uploader;
    QPointer<QDialog> m_progress;
    QLabel* m_progressText = nullptr;
    QProgressBar* m_bar = nullptr;
    QPointer<QDialog> m_end;
};

} // namespace shop::uploads
