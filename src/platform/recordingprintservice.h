#pragma once

#include "platform/printservice.h"

#include <QList>
#include <QPointer>

namespace shop {

// A print service for tests: it records what each request gave and lets the test end the
// job. print() lays the document out once, as the system dialog does before it opens;
// askAgain() stands for the user changing the format in the dialog.
class RecordingPrintService final : public PrintService
{
public:
    struct Request {
        QString jobName;
        QPageLayout format;          // the format the request suggested
        QList<QByteArray> documents; // the PDF bytes of each build, in order
        QStringList errors;          // the build failures, in order
        Layout layout;
        QPointer<QObject> context;
        Done done;
        bool ended = false;
    };
    struct Shared {
        QByteArray pdf;
        QString fileName;
    };

    // Installs itself as the running service until destroyed.
    RecordingPrintService();
    ~RecordingPrintService() override;

    void print(const Job& job, QObject* context, Done done) override;
    void share(const QByteArray& pdf, const QString& fileName, QObject* context,
               Done done) override;

    QList<Request>& requests() { return m_requests; }
    const QList<Shared>& shared() const { return m_shared; }
    // The last document bytes of the last request (empty when none was built).
    QByteArray lastDocument() const;

    // Builds the last request's document again for another proposed format.
    void askAgain(const QPageLayout& proposed);
    // Ends the last request; its done callback runs at once.
    void finish(Outcome outcome);

private:
    void build(Request& request, const QPageLayout& proposed);

    QList<Request> m_requests;
    QList<Shared> m_shared;
};

} // namespace shop
