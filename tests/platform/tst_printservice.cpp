/*
 * Tests the print paths: printDirect, which builds a document for a proposed page layout, and
 * PagePreview, which builds in the background and offers print, share and format tools. A
 * RecordingPrintService made in a test is never passed to the code under test, yet the test reads
 * back from it the requests, shared files and last document that the print paths produce. It also
 * lets the test ask again for a layout or end a job. printToFile and the full-disk test use Qt's
 * own print and file dialogs instead, driving them as a person would. The language comes from
 * PreferenceStore's "langage" entry in a temporary file, and QuestionSeam records what the preview
 * asks the user.
 */
#include "dialogwatch.h"
#include "fulldisk.h"
#include "pdfcheck.h"
#include "platform/pagepreview.h"
#include "platform/questionseam.h"
#include "platform/recordingprintservice.h"
#include "settings/preferencestore.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace shop;

class TestPrintService : public QObject
{
    Q_OBJECT
private slots:
    void directPrintAsksA4AndWaitsForTheJob();
    void documentThatCannotBeBuiltEndsTheJobAsFailed();
    void previewWithFormatChoicePrintsTheChosenFormat();
    void printToFile_data();
    void printToFile();
    void previewToolsInTheProgramsLanguage_data();
    void previewToolsInTheProgramsLanguage();
    void aPdfOnAFullDiskIsWholeOrNotAtAll_data();
    void aPdfOnAFullDiskIsWholeOrNotAtAll();
};

void TestPrintService::directPrintAsksA4AndWaitsForTheJob()
{
    // Made before printDirect so the job is recorded here.
    RecordingPrintService service;
    QObject context;
    QList<QPageLayout> asked;
    // The builder records each layout it is offered and numbers its slip by the count of builds,
    // so a rebuild shows as "slip 2".
    const auto layout = [&](const QPageLayout& proposed) -> Result<pdf::Document> {
        asked.append(proposed);
        pdf::Document document;
        pdf::Page page;
        page.content = pdf::column({pdf::text(QStringLiteral("slip %1").arg(asked.size()))});
        document.pages.push_back(page);
        return document;
    };
    QList<PrintService::Outcome> ended;
    printDirect(layout, &context,
                [&](const PrintService::Ended& end) { ended.append(end.outcome); });

    QCOMPARE(service.requests().size(), 1);
    const auto& request = service.requests().first();
    QCOMPARE(request.jobName, QStringLiteral("Document"));
    QCOMPARE(request.format.pageSize().id(), QPageSize::A4);
    // 56.69 points is 20 millimetres, the margin expected with A4.
    QCOMPARE(request.format.margins(QPageLayout::Point).left(), 56.69);
    // The job stays open until the service is finished, so no outcome is reported yet.
    QVERIFY(ended.isEmpty()); // still in the dialog

    // The dialog asks again for another format: the document is built anew.
    service.askAgain(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, {}));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].orientation(), QPageLayout::Landscape);
    QVERIFY(testing::pdfText(service.lastDocument()).contains(QStringLiteral("slip 2")));

    // The end is reported once, through the callback, with the outcome given to finish.
    service.finish(PrintService::Outcome::Abandoned);
    QCOMPARE(ended, QList<PrintService::Outcome>{PrintService::Outcome::Abandoned});
}

void TestPrintService::documentThatCannotBeBuiltEndsTheJobAsFailed()
{
    RecordingPrintService service;
    QObject context;
    PrintService::Ended ended;
    int calls = 0;
    // A builder that fails ends the job at once. The callback runs exactly once, with Failed and
    // the builder's own error text.
    printDirect(
        [](const QPageLayout&) -> Result<pdf::Document> {
            return Failure{QStringLiteral("Invalid double")};
        },
        &context,
        [&](const PrintService::Ended& end) {
            ended = end;
            ++calls;
        });
    QCOMPARE(calls, 1);
    QCOMPARE(ended.outcome, PrintService::Outcome::Failed);
    QCOMPARE(ended.error, QStringLiteral("Invalid double"));
}

