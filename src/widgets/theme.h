#pragma once

#include <QObject>
#include <QPalette>

#include <functional>

namespace shop {

class PreferenceStore;

// The two themes of the program: light with a deep-purple accent, dark with an amber one.
enum class ThemeMode { Light = 0, Dark = 1, System = 2 };

QPalette lightPalette();
QPalette darkPalette();

// Keeps the current theme mode, applies the matching theme and remembers the mode in the
// preference store as the JSON text {"theme_mode": n, "default_theme_mode": n}.
class ThemeSwitcher : public QObject
{
    Q_OBJECT
public:
    // Tells whether the operating system currently prefers a dark appearance.
    using SystemIsDark = std::function<bool()>;

    ThemeSwitcher(PreferenceStore& store, ThemeMode initial, SystemIsDark systemIsDark,
                  QObject* parent = nullptr);

    // The switcher of the running program (set by the root application), so that a screen can
    // toggle the theme without reaching up to the application.
    static ThemeSwitcher* instance();
    static void setInstance(ThemeSwitcher* switcher);

    ThemeMode mode() const { return m_mode; }
    ThemeMode defaultMode() const { return m_default; }
    bool isDark() const;

    // Light -> dark -> system -> light; applies and stores the new state at once.
    void toggle();
    // The operating system's appearance changed: matters only while the mode is system.
    void systemAppearanceChanged();

signals:
    // The theme to show changed (also emitted once the stored mode is read at start).
    void themeChanged(bool dark);

private:
    void save();

    PreferenceStore& m_store;
    ThemeMode m_mode;
    ThemeMode m_default;
    SystemIsDark m_systemIsDark;
};

// Applies a theme to the whole application: Fusion style with our palette.
void applyTheme(bool dark);

// Whether a palette is a dark one: its window colour is dark.
bool paletteIsDark(const QPalette& palette);

// The palette the platform gives the program when it sets none of its own, which follows the
// desktop's light or dark appearance. Once a theme is applied the application palette is ours,
// so it tells nothing about the desktop; this sets ours aside for the reading and puts it back.
QPalette platformPalette();

} // namespace shop
