#pragma once

#include <QObject>
#include <QPalette>

#include <functional>
#include <memory>

class QMainWindow;
class QStackedWidget;

namespace shop {

class FocusClearer;
class Navigator;
class PreferenceStore;
class ThemeSwitcher;

// The root application: the main window with its navigator, the light and dark themes and the
// switcher that remembers the mode, and the click-away focus clearing. Its first screen is the
// shop registration, which replaces itself by the login once the shop is registered.
class MyApp : public QObject
{
    Q_OBJECT
public:
    MyApp(QMainWindow* window, PreferenceStore& store, QObject* parent = nullptr);
    ~MyApp() override;

    Navigator& navigator() { return *m_navigator; }
    ThemeSwitcher& themeSwitcher() { return *m_switcher; }

    // The running root application.
    static MyApp* instance();

    // Shows the first screen: `ins` when registered, else an empty page.
    void showFirstScreen();

    // Where the desktop's palette is read at each theme change (the platform's by default);
    // tests stand in for a desktop that switches between light and dark.
    void setPlatformPalette(std::function<QPalette()> read);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow* m_window;
    QStackedWidget* m_stack;
    Navigator* m_navigator;
    ThemeSwitcher* m_switcher;
    FocusClearer* m_focusClearer;
    std::function<QPalette()> m_platformPalette;
    bool m_systemDark; // the desktop's appearance, kept apart from the palette we apply
    bool m_toldPreferences = false; // a failed write of the preferences was told
};

} // namespace shop
