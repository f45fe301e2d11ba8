#include "accounts/creditpayment.h"
#include "app/myapp.h"
#include "app/screens.h"
#include "platform/bannerengine.h"
#include "platform/cloudstore.h"
#include "platform/processlaunch.h"
#include "settings/outsidesettings.h"
#include "settings/preferencestore.h"
#include "settings/version.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // Named first: the outside settings are found by the program's name.
    QCoreApplication::setApplicationName(QStringLiteral("shop"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SHOP_VERSION_TEXT));
    // The web banner's browser engine is loaded only for a banner page, and before the
    // application object exists: it sets up OpenGL sharing with the widgets as that object
    // starts. Without it no OpenGL is opened at all (with Mesa's llvmpipe that alone is tens
    // of MB).
    if (!shop::outsideValue(shop::Outside::BannerUrl).isEmpty()) {
        QString error;
        if (shop::loadBannerEngine(&error))
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        else
            QTextStream(stderr) << "the web banner's browser engine: " << error << Qt::endl;
    }
    QApplication app(argc, argv);
    shop::registerFonts();
    shop::setQuickSaleWindow(shop::startedAsQuickSale(QCoreApplication::arguments()));

    // The cloud store addresses the configured project; without one, each cloud call fails
    // at once with a console line and the program goes on.
    shop::CloudStore::initialise();
    shop::CreditPayment::holdRowsOfKeptPayments();

    // The main window: report its size, lift the maximum size and go full screen. (There is
    // no status bar to colour on a desktop.)
    QMainWindow window;
    QTextStream(stdout) << "window size: " << window.size().width() << "x" << window.size().height()
                        << Qt::endl;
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
    // A quick-sale window opens over the counter: the keyboard is its own at once (without a
    // window manager nobody gives it), so Escape on its login closes it.
    if (shop::isQuickSaleWindow())
        window.activateWindow();
    return QApplication::exec();
}
