#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace shop {

// What the web banner needs of the browser engine, kept in a library of its own
// (shop_banner_engine) that the program loads only when a banner page is set: merely loading the
// engine opens an OpenGL context and costs tens of MB, and a page starts its helper processes.
// The engine must be loaded before the application object exists.

// What a page reports to the banner.
struct BannerPageEvents {
    std::function<void(const QUrl&)> urlChanged;
    std::function<void()> loadStarted;
    std::function<void(int percent)> loadProgress;
    std::function<void()> loadFinished;
    // A page asks for a permission; `name` is the permission kind's name ("Notifications").
    std::function<void(const QUrl& origin, int feature, const QString& name)> permissionRequested;
    // The page process ended abnormally; `status` names how.
    std::function<void(int code, const QString& status)> failed;
};

struct BannerEngine {
    // A browser view (a QWebEngineView) whose page opens no windows and has a transparent
    // background, reporting to `events`. It belongs to `parent`.
    QWidget* (*createView)(QWidget* parent, BannerPageEvents events);
    void (*load)(QWidget* view, const QUrl& url);
    // answer: 0 deny, 1 allow, anything else leaves the decision to the engine's default.
    void (*answerPermission)(QWidget* view, const QUrl& origin, int feature, int answer);
};

// Loads the engine's library from the program's folder. Call before the application object
// exists. False (with the reason in `error`) when it cannot be loaded.
bool loadBannerEngine(QString* error);
// The engine in use, or nullptr when none was loaded.
const BannerEngine* bannerEngine();
// For a program (or test) that links the engine's code itself.
void useBannerEngine(const BannerEngine* engine);

} // namespace shop

// The engine library's one entry point.
extern "C" const shop::BannerEngine* shop_banner_engine();
