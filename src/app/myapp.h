#pragma once

#include <QObject>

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

    // The running root application (the theme page toggles its switcher).
    static MyApp* instance();

    // Shows the first screen: `ins` when registered, else an empty page.
    void showFirstScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow* m_window;
    QStackedWidget* m_stack;
    Navigator* m_navigator;
    ThemeSwitcher* m_switcher;
    FocusClearer* m_focusClearer;
    bool m_systemDark;
};

} // namespace shop
