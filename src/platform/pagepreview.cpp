/*
 * Implements the print preview. The constructor builds a toolbar, a stack of busy bar, scrolled
 * pages and error label, and a PDF document, then asks for a build. rebuild defers buildNow to the
 * next event-loop turn; buildNow runs the builder with the proposed format, loads the bytes
 * through a buffer and lays out one fixed-size label per page. Page pictures are made only near
 * the scrolled view and dropped when they leave it, and resizes or screen changes re-render
 * through a zero-interval timer. Printing and sharing lay the document out again and report a
 * failure in a dialog.
 */
#include "platform/pagepreview.h"

#include "platform/questionseam.h"
#include "settings/preferencestore.h"
#include "widgets/language.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPdfDocument>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace shop {
namespace {

constexpr double printMargin = 14.17; // 0.5 cm round a document printed at its own size

QPageSize::PageSizeId localFormat()
{
    const QLocale::Territory territory = QLocale::system().territory();
    // Only these three territories get Letter; every other, an unknown one included, gets A4.
    const bool letter = territory == QLocale::UnitedStates || territory == QLocale::Canada ||
                        territory == QLocale::Mexico;
    return letter ? QPageSize::Letter : QPageSize::A4;
}

double standardMargin(QPageSize::PageSizeId format)
{
    // In points: 72 is one inch for Letter, and 56.69 is 2 cm for A4 and any other format.
    return format == QPageSize::Letter ? 72 : 56.69;
}

// Tells, in the program's language, a print or a saved PDF that did not end well: what was
// not done and what to do (why is in the log).
void tellFailure(QWidget* parent, const PrintService::Ended& ended)
{
    // Any outcome but Failed ends quietly.
    if (ended.outcome != PrintService::Outcome::Failed)
        return;
    const Language language = Language::read(PreferenceStore::instance());
    Question question;
    question.buttons = {language.pick(u"OK", u"حسنا")};
    // A set file marks a failed PDF save to that path; without one, the failure was a print.
    if (!ended.file.isEmpty()) {
        question.title = language.pick(u"PDF non enregistré", u"لم يحفظ ملف PDF");
        question.text =
            language
                .pick(u"Le PDF n'a pas pu être enregistré dans %1 (disque plein, dossier en "
                      u"lecture seule ou appareil qui refuse l'écriture) ; un fichier de ce nom "
                      u"reste tel qu'il était. Libérez de la place ou choisissez un autre "
                      u"dossier, puis recommencez.",
                      u"تعذر حفظ ملف PDF في %1 (القرص ممتلئ أو المجلد للقراءة فقط أو جهاز يرفض "
                      u"الكتابة)؛ الملف الذي يحمل هذا الاسم بقي كما كان. وفر مساحة أو اختر "
                      u"مجلدا آخر ثم أعد المحاولة.")
                .arg(QChar(0x2066) + ended.file + QChar(0x2069));
    } else {
        question.title = language.pick(u"Document non imprimé", u"لم تتم طباعة الوثيقة");
        question.text = language.pick(
            u"Le document n'a pas pu être imprimé. Vérifiez que l'imprimante est allumée, "
            u"branchée et qu'elle a du papier, puis « Imprimer » à nouveau.",
            u"تعذرت طباعة الوثيقة. تأكد أن الطابعة مشغلة وموصولة وفيها ورق، ثم اضغط «طباعة» "
            u"مرة أخرى.");
    }
    // The answer is ignored because the single button only closes the dialog.
    QuestionSeam::ask(parent, question, [](int) {});
}

} // namespace

