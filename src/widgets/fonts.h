#pragma once

#include <QStringList>

namespace shop {

// Registers the typefaces compiled into the program (Staatliches, Oswald, Share Tech Mono and
// the Arabic face, the icon font) once, and answers the families that loaded.
QStringList registerFonts();

// Family used for Arabic text.
inline constexpr char arabicFamily[] = "Noto Naskh Arabic";

} // namespace shop
