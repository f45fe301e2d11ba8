#include "platform/printservice.h"
#include "settings/wholefile.h"
#include "widgets/dialogplacement.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

#include <memory>

namespace shop {
namespace {

// Calls `done` on the context's thread, later, and only while the context lives.
void finish(QObject* context, const PrintService::Done& done, PrintService::Ended ended)
{
    if (ended.outcome == PrintService::Outcome::Failed)
        qWarning().noquote() << "print:" << ended.error;
    if (!context || !done)
        return;
    QMetaObject::invokeMethod(
        context, [done, ended] { done(ended); }, Qt::QueuedConnection);
}

// The dialog's "print to file": the PDF goes to the file the user named.
bool printsToFile(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

// Writes the bytes to the file the user named; the reason it could not, or empty. A file is
// written whole or not at all: a full disk leaves the one that was there as it was, never a
// short PDF under its name. A device named by the user (not a plain file) is written in place,
// as Qt's own output would write it, and every write is checked there too.
QString writeFile(const QByteArray& bytes, const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || info.isFile())
        return writeWholeFile(fileName, bytes);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fileName + QStringLiteral(": ") + file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fileName + QStringLiteral(": ") + file.errorString();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fileName + QStringLiteral(": ") + file.errorString();
    return {};
}

// Ends a request that wrote `fileName`: printed, or failed naming the file.
PrintService::Ended written(const QString& error, const QString& fileName)
{
    if (error.isEmpty())
        return {PrintService::Outcome::Printed, {}};
    return {PrintService::Outcome::Failed, error, fileName};
}

// The system's print dialog and save dialog.
class SystemPrintService final : public PrintService
{
public:
    void print(const Job& job, QObject* context, Done done) override
    {
        // Build once before the dialog, so a document that cannot be built never opens it.
        const Result<pdf::Document> first = job.layout(job.format);
        if (!first)
            return finish(context, done, {Outcome::Failed, first.error()});

        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(job.name);
        printer->setPageLayout(job.format);
        printer->setFullPage(true);

        auto* dialog = new QPrintDialog(printer.get(), qobject_cast<QWidget*>(context));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QObject> guard(context);
        QObject::connect(
            dialog, &QDialog::finished, dialog, [printer, job, guard, done](int result) {
                if (result != QDialog::Accepted)
                    return finish(guard, done, {Outcome::Abandoned, {}});
                // The format may have changed in the dialog: ask again.
                const Result<pdf::Document> document = job.layout(printer->pageLayout());
                if (!document)
                    return finish(guard, done, {Outcome::Failed, document.error()});
                if (printsToFile(*printer)) {
                    // Qt's own PDF output does not report a write that fails (a full disk,
                    // a device that takes nothing), so the bytes are made first.
                    const Result<QByteArray> bytes = pdf::toPdf(*document);
                    if (!bytes)
                        return finish(guard, done, {Outcome::Failed, bytes.error()});
                    const QString file = printer->outputFileName();
                    return finish(guard, done, written(writeFile(*bytes, file), file));
                }
                const auto pages = pdf::layout(*document);
                if (!pages)
                    return finish(guard, done, {Outcome::Failed, pages.error()});
                if (!pdf::paint(*pages, *printer))
                    return finish(guard, done,
                                  {Outcome::Failed, QStringLiteral("the printer refused the job")});
                finish(guard, done, {Outcome::Printed, {}});
            });
        openDialog(dialog);
    }

    void share(const QByteArray& pdf, const QString& fileName, QObject* context, Done done) override
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        auto* dialog = new QFileDialog(qobject_cast<QWidget*>(context), QString(), folder,
                                       QStringLiteral("PDF (*.pdf)"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setDefaultSuffix(QStringLiteral("pdf"));
        dialog->selectFile(fileName);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QObject> guard(context);
        QObject::connect(dialog, &QFileDialog::finished, dialog,
                         [dialog, pdf, guard, done](int result) {
                             const QStringList files = dialog->selectedFiles();
                             if (result != QDialog::Accepted || files.isEmpty())
                                 return finish(guard, done, {Outcome::Abandoned, {}});
                             const QString file = files.first();
                             finish(guard, done, written(writeFile(pdf, file), file));
                         });
        openDialog(dialog);
    }
};

PrintService* installed = nullptr;

} // namespace

PrintService& PrintService::instance()
{
    static SystemPrintService system;
    return installed ? *installed : system;
}

void PrintService::setInstance(PrintService* service)
{
    installed = service;
}

QPageLayout PrintService::a4WithMargins()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(56.69, 56.69, 56.69, 56.69), QPageLayout::Point);
}

void printDirect(PrintService::Layout layout, QObject* context, PrintService::Done done)
{
    PrintService::Job job;
    job.layout = std::move(layout);
    PrintService::instance().print(job, context, std::move(done));
}

} // namespace shop