PagePreview::PagePreview(PrintService::Layout build, PreviewSettings settings, QWidget* parent)
    : QWidget(parent), m_build(std::move(build)), m_settings(std::move(settings)),
      m_format(localFormat())
{
    // A locale format the caller does not offer gives way to the first offered one; with no list,
    // the locale's format stands.
    if (!m_settings.formats.isEmpty() && !m_settings.formats.contains(m_format))
        m_format = m_settings.formats.first();

    // The tools in the program's language, laid in its direction (the pages keep their own).
    const Language language = Language::read(PreferenceStore::instance());
    auto* toolbar = new QToolBar(this);
    toolbar->setLayoutDirection(language.direction());
    m_printAction =
        toolbar->addAction(language.pick(u"Imprimer", u"طباعة"), this, &PagePreview::print);
    m_printAction->setObjectName(QStringLiteral("print"));
    m_shareAction =
        toolbar->addAction(language.pick(u"Partager", u"مشاركة"), this, &PagePreview::share);
    m_shareAction->setObjectName(QStringLiteral("share"));
    m_landscapeAction = toolbar->addAction(language.pick(u"Paysage", u"أفقي"));
    m_landscapeAction->setObjectName(QStringLiteral("landscape"));
    m_landscapeAction->setCheckable(true);
    connect(m_landscapeAction, &QAction::toggled, this, &PagePreview::setLandscape);
    if (!m_settings.formats.isEmpty()) {
        m_formatBox = new QComboBox(toolbar);
        m_formatBox->setObjectName(QStringLiteral("format"));
        for (QPageSize::PageSizeId id : m_settings.formats)
            m_formatBox->addItem(QPageSize::name(id), int(id));
        // The index is set before the connect, so placing the initial format does not call
        // setFormat.
        m_formatBox->setCurrentIndex(int(m_settings.formats.indexOf(m_format)));
        connect(m_formatBox, &QComboBox::currentIndexChanged, this, [this](int index) {
            setFormat(QPageSize::PageSizeId(m_formatBox->itemData(index).toInt()));
        });
        toolbar->addWidget(m_formatBox);
    }

    auto* busy = new QProgressBar(this);
    // A range of 0..0 makes the bar an indeterminate busy indicator.
    busy->setRange(0, 0);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Left without a parent because setWidget gives the scroll area ownership of it.
    m_pagesWidget = new QWidget;
    m_pagesLayout = new QVBoxLayout(m_pagesWidget);
    m_pagesLayout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const int padding = qRound(m_settings.padding);
    m_pagesLayout->setContentsMargins(padding, padding, padding, padding);
    m_pagesLayout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_pagesWidget);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The pages follow the view's width: a resize of the view (the dialog laid out, the
    // window resized) renders them anew, once the resizes of one turn have settled.
    m_scroll->installEventFilter(this);
    m_renderTimer = new QTimer(this);
    m_renderTimer->setSingleShot(true);
    // A zero-interval single shot merges all resizes of one event-loop turn into one render;
    // restarting it while pending only delays that render.
    m_renderTimer->setInterval(0);
    connect(m_renderTimer, &QTimer::timeout, this, &PagePreview::renderPages);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PagePreview::showPagesNearTheView);

    // Index 0 is busy, 1 is pages and 2 is the error; rebuild and buildNow switch by these
    // numbers, so the order must stay.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(busy);
    m_stack->addWidget(m_scroll);
    m_stack->addWidget(m_errorLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    layout->addWidget(m_stack, 1);

    m_document = new QPdfDocument(this);
    // The document must exist first, since buildNow closes and loads it.
    rebuild();
}

PagePreview::~PagePreview()
{
    // The document is a child, deleted only in QObject's destructor after m_buffer is gone, so it
    // is detached from the buffer here.
    m_document->close();
}

QString PagePreview::jobName() const
{
    return m_settings.documentName.isEmpty() ? QStringLiteral("Document") : m_settings.documentName;
}

QString PagePreview::fileName() const
{
    return m_settings.documentName.isEmpty() ? QStringLiteral("document.pdf")
                                             : m_settings.documentName;
}