void TestPrintService::previewWithFormatChoicePrintsTheChosenFormat()
{
    RecordingPrintService service;
    PreviewSettings settings;
    settings.documentName = QStringLiteral("fiche vente");
    settings.formats = {QPageSize::A4, QPageSize::Letter};
    int builds = 0;
    PagePreview preview(
        [&](const QPageLayout&) -> Result<pdf::Document> {
            ++builds;
            pdf::Document document;
            document.pages.push_back(pdf::Page{});
            return document;
        },
        settings);
    // The first build runs on opening and finishes later, so the test waits for it before changing
    // format.
    QTRY_VERIFY(!preview.isBuilding());
    preview.setFormat(QPageSize::Letter);
    // Choosing Letter builds the document again, which makes two builds.
    QTRY_COMPARE(builds, 2);
    QCOMPARE(preview.proposedFormat().pageSize().id(), QPageSize::Letter);

    preview.print();
    QCOMPARE(service.requests().size(), 1);
    QCOMPARE(service.requests().first().jobName, QStringLiteral("fiche vente"));
    QCOMPARE(service.requests().first().format.pageSize().id(), QPageSize::Letter);
    // Letter comes with 72-point margins, one inch, where A4 had 20 millimetres.
    QCOMPARE(service.requests().first().format.margins(QPageLayout::Point).left(), 72.0);
    preview.share();
    // The document name becomes both the job name and the shared file's name.
    QCOMPARE(service.shared().value(0).fileName, QStringLiteral("fiche vente"));
    // The document keeps its own A4 page whatever the format chosen.
    QCOMPARE(testing::pdfFacts(service.lastDocument()).pageSizes.value(0).toSize(),
             QSize(595, 842));
}

void TestPrintService::previewToolsInTheProgramsLanguage_data()
{
    QTest::addColumn<QString>("langage");
    QTest::addColumn<QStringList>("tools");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    // The value "Francer" is stored as it stands; each row gives the action texts and toolbar
    // direction expected for it.
    QTest::newRow("French") << QStringLiteral("Francer")
                            << QStringList{"Imprimer", "Partager", "Paysage"} << Qt::LeftToRight;
    QTest::newRow("Arabic") << QStringLiteral("arabe") << QStringList{"طباعة", "مشاركة", "أفقي"}
                            << Qt::RightToLeft;
}

// The preview's tools speak the program's language, laid in its direction.
void TestPrintService::previewToolsInTheProgramsLanguage()
{
    QFETCH(QString, langage);
    QFETCH(QStringList, tools);
    QFETCH(Qt::LayoutDirection, direction);
    QTemporaryDir folder;
    // Preferences are pointed at a throwaway file and the language is set before the preview is
    // made, which then shows its tools in that language.
    PreferenceStore::useFile(folder.filePath(QStringLiteral("prefs.json")));
    PreferenceStore::instance().setText(QStringLiteral("langage"), langage);
    PagePreview preview(
        [](const QPageLayout&) -> Result<pdf::Document> {
            pdf::Document document;
            document.pages.push_back(pdf::Page{});
            return document;
        },
        PreviewSettings{});
    QStringList shown;
    for (const char* name : {"print", "share", "landscape"}) {
        // Tools are found by object name, so the check does not depend on their shown text.
        auto* action = preview.findChild<QAction*>(QLatin1String(name));
        QVERIFY2(action, name);
        shown << action->text();
    }
    QCOMPARE(shown, tools);
    auto* toolbar = preview.findChild<QToolBar*>();
    QVERIFY(toolbar);
    QCOMPARE(toolbar->layoutDirection(), direction);
    // Waits for the background build to end before the preview is destroyed at the end of the
    // test.
    QTRY_VERIFY(!preview.isBuilding());
}

void TestPrintService::printToFile_data()
{
    QTest::addColumn<QString>("file"); // empty: a file of a temporary folder
    QTest::addColumn<PrintService::Outcome>("outcome");
    QTest::newRow("file written") << QString() << PrintService::Outcome::Printed;
    // Writes to /dev/full always fail for lack of space, so the job must end Failed.
    QTest::newRow("device full") << QStringLiteral("/dev/full") << PrintService::Outcome::Failed;
}

