#include "platform/examplebrowser.h"

#include "settings/outsidesettings.h"
#include "platform/questionseam.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <utility>

namespace shop {
namespace {

Q_LOGGING_CATEGORY(lcBanner, "shop.banner")

constexpr int kMargin = 20;
constexpr int kProgressHeight = 4;

// A page that may not open other windows: window.open and target=_blank links do nothing.
class BannerPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// Keeps the progress bar over the top edge of the card whatever the card's size.
class TopEdge : public QObject
{
public:
    TopEdge(QWidget* card, QWidget* bar) : QObject(card), m_bar(bar)
    {
        card->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            m_bar->setGeometry(0, 0, size.width(), kProgressHeight);
            m_bar->raise();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_bar;
};

// Whether OpenGL on this display is drawn by a GPU. No context at all, or one of Mesa's software
// rasterisers (a plain Xvfb, a virtual machine without acceleration), counts as none.
bool gpuOpenGL()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return false;
    const auto* renderer =
        reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray name = QByteArray(renderer).toLower();
    context.doneCurrent();
    qCDebug(lcBanner) << "OpenGL renderer:" << name;
    return !name.isEmpty() && !name.contains("llvmpipe") && !name.contains("softpipe") &&
           !name.contains("swrast") && !name.contains("swiftshader");
}

// Decided once, before the engine first starts (it reads its flags then). Without a GPU the
// engine's GPU path paints pages blank, so the engine and the view draw in software.
void chooseRendering()
{
    static bool chosen = false;
    if (std::exchange(chosen, true) || gpuOpenGL())
        return;
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray(flags + " --disable-gpu").trimmed());
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    qCInfo(lcBanner) << "no GPU OpenGL on this display: the banner draws in software";
}

template <class Enum> QString keyOf(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

} // namespace

ExampleBrowser::ExampleBrowser(QWidget* parent) : QWidget(parent)
{
    setPalette(QApplication::style()->standardPalette());

    m_notInitialised = new QLabel(QStringLiteral("Not Initialized"), this);
    QFont font = m_notInitialised->font();
    font.setPointSize(24);
    font.setWeight(QFont::Black);
    m_notInitialised->setFont(font);
    m_notInitialised->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_notInitialised);

    QTimer::singleShot(0, this, &ExampleBrowser::initPlatformState);
}

ExampleBrowser::~ExampleBrowser() = default;

void ExampleBrowser::initPlatformState()
{
    // Without a page to show, the browser engine (and its helper processes) is never started.
    const QString address = outsideValue(Outside::BannerUrl);
    if (address.isEmpty()) {
        qCInfo(lcBanner).noquote()
            << QStringLiteral("no banner page set (%1)").arg(outsideEnvName(Outside::BannerUrl));
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        qCWarning(lcBanner) << "the banner page address is not a valid URL";
        return;
    }
    chooseRendering();

    // The card, transparent and frameless; its children are clipped to it.
    m_card = new QFrame(this);
    m_card->setFrameShape(QFrame::NoFrame);
    m_card->setAttribute(Qt::WA_TranslucentBackground);
    m_card->setAutoFillBackground(false);
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);

    m_view = new QWebEngineView(m_card);
    auto* page = new BannerPage(m_view);
    m_view->setPage(page);
    cardLayout->addWidget(m_view);

    m_progress = new QProgressBar(m_card);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->hide();
    new TopEdge(m_card, m_progress);

    connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) { m_lastUrl = url; });
    page->setBackgroundColor(Qt::transparent);
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_loading = true;
        m_progress->setValue(0);
        compositeView();
    });
    connect(page, &QWebEnginePage::loadProgress, this,
            [this](int percent) { m_progress->setValue(percent); });
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        m_loading = false;
        compositeView();
    });
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            &ExampleBrowser::_onPermissionRequested);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &ExampleBrowser::onEngineFailure);

    page->load(url);
    compositeView();
}

void ExampleBrowser::compositeView()
{
    QLayout* layout = this->layout();
    if (!m_view) {
        layout->setContentsMargins(0, 0, 0, 0);
        m_notInitialised->show();
        return;
    }
    if (layout->indexOf(m_card) < 0) {
        layout->removeWidget(m_notInitialised);
        m_notInitialised->hide();
        layout->addWidget(m_card);
        layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    }
    m_progress->setVisible(m_loading);
}

void ExampleBrowser::_onPermissionRequested(const QUrl& origin, QWebEnginePage::Feature feature)
{
    const Question question{QStringLiteral("WebView permission requested"),
                            u"WebView has requested permission '" + keyOf(feature) + u"'",
                            {QStringLiteral("Deny"), QStringLiteral("Allow")}};
    QPointer<QWebEnginePage> page = m_view->page();
    QuestionSeam::ask(this, question, [page, origin, feature](int button) {
        if (!page)
            return;
        const QWebEnginePage::PermissionPolicy policy =
            button == 0   ? QWebEnginePage::PermissionDeniedByUser
            : button == 1 ? QWebEnginePage::PermissionGrantedByUser
                          : QWebEnginePage::PermissionUnknown; // the engine's default decides
        page->setFeaturePermission(origin, feature, policy);
    });
}

void ExampleBrowser::onEngineFailure(QWebEnginePage::RenderProcessTerminationStatus status,
                                     int code)
{
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
    const QString message = keyOf(status);
    qCWarning(lcBanner).noquote() << "browser engine failed: code" << code << message;
    // The page process is gone: drop the view on the next turn, once its signal has returned.
    QTimer::singleShot(0, this, [this, code, message] {
        releaseView();
        QuestionSeam::ask(this,
                          {QStringLiteral("Error"),
                           u"Code: " + QString::number(code) + u"\nMessage: " + message,
                           {QStringLiteral("Continue")}},
                          [](int) {});
    });
}

void ExampleBrowser::releaseView()
{
    if (!m_card)
        return;
    layout()->removeWidget(m_card);
    delete m_card; // with the view, its page and the progress bar
    m_card = nullptr;
    m_view = nullptr;
    m_progress = nullptr;
    m_loading = false;
    layout()->addWidget(m_notInitialised);
    compositeView();
}

} // namespace shop