QPageLayout PagePreview::proposedFormat() const
{
    const double margin = standardMargin(m_format);
    return QPageLayout(QPageSize(m_format),
                       m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
}

void PagePreview::setLandscape(bool landscape)
{
    // Also reached from the action's toggled signal; this check ends the echo when setChecked
    // below toggles it again.
    if (m_landscape == landscape)
        return;
    m_landscape = landscape;
    if (m_landscapeAction->isChecked() != landscape)
        m_landscapeAction->setChecked(landscape);
    rebuild();
}

void PagePreview::setFormat(QPageSize::PageSizeId format)
{
    if (m_format == format)
        return;
    m_format = format;
    rebuild();
}

int PagePreview::pageCount() const
{
    return m_error.isEmpty() ? m_document->pageCount() : 0;
}

void PagePreview::rebuild()
{
    // The document is built on the next turn of the event loop; the progress indicator
    // stands until then.
    if (m_buildPending)
        return;
    m_buildPending = true;
    m_stack->setCurrentIndex(0);
    QTimer::singleShot(0, this, &PagePreview::buildNow);
}

void PagePreview::buildNow()
{
    m_buildPending = false;
    m_document->close();
    m_pdf.clear();
    // Clearing old bytes and error first means a failure never shows stale pages.
    m_error.clear();
    // Starts as a failure with an empty message; one of the branches below replaces it.
    Result<QByteArray> bytes = Failure{QString()};
    const Result<pdf::Document> document = m_build(proposedFormat());
    if (document) {
        bytes = pdf::toPdf(*document);
    } else {
        bytes = Failure{document.error()};
    }
    if (bytes) {
        m_pdf = *bytes;
        // The buffer must be closed for setData to take effect; m_pdf keeps the bytes alive while
        // the document reads them.
        m_buffer.close();
        m_buffer.setData(m_pdf);
        m_buffer.open(QIODevice::ReadOnly);
        m_document->load(&m_buffer);
        // m_buildPending is already false here, so renderPages lays out the new pages.
        renderPages();
        m_stack->setCurrentIndex(1);
    } else {
        m_error = bytes.error();
        qWarning().noquote() << "preview:" << m_error;
        m_errorLabel->setText(m_error);
        m_stack->setCurrentIndex(2);
    }
    emit rebuilt();
}

// The zoom at which the widest page fills the view's width, less the vertical scroll bar when
// the pages at that zoom are taller than the view.
double PagePreview::fittingZoom() const
{
    // widest starts at 1 so an empty document never divides by zero. For a 600x800 view, padding
    // and pageMargin of 8 (around = 32) and one A4 page of 595.28x841.89: zoom = 0.954 and the
    // height is about 835 > 800. With a 15-pixel bar, besideBar = 0.929 and whole = 768/841.89 =
    // 0.912, so whole is chosen; in a 400-high view, whole = 0.437 is below zoom/2 = 0.477, so the
    // answer is besideBar.
    const int pages = m_document->pageCount();
    double widest = 1, tallest = 0;
    for (int i = 0; i < pages; ++i) {
        const QSizeF size = m_document->pagePointSize(i);
        widest = std::max(widest, size.width());
        tallest += size.height();
    }
    const QSize view = m_scroll->maximumViewportSize();
    // Padding plus one page margin on each side of the widest page.
    const double around = 2 * (m_settings.padding + m_settings.pageMargin);
    const double zoom = (view.width() - around) / widest;
    const double height =
        tallest * zoom + pages * 2 * m_settings.pageMargin + 2 * m_settings.padding;
    if (height <= view.height())
        return std::max(zoom, 0.01);
    // The first page whole in the view, as a card or a sheet is looked at; a long roll or a
    // page that would shrink to less than half the view's width is shown as wide as the view
    // and scrolled instead.
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    const double besideBar = std::max((view.width() - bar - around) / widest, 0.01);
    const double firstHeight = pages > 0 ? m_document->pagePointSize(0).height() : 0;
    if (firstHeight > 0) {
        const double whole = (view.height() - around) / firstHeight;
        // whole is chosen only when the width would not already limit it and it keeps at least
        // half the full-width zoom.
        if (whole < besideBar && whole >= zoom / 2)
            return std::max(whole, 0.01);
    }
    return besideBar;
}

void PagePreview::renderPages()
{
    m_renderTimer->stop();
    while (QLayoutItem* item = m_pagesLayout->takeAt(0)) {
        // The label goes with its layout item, and its picture goes with it.
        delete item->widget();
        delete item;
    }
    m_pages.clear();
    m_pagePixels.clear();
    // No pages are shown while an error stands; a queued build renders them itself.
    if (!m_error.isEmpty() || m_buildPending)
        return;
    const double zoom = fittingZoom();
    // Read on each render so that a move to another screen takes effect.
    m_pixelRatio = devicePixelRatioF();
    const int margin = qRound(m_settings.pageMargin);
    for (int i = 0; i < m_document->pageCount(); ++i) {
        // Whole device pixels, rounded down so that a page never overflows the view.
        const QSizeF pixels = m_document->pagePointSize(i) * zoom * m_pixelRatio;
        // A 595.28-point width at zoom 0.9 and ratio 2 is 1071.5 pixels, floored to 1071.
        const QSize page(int(std::floor(pixels.width())), int(std::floor(pixels.height())));
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("page"));
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(margin, margin, margin, margin);
        // The logical size is the device size over the ratio plus the margin on each side. It is
        // fixed so every label has its height before any picture exists, which
        // showPagesNearTheView relies on.
        label->setFixedSize(
            QSizeF(page / m_pixelRatio).toSize().grownBy(QMargins(margin, margin, margin, margin)));
        m_pagesLayout->addWidget(label, 0, Qt::AlignHCenter);
        m_pages.append(label);
        m_pagePixels.append(page);
    }
    showPagesNearTheView();
}

