#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <optional>

// Material Icons, drawn from the icon font compiled into the program. Every screen takes its
// icons from here, by the icon's Material name ("person", "lock", "search_off" ...).
namespace shop::icons {

// The icon font's family name.
inline constexpr char kFamily[] = "Material Icons";

// The names the screens use; a test checks that each one is a glyph of the font. Add a name
// here when a screen starts using it.
QStringList usedNames();

// The font's character for `name`, or none when the font has no such icon.
std::optional<char32_t> codepoint(const QString& name);

// The icon font at a pixel size, for labels that show a glyph as text.
QFont font(int pixelSize);

// The glyph of `name` as text (empty when unknown), to show in a label set to font().
QString glyph(const QString& name);

// An icon painting the glyph in `colour` at whatever size a view asks, crisp at the screen's
// pixel ratio. A selected item shows it in `selected` (white by default); a disabled one greyed.
// Without a colour it takes the text colour of the theme shown when it is painted, so that it
// reads on the fields and pages of the light and the dark theme alike.
QIcon icon(const QString& name, const QColor& colour = QColor(),
           const QColor& selected = Qt::white);

} // namespace shop::icons
