#include "myapp.h"

#include "widgets/focusclearer.h"
#include "widgets/navigator.h"
#include "settings/preferencestore.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QStackedWidget>

namespace shop {
namespace {
QPointer<MyApp>& running()
{
    static QPointer<MyApp> app;
    return app;
}

bool paletteIsDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}
} // namespace

MyApp::MyApp(QMainWindow* window, PreferenceStore& store, QObject* parent)
    : QObject(parent), m_window(window), m_stack(new QStackedWidget(window)),
      // Qt 6.4 reports no colour scheme of its own: the palette the platform gave the
      // application before ours is the system's appearance.
      m_systemDark(paletteIsDark(QGuiApplication::palette()))
{
    running() = this;
    m_window->setCentralWidget(m_stack);
    m_window->setWindowTitle(QString()); // no application title is shown
    m_navigator = new Navigator(m_stack, this);
    Navigator::setInstance(m_navigator);

    m_switcher = new ThemeSwitcher(store, ThemeMode::Light, [this] { return m_systemDark; }, this);
    connect(m_switcher, &ThemeSwitcher::themeChanged, this, [](bool dark) { applyTheme(dark); });
    applyTheme(m_switcher->isDark());

    m_focusClearer = new FocusClearer(this);
    qApp->installEventFilter(m_focusClearer);
    m_window->installEventFilter(this);
}

MyApp::~MyApp()
{
    if (qApp)
        qApp->removeEventFilter(m_focusClearer);
}

MyApp* MyApp::instance()
{
    return running();
}

void MyApp::showFirstScreen()
{
    QWidget* first = m_navigator->hasScreen(QStringLiteral("ins"))
                         ? m_navigator->create(QStringLiteral("ins"))
                         : new QWidget;
    m_navigator->replace(first);
}

bool MyApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::ThemeChange) {
        const bool dark = paletteIsDark(QGuiApplication::palette());
        // Our own palette changes raise no appearance change of the system.
        if (m_switcher->mode() == ThemeMode::System && dark != m_systemDark) {
            m_systemDark = dark;
            m_switcher->systemAppearanceChanged();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shop