void PagePreview::showPagesNearTheView()
{
    // Only the pages in view, and a view's height of them either side, are kept as
    // pictures: a long document at the width of a large window would otherwise take
    // hundreds of megabytes.
    const int top = m_scroll->verticalScrollBar()->value();
    const int height = m_scroll->viewport()->height();
    // y is each label's top in the pages widget: the padding, then the heights above it, since
    // spacing is zero.
    int y = qRound(m_settings.padding);
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        QLabel* label = m_pages[i];
        // A page is near when it overlaps the span from one view height above the top to two view
        // heights below it: the visible part plus one view either side.
        const bool near = y + label->height() >= top - height && y <= top + 2 * height;
        if (near && label->pixmap().isNull()) {
            // The paper is white, whatever the view's background.
            QImage paper(m_pagePixels[i], QImage::Format_RGB32);
            paper.fill(Qt::white);
            {
                QPainter painter(&paper);
                // The render is drawn onto white, so any part it leaves transparent shows as
                // paper.
                painter.drawImage(0, 0, m_document->render(int(i), m_pagePixels[i]));
            }
            // With the ratio set, the label draws the device-sized image at its logical size.
            paper.setDevicePixelRatio(m_pixelRatio);
            label->setPixmap(QPixmap::fromImage(paper));
        } else if (!near && !label->pixmap().isNull()) {
            label->clear();
        }
        y += label->height();
    }
}

bool PagePreview::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the scroll area restart the timer; every event still passes on.
    if (watched == m_scroll && event->type() == QEvent::Resize)
        m_renderTimer->start();
    return QWidget::eventFilter(watched, event);
}

void PagePreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Moved to a screen of another pixel ratio, the pages are rendered for that one.
    if (QWindow* window = this->window()->windowHandle())
        connect(window, &QWindow::screenChanged, m_renderTimer, qOverload<>(&QTimer::start),
                Qt::UniqueConnection);
}

QPageLayout PagePreview::printFormat() const
{
    // When formats are offered, printing uses the one chosen in the preview.
    if (!m_settings.formats.isEmpty())
        return proposedFormat();
    // No format to choose: the paper asked is the document's own first page.
    const QSizeF page = m_document->pageCount() > 0 ? m_document->pagePointSize(0) : QSizeF();
    if (page.isEmpty())
        return proposedFormat();
    const bool wide = page.width() > page.height();
    // A wide page is given as its transposed size with landscape orientation: 300x200 points
    // becomes 200x300, landscape. ExactMatch keeps that size rather than a near standard one.
    return QPageLayout(QPageSize(wide ? page.transposed() : page, QPageSize::Point, QString(),
                                 QPageSize::ExactMatch),
                       wide ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(printMargin, printMargin, printMargin, printMargin),
                       QPageLayout::Point);
}

void PagePreview::print()
{
    PrintService::Job job;
    job.name = jobName();
    job.format = printFormat();
    // The builder itself goes with the job, so printing lays the document out anew.
    job.layout = m_build;
    PrintService::instance().print(
        job, this, [this](const PrintService::Ended& ended) { tellFailure(this, ended); });
}

void PagePreview::share()
{
    // A fresh build in the proposed format rather than m_pdf; a failure here is only logged.
    const Result<pdf::Document> document = m_build(proposedFormat());
    const Result<QByteArray> bytes =
        document ? pdf::toPdf(*document) : Result<QByteArray>(Failure{document.error()});
    if (!bytes) {
        qWarning().noquote() << "share:" << bytes.error();
        return;
    }
    PrintService::instance().share(
        *bytes, fileName(), this,
        [this](const PrintService::Ended& ended) { tellFailure(this, ended); });
}

} // namespace shop