// The system's dialog printing to a file: a file that could not be written is a failed job,
// never a printed one.
void TestPrintService::printToFile()
{
    QFETCH(QString, file);
    QFETCH(PrintService::Outcome, outcome);
    QTemporaryDir dir;
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("ticket.pdf"));
    QWidget context;
    QList<PrintService::Ended> ended;
    printDirect(
        [](const QPageLayout&) -> Result<pdf::Document> {
            pdf::Document document;
            pdf::Page page;
            page.content = pdf::column({pdf::text(QStringLiteral("ticket"))});
            document.pages.push_back(page);
            return document;
        },
        &context, [&](const PrintService::Ended& end) { ended.append(end); });
    QPrintDialog* dialog = nullptr;
    // The dialog opens later as a child of the context widget; the extra parentheses let the
    // assignment stand as the polled condition.
    QTRY_VERIFY((dialog = context.findChild<QPrintDialog*>()));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    QVERIFY(name);
    // The dialog's proposed name is cleared first so the typed path replaces it, and the button is
    // then found by its English "&Print" text.
    name->clear();
    QTest::keyClicks(name, file);
    QPushButton* print = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("&Print"))
            print = button;
    }
    QVERIFY(print);
    // A file that is there already is replaced once the user says so, in the dialog's own
    // question (not one of the program's dialogs).
    auto& faults = testing::dialogFaultHandler();
    // The current fault handler is kept and wrapped so faults starting with "QMessageBox" are let
    // through while others still report. It is put back once the job has ended.
    const auto strict = faults;
    faults = [strict](const QString& fault) {
        if (!fault.startsWith(QStringLiteral("QMessageBox")))
            strict(fault);
    };
    QTimer answer;
    // Every 20 ms any visible message box in the dialog gets Yes pressed. The dialog is the
    // connection's context, so the connection ends with it.
    QObject::connect(&answer, &QTimer::timeout, dialog, [dialog] {
        for (QMessageBox* question : dialog->findChildren<QMessageBox*>()) {
            if (question->isVisible())
                question->button(QMessageBox::Yes)->click();
        }
    });
    answer.start(20);
    QTest::mouseClick(print, Qt::LeftButton);
    QTRY_COMPARE(ended.size(), 1);
    faults = strict;
    QCOMPARE(ended.first().outcome, outcome);
    if (outcome == PrintService::Outcome::Printed) {
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(testing::pdfText(written.readAll()).contains(QStringLiteral("ticket")));
    } else {
        // A failed job must carry an error text.
        QVERIFY(!ended.first().error.isEmpty());
    }
}

namespace {

// Presses Qt's own "replace it?" question of a dialog whenever it shows, while alive.
class ReplaceAnswer
{
public:
    // Saves the fault handler on construction and puts it back in the destructor. Copying is
    // deleted so the handler is restored once only.
    explicit ReplaceAnswer(QWidget* dialog) : m_strict(testing::dialogFaultHandler())
    {
        testing::dialogFaultHandler() = [strict = m_strict](const QString& fault) {
            if (!fault.startsWith(QStringLiteral("QMessageBox")))
                strict(fault);
        };
        QObject::connect(&m_timer, &QTimer::timeout, dialog, [dialog] {
            for (QMessageBox* question : dialog->findChildren<QMessageBox*>()) {
                if (question->isVisible())
                    question->button(QMessageBox::Yes)->click();
            }
        });
        m_timer.start(20);
    }
    ~ReplaceAnswer() { testing::dialogFaultHandler() = m_strict; }
    ReplaceAnswer(const ReplaceAnswer&) = delete;
    ReplaceAnswer& operator=(const ReplaceAnswer&) = delete;

private:
    std::function<void(const QString&)> m_strict;
    QTimer m_timer;
};

// Names `file` in the preview's open print or save dialog and presses its button, as a person
// does; the dialog is gone once it returns.
bool finishDialog(PagePreview& preview, bool print, const QString& file)
{
    QDialog* dialog = nullptr;
    // Polls within qWaitFor's default time until the dialog exists and is visible, and gives false
    // if it never shows.
    if (!QTest::qWaitFor([&] {
            dialog = print ? static_cast<QDialog*>(preview.findChild<QPrintDialog*>())
                           : static_cast<QDialog*>(preview.findChild<QFileDialog*>());
            return dialog && dialog->isVisible();
        }))
        return false;
    QAbstractButton* press = nullptr;
    if (print) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!name)
            return false;
        // Selecting all first makes the typed path replace whatever name the dialog proposed.
        name->selectAll();
        QTest::keyClicks(name, file);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("&Print"))
                press = button;
        }
    } else {
        // Picked in the folder view; the name typed would meet the field's completion.
        static_cast<QFileDialog*>(dialog)->selectFile(file);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        // With no button box the loop runs over an empty list, press stays null, and the function
        // gives false.
        for (QAbstractButton* button : buttons ? buttons->buttons() : QList<QAbstractButton*>()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                press = button;
        }
    }
    if (!press)
        return false;
    // QPointer turns null if the dialog is deleted, so the wait below ends whether the dialog
    // closes or goes away.
    QPointer<QDialog> open(dialog);
    // The answer lives until the function returns, so it covers both the click and the wait for
    // the dialog to close.
    ReplaceAnswer answer(dialog);
    QTest::mouseClick(press, Qt::LeftButton);
    return QTest::qWaitFor([&] { return !open || !open->isVisible(); });
}

} // namespace

