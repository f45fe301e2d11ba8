// The browser engine's side of the web banner: the only code that uses Qt WebEngine. Built into
// the shop_banner_engine library, loaded by the program only when a banner page is set.
#include "platform/bannerengine.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <utility>

namespace shop {
namespace {

Q_LOGGING_CATEGORY(lcEngine, "shop.banner")

// A page that may not open other windows: window.open and target=_blank links do nothing.
class BannerPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

template <class Enum> QString keyOf(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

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
    qCDebug(lcEngine) << "OpenGL renderer:" << name;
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
    qCInfo(lcEngine) << "no GPU OpenGL on this display: the banner draws in software";
}

QWebEnginePage* pageOf(QWidget* view)
{
    return static_cast<QWebEngineView*>(view)->page();
}

QWidget* createView(QWidget* parent, BannerPageEvents events)
{
    chooseRendering();
    auto* view = new QWebEngineView(parent);
    auto* page = new BannerPage(view);
    view->setPage(page);
    page->setBackgroundColor(Qt::transparent);
    QObject::connect(page, &QWebEnginePage::urlChanged, view, events.urlChanged);
    QObject::connect(page, &QWebEnginePage::loadStarted, view, events.loadStarted);
    QObject::connect(page, &QWebEnginePage::loadProgress, view, events.loadProgress);
    QObject::connect(page, &QWebEnginePage::loadFinished, view, events.loadFinished);
    QObject::connect(
        page, &QWebEnginePage::featurePermissionRequested, view,
        [asked = events.permissionRequested](const QUrl& origin, QWebEnginePage::Feature feature) {
            asked(origin, int(feature), keyOf(feature));
        });
    QObject::connect(
        page, &QWebEnginePage::renderProcessTerminated, view,
        [failed = events.failed](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
            if (status != QWebEnginePage::NormalTerminationStatus)
                failed(code, keyOf(status));
        });
    return view;
}

void load(QWidget* view, const QUrl& url)
{
    pageOf(view)->load(url);
}

void answerPermission(QWidget* view, const QUrl& origin, int feature, int answer)
{
    const QWebEnginePage::PermissionPolicy policy =
        answer == 0   ? QWebEnginePage::PermissionDeniedByUser
        : answer == 1 ? QWebEnginePage::PermissionGrantedByUser
                      : QWebEnginePage::PermissionUnknown; // the engine's default decides
    pageOf(view)->setFeaturePermission(origin, QWebEnginePage::Feature(feature), policy);
}

constexpr BannerEngine kEngine{createView, load, answerPermission};

} // namespace
} // namespace shop

extern "C" Q_DECL_EXPORT const shop::BannerEngine* shop_banner_engine()
{
    return &shop::kEngine;
}
