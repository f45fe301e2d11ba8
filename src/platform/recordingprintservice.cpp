/*
 * A print service for tests that installs itself as the running instance for its lifetime and
 * records every print request and share. print() builds the document at once for the job's format,
 * askAgain() builds the last request again, and finish() ends it, with done called at most once
 * per request.
 */
#include "platform/recordingprintservice.h"

namespace shop {

RecordingPrintService::RecordingPrintService()
{
    PrintService::setInstance(this);
}

RecordingPrintService::~RecordingPrintService()
{
    PrintService::setInstance(nullptr);
}

void RecordingPrintService::print(const Job& job, QObject* context, Done done)
{
    Request request;
    request.jobName = job.name;
    request.format = job.format;
    request.layout = job.layout;
    request.context = context;
    request.done = std::move(done);
    m_requests.append(request);
    // The build writes into the stored copy in the list, the one askAgain, finish and lastDocument
    // read later.
    build(m_requests.last(), job.format);
    // A failed first build ends the request at once as Failed with the build's message, so a later
    // finish on it does nothing.
    if (!m_requests.last().errors.isEmpty())
        finish(Outcome::Failed); // as the system service: no dialog for a broken document
}

void RecordingPrintService::share(const QByteArray& pdf, const QString& fileName, QObject* context,
                                  Done done)
{
    m_shared.append({pdf, fileName});
    // A share succeeds at once, and done runs before share() returns.
    if (context && done)
        done({Outcome::Printed, {}});
}

QByteArray RecordingPrintService::lastDocument() const
{
    if (m_requests.isEmpty() || m_requests.last().documents.isEmpty())
        return {};
    return m_requests.last().documents.last();
}

void RecordingPrintService::askAgain(const QPageLayout& proposed)
{
    if (!m_requests.isEmpty())
        build(m_requests.last(), proposed);
}

void RecordingPrintService::finish(Outcome outcome)
{
    // Does nothing when there is no request or the last one has already ended, so a second finish
    // never calls done again.
    if (m_requests.isEmpty() || m_requests.last().ended)
        return;
    Request& request = m_requests.last();
    request.ended = true;
    Ended ended{outcome, {}};
    if (outcome == Outcome::Failed && !request.errors.isEmpty())
        ended.error = request.errors.last();
    // context is a QPointer, so done is skipped once the context object is destroyed, yet the
    // request still counts as ended.
    if (request.context && request.done)
        request.done(ended);
}

void RecordingPrintService::build(Request& request, const QPageLayout& proposed)
{
    const Result<pdf::Document> document = request.layout(proposed);
    if (!document) {
        request.errors.append(document.error());
        return;
    }
    const Result<QByteArray> bytes = pdf::toPdf(*document);
    if (!bytes) {
        request.errors.append(bytes.error());
        return;
    }
    request.documents.append(*bytes);
}

} // namespace shop
