#pragma once

#include "platform/pdfdocument.h"
#include "records/result.h"

#include <QByteArray>
#include <QObject>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <utility>

namespace shop {

// Gives documents to the system print dialog and saves them for sharing. Every request ends
// exactly once, on the UI thread, through its `done` callback; a request whose context object
// is destroyed first ends silently.
class PrintService
{
public:
    // Lays the document out for the format the dialog proposes. It may be called more than
    // once for one request (the dialog asks again when the user changes the format); it
    // reads its values at each call.
    using Layout = std::function<Result<pdf::Document>(const QPageLayout& proposed)>;

    struct Job {
        QString name = QStringLiteral("Document");
        QPageLayout format = a4WithMargins();
        Layout layout;
    };

    enum class Outcome {
        Printed,   // the document went to the printer (or the file was written)
        Abandoned, // the user closed the dialog without printing or saving
        Failed,    // the document could not be built, or the device refused it
    };
    struct Ended {
        Ended() = default;
        Ended(Outcome ended, QString why = {}, QString notWritten = {})
            : outcome(ended), error(std::move(why)), file(std::move(notWritten))
        {
        }
        Outcome outcome = Outcome::Abandoned;
        QString error; // Failed only
        QString file;  // Failed while writing a file the user named: that file
    };
    using Done = std::function<void(const Ended&)>;

    virtual ~PrintService() = default;

    // Opens the print dialog for the job.
    virtual void print(const Job& job, QObject* context, Done done) = 0;
    // Offers to save the PDF bytes under the suggested file name.
    virtual void share(const QByteArray& pdf, const QString& fileName, QObject* context,
                       Done done) = 0;

    // The service of the running program; tests install their own.
    static PrintService& instance();
    // Installs a service (not owned; nullptr returns to the system's).
    static void setInstance(PrintService* service);

    // A4, 595.28 x 841.89 points, with margins of 56.69 points (2 cm): the format a print
    // request suggests when it names none.
    static QPageLayout a4WithMargins();
};

// The direct print: the system print dialog without a preview, the job named "Document" and
// A4 asked. `done` runs when the dialog has closed and the job has ended.
void printDirect(PrintService::Layout layout, QObject* context, PrintService::Done done);

} // namespace shop