void TestPrintService::aPdfOnAFullDiskIsWholeOrNotAtAll_data()
{
    QTest::addColumn<bool>("print"); // the print dialog's "print to file"; else "Partager"
    QTest::addColumn<QString>("langage");
    QTest::addColumn<QString>("told");
    QTest::newRow("shared, French")
        << false << QStringLiteral("Francer") << QStringLiteral("Libérez de la place");
    QTest::newRow("shared, Arabic")
        << false << QStringLiteral("arabe") << QStringLiteral("وفر مساحة");
    QTest::newRow("printed to a file, French")
        << true << QStringLiteral("Francer") << QStringLiteral("Libérez de la place");
    QTest::newRow("printed to a file, Arabic")
        << true << QStringLiteral("arabe") << QStringLiteral("وفر مساحة");
}

// A PDF saved to a full disk leaves the file of that name as it was (never a short or empty
// PDF), and the preview tells, in the program's language, which file and what to do; with
// room again the same steps write it whole.
void TestPrintService::aPdfOnAFullDiskIsWholeOrNotAtAll()
{
    QFETCH(bool, print);
    QFETCH(QString, langage);
    QFETCH(QString, told);
    // The test needs a small mounted filesystem it can fill and empty, and it is skipped where
    // none can be mounted.
    testing::FullDisk disk;
    if (!disk.mounted())
        QSKIP("a small tmpfs cannot be mounted here (needs root)");
    QTemporaryDir folder;
    PreferenceStore::useFile(folder.filePath(QStringLiteral("prefs.json")));
    PreferenceStore::instance().setText(QStringLiteral("langage"), langage);
    const QString file = disk.filePath(QStringLiteral("fiche.pdf"));
    // An older file is written while the disk still has room; a failed save must leave these exact
    // bytes.
    const QByteArray before("%PDF-1.4 the sheet saved yesterday");
    {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(before), before.size());
    }
    PagePreview preview(
        [](const QPageLayout&) -> Result<pdf::Document> {
            pdf::Document document;
            pdf::Page page;
            page.content = pdf::column({pdf::text(QStringLiteral("fiche du jour"))});
            document.pages.push_back(page);
            return document;
        },
        PreviewSettings{});
    QTRY_VERIFY(!preview.isBuilding());
    const auto save = [&] {
        if (print)
            preview.print();
        else
            preview.share();
        return finishDialog(preview, print, file);
    };

    disk.fill();
    QuestionSeam::clearAsked();
    // The preview's question about the full disk gets answer 0, and exactly one such question must
    // be asked. Its text must name the file and give the advice in the chosen language.
    QuestionSeam::setNextAnswer(0);
    QVERIFY(save());
    QTRY_COMPARE(QuestionSeam::asked().size(), 1);
    const QString text = QuestionSeam::asked().first().text;
    QVERIFY2(text.contains(file) && text.contains(told), qPrintable(text));
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The old content is unchanged, so the preview did not leave a short or empty PDF in its
    // place.
    QCOMPARE(kept.readAll(), before);
    kept.close();

    // With room again the same steps replace the file with a whole PDF. The size is polled until
    // it exceeds the old content, and no question is asked this time.
    disk.empty();
    QuestionSeam::clearAsked();
    QVERIFY(save());
    QFile whole(file);
    QTRY_VERIFY(whole.size() > before.size());
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QVERIFY(testing::pdfText(whole.readAll()).contains(QStringLiteral("fiche du jour")));
    QVERIFY(QuestionSeam::asked().isEmpty());
}

QTEST_MAIN(TestPrintService)
#include "tst_printservice.moc"
