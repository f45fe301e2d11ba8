#pragma once

#include <QObject>
#include <QPalette>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QWidget;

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

// WCAG contrast ratio of two colours (their alpha ignored), from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// The grey a text field's edge is drawn in on a page of that colour: 3 : 1 from it.
QColor fieldEdge(const QColor& page);

// The colour a fill with some transparency shows over `under`.
QColor shownOver(const QColor& fill, const QColor& under);

// The ink (white or black) for texts and icons on `fill`, which may be see-through, as it
// shows over the window of the theme applied now: the one that stands out more. The theme
// colour the user picks can be light or dark; a fixed white on it does not read on a light
// pick, nor on a see-through fill over the light window.
QColor inkOn(const QColor& fill);

// `wanted`, made darker or lighter (towards inkOn(fill)) only as far as it takes to stand
// out `ratio` to one on `fill` over the window of the theme applied now: a red stays red.
QColor readableOn(const QColor& wanted, const QColor& fill, double ratio = 4.5);

// Calls `apply` with inkOn(fill) now and again each time the theme changes while `host`
// lives, for texts and icons drawn on a fill of the host's own.
void followInk(QWidget* host, const QColor& fill, std::function<void(const QColor& ink)> apply);

// `wanted` where it stands out `ratio` to one on `fill` (over the window of the theme applied
// now), else inkOn(fill): a white text on a colour stays white wherever white reads on it (3 to
// one is enough for an icon). An invalid `wanted` gives inkOn(fill).
QColor keptOrInk(const QColor& wanted, const QColor& fill, double ratio = 4.5);

// The style sheet of a flat push button filled with the opaque `fill` and written in
// keptOrInk(wanted, fill), with `more` (say "padding: 6px;") added to the rule. With the
// keyboard's focus it shows a ring in its ink.
QString filledButtonSheet(const QColor& fill, const QColor& wanted, const QString& more = {});

// Calls `apply` now and again each time the theme shown changes while `host` lives, for
// colours worked out from the theme's window (readableOn over a see-through or no fill).
void followTheme(QWidget* host, std::function<void()> apply);

// Fills the line edit `field` with the opaque `fill` and writes its text and its hint in the ink
// that reads on it (the theme's own text is light at night, and a light fill stays light). `more`
// (say "border-radius: 7px;") is added to the rule. Its icons are the caller's: paint them in
// inkOn(fill).
void fillLineEdit(QLineEdit* field, const QColor& fill, const QString& more = {});

// The style sheet text "color: c;" with `wanted` made readable on the window of the theme
// applied now (readableOn over no fill of its own): a red message stays red in both themes.
QString readableTextSheet(const QColor& wanted);

// Gives `widget` (a message on the window's ground) the style sheet readableTextSheet(wanted)
// now and again each time the theme changes.
void followReadableText(QWidget* widget, const QColor& wanted);

// Whether a palette is a dark one: its window colour is dark.
// A push button written in `wanted`, made darker or lighter as far as it takes to read on the
// button as the style paints it (lighter than the palette's button colour, more so focused or
// pressed), in the theme shown and in each theme shown later.
void followReadableButtonText(QAbstractButton* button, const QColor& wanted);

bool paletteIsDark(const QPalette& palette);

// The palette the platform gives the program when it sets none of its own, which follows the
// desktop's light or dark appearance. Once a theme is applied the application palette is ours,
// so it tells nothing about the desktop; this sets ours aside for the reading and puts it back.
QPalette platformPalette();

} // namespace shop
