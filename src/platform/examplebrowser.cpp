#include "platform/examplebrowser.h"

#include "platform/bannerengine.h"
#include "platform/questionseam.h"
#include "settings/outsidesettings.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLibrary>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace shop {
namespace {

Q_LOGGING_CATEGORY(lcBanner, "shop.banner")

constexpr int kMargin = 20;
constexpr int kProgressHeight = 4;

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

const BannerEngine*& engineInUse()
{
    static const BannerEngine* engine = nullptr;
    return engine;
}

} // namespace

bool loadBannerEngine(QString* error)
{
    // Beside the program; the application object, which would tell its folder, does not exist
    // yet.
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    QLibrary library(folder + QStringLiteral("/shop_banner_engine"));
    auto entry = reinterpret_cast<const BannerEngine* (*)()>(library.resolve("shop_banner_engine"));
    if (!entry) {
        if (error)
            *error = library.errorString();
        return false;
    }
    engineInUse() = entry();
    return true;
}

const BannerEngine* bannerEngine()
{
    return engineInUse();
}

void useBannerEngine(const BannerEngine* engine)
{
    engineInUse() = engine;
}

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
    layout->addWidget(m_notInitialised, 0, Qt::AlignCenter);

    QTimer::singleShot(0, this, &ExampleBrowser::initPlatformState);
}

bool ExampleBrowser::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        // After the turn that changed the theme: the host's card takes its ground from its
        // style sheet only once the sheet is applied again.
        if (!m_inkDue) {
            m_inkDue = true;
            QTimer::singleShot(0, this, [this] {
                m_inkDue = false;
                inkNotInitialised();
            });
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ExampleBrowser::inkNotInitialised()
{
    // The banner fills nothing of its own: the text lies on the host's card, or on the window
    // of the theme shown when the card has no ground of its own. The banner's light palette
    // would write it black on the dark theme's window. A host may also lay the banner over a
    // picture, where no ink reads everywhere: the text sits on a plate of that same ground,
    // which does not show on a plain card or window.
    if (!m_notInitialised)
        return; // still being built
    QColor ground = QGuiApplication::palette().color(QPalette::Window);
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->testAttribute(Qt::WA_StyledBackground)) {
            ground = shownOver(w->palette().color(w->backgroundRole()), ground);
            break;
        }
    }
    const QString sheet =
        QStringLiteral("color: %1; background: %2; padding: 4px 12px; border-radius: 6px;")
            .arg(inkOn(ground).name(), ground.name());
    if (m_notInitialised->styleSheet() != sheet)
        m_notInitialised->setStyleSheet(sheet);
}

ExampleBrowser::~ExampleBrowser()
{
    // The page may still report while it goes: let it find no view.
    releaseView();
}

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
    const BannerEngine* engine = bannerEngine();
    if (!engine) {
        showEngineError(0, QStringLiteral("the browser engine is not loaded"));
        return;
    }

    // The card, transparent and frameless; its children are clipped to it.
    m_card = new QFrame(this);
    m_card->setFrameShape(QFrame::NoFrame);
    m_card->setAttribute(Qt::WA_TranslucentBackground);
    m_card->setAutoFillBackground(false);
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);

    BannerPageEvents events;
    events.urlChanged = [this](const QUrl& now) { m_lastUrl = now; };
    events.loadStarted = [this] {
        if (!m_progress)
            return;
        m_loading = true;
        m_progress->setValue(0);
        compositeView();
    };
    events.loadProgress = [this](int percent) {
        if (m_progress)
            m_progress->setValue(percent);
    };
    events.loadFinished = [this] {
        m_loading = false;
        compositeView();
    };
    events.permissionRequested = [this](const QUrl& origin, int feature, const QString& name) {
        _onPermissionRequested(origin, feature, name);
    };
    events.failed = [this](int code, const QString& status) {
        qCWarning(lcBanner).noquote() << "browser engine failed: code" << code << status;
        // The page process is gone: drop the view on the next turn, once its signal returned.
        QTimer::singleShot(0, this, [this, code, status] {
            releaseView();
            showEngineError(code, status);
        });
    };
    m_view = engine->createView(m_card, std::move(events));
    cardLayout->addWidget(m_view);

    m_progress = new QProgressBar(m_card);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->hide();
    new TopEdge(m_card, m_progress);

    engine->load(m_view, url);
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

void ExampleBrowser::_onPermissionRequested(const QUrl& origin, int feature, const QString& name)
{
    const Question question{QStringLiteral("WebView permission requested"),
                            u"WebView has requested permission '" + name + u"'",
                            {QStringLiteral("Deny"), QStringLiteral("Allow")}};
    QPointer<QWidget> view = m_view;
    QuestionSeam::ask(this, question, [view, origin, feature](int button) {
        if (view)
            bannerEngine()->answerPermission(view, origin, feature, button);
    });
}

void ExampleBrowser::showEngineError(int code, const QString& message)
{
    QuestionSeam::ask(this,
                      {QStringLiteral("Error"),
                       u"Code: " + QString::number(code) + u"\nMessage: " + message,
                       {QStringLiteral("Continue")}},
                      [](int) {});
}

void ExampleBrowser::releaseView()
{
    if (!m_card)
        return;
    QFrame* card = std::exchange(m_card, nullptr);
    m_view = nullptr;
    m_progress = nullptr;
    m_loading = false;
    layout()->removeWidget(card);
    delete card; // with the view and the progress bar
    layout()->addWidget(m_notInitialised);
    layout()->setAlignment(m_notInitialised, Qt::AlignCenter);
    compositeView();
}

} // namespace shop
