#include "widgets/fonts.h"
#include "app/myapp.h"
#include "settings/preferencestore.h"
#include "app/screens.h"
#include "platform/cloudstore.h"
#include "settings/outsidesettings.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // Named first: the outside settings are found by the program's name.
    QCoreApplication::setApplicationName(QStringLiteral("shop"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.7"));
    if (shop::outsideValue(shop::Outside::BannerUrl).isEmpty()) {
        // Nothing draws with OpenGL without the web banner, yet the browser engine's library
        // opens a shared OpenGL context as the application starts, which loads the whole GL
        // driver (tens of MB with Mesa's llvmpipe). Without a banner page the X platform is
        // started without OpenGL.
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", "none");
    } else {
        // The web banner's browser engine shares OpenGL contexts with the widgets.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    QApplication app(argc, argv);
    shop::registerFonts();

    // The cloud store addresses the configured project; without one, each cloud call fails
    // at once with a console line and the program goes on.
    shop::CloudStore::initialise();

    // The main window: report its size, lift the maximum size and go full screen. (There is
    // no status bar to colour on a desktop.)
    QMainWindow window;
    QTextStream(stdout) << "window size: " << window.size().width() << "x"
                        << window.size().height() << Qt::endl;
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Without a window manager (a bare X server) the full-screen request is not honoured:
    // cover the screen ourselves too.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->geometry());
    window.setWindowState(window.windowState() ^ Qt::WindowFullScreen);
    window.setWindowState(window.windowState() | Qt::WindowFullScreen);

    shop::MyApp root(&window, shop::PreferenceStore::instance());
    shop::registerScreens(root.navigator());
    root.showFirstScreen();
    window.show();
    return QApplication::exec();
}
