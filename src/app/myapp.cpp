#include "myapp.h"

#include "settings/preferencestore.h"
#include "widgets/focusclearer.h"
#include "widgets/language.h"
#include "widgets/navigator.h"
#include "widgets/qtlanguage.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>

#include <utility>

namespace shop {
namespace {
QPointer<MyApp>& running()
{
    static QPointer<MyApp> app;
    return app;
}
} // namespace

MyApp::MyApp(QMainWindow* window, PreferenceStore& store, QObject* parent)
    : QObject(parent), m_window(window), m_stack(new QStackedWidget(window)),
      m_platformPalette(platformPalette),
      // The desktop's appearance as the program starts; a switch arrives as a theme change.
      m_systemDark(paletteIsDark(m_platformPalette()))
{
    running() = this;
    m_window->setCentralWidget(m_stack);
    m_window->setWindowTitle(QString()); // no application title is shown
    m_navigator = new Navigator(m_stack, this);
    Navigator::setInstance(m_navigator);

    m_switcher = new ThemeSwitcher(
        store, ThemeMode::Light, [this] { return m_systemDark; }, this);
    ThemeSwitcher::setInstance(m_switcher);
    connect(m_switcher, &ThemeSwitcher::themeChanged, this, [](bool dark) { applyTheme(dark); });
    applyTheme(m_switcher->isDark());
    new QtLanguage(store, this);

    // Preferences that could not be written (a full disk) are kept for this run only: told
    // once, so that the shop does not learn at the next start that its name or language is gone.
    connect(&store, &PreferenceStore::notWritten, this, [this, &store](const QString& path) {
        if (std::exchange(m_toldPreferences, true))
            return;
        const Language language = Language::read(store);
        auto* box = new QMessageBox(
            QMessageBox::Warning, QString(),
            language
                .pick(u"Les réglages n'ont pas pu être enregistrés dans %1 (disque plein ou "
                      u"dossier en lecture seule). Les changements restent valables jusqu'à "
                      u"la fermeture du programme : libérez de la place pour qu'ils soient "
                      u"gardés.",
                      u"تعذر حفظ الإعدادات في %1 (القرص ممتلئ أو المجلد للقراءة فقط). تبقى "
                      u"التغييرات صالحة حتى إغلاق البرنامج: وفر مساحة كي تحفظ.")
                .arg(QChar(0x2066) + path + QChar(0x2069)),
            QMessageBox::Ok, m_window);
        box->setObjectName(QStringLiteral("preferencesNotWritten"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setLayoutDirection(language.direction());
        box->open();
    });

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

void MyApp::setPlatformPalette(std::function<QPalette()> read)
{
    m_platformPalette = std::move(read);
}

bool MyApp::eventFilter(QObject* watched, QEvent* event)
{
    // The platform sends a theme change to every window once its palette has changed. The
    // desktop's appearance is followed in every mode, so that switching to the system mode
    // later shows the desktop as it is by then; the switcher redraws only in the system mode.
    if (watched == m_window && event->type() == QEvent::ThemeChange) {
        const bool dark = paletteIsDark(m_platformPalette());
        if (dark != m_systemDark) {
            m_systemDark = dark;
            m_switcher->systemAppearanceChanged();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shop
