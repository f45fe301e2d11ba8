#pragma once

// Every key of the preference store, with the values the program writes. Stored files hold
// exactly these names, so they are never renamed.
namespace shop::keys {

inline constexpr char vir[] = "vir";             // text: "yes" once the shop is registered
inline constexpr char boutique[] = "boutique";   // text: shop name
inline constexpr char telephone[] = "telephone"; // text: shop phone without country prefix
inline constexpr char facebook[] = "facebook";   // text: shop web link (QR codes)
inline constexpr char logo[] = "logo";           // text: path of the logo picture
inline constexpr char RCN[] = "RCN";             // text: commercial-register number
inline constexpr char NIF[] = "NIF";             // text: tax identification number
inline constexpr char SIF[] = "SIF";             // text: statistical number ("NIS:")
inline constexpr char adrasse[] = "adrasse";     // text: shop address
inline constexpr char typedeboutique[] = "typedeboutique"; // text: shop kind, unset = general
inline constexpr char motdepass[] = "motdepass";           // text: "yes" administrator, "no" other
inline constexpr char user[] = "user";                     // text: `nom` of the signed-in user
inline constexpr char langage[] = "langage"; // text: "Francer" or "arabe"; unset = Arabic
inline constexpr char red[] = "red";         // whole number 0..255
inline constexpr char green[] = "green";     // whole number 0..255
inline constexpr char blue[] = "blue";       // whole number 0..255
inline constexpr char alpha[] = "alpha";     // real 0.0..1.0
inline constexpr char stock[] = "stock";     // whole number: low-stock threshold
inline constexpr char date[] = "date";       // whole number: months ahead for expiry
inline constexpr char choix[] = "choix";     // list of texts: product kinds
inline constexpr char type_de_recherche[] = "type_de_recherche"; // text: "nom", "prix", "date"
inline constexpr char themeMode[] = "theme_mode_state";          // text: JSON of the theme switcher

} // namespace shop::keys

namespace shop::values {

inline constexpr char yes[] = "yes";
inline constexpr char no[] = "no";
inline constexpr char francer[] = "Francer";
inline constexpr char arabe[] = "arabe";
inline constexpr char shopPhone[] = "telphone";
inline constexpr char shopClothing[] = "vetement";
inline constexpr char shopCosmetics[] = "Cosmitique";
inline constexpr char searchByName[] = "nom";
inline constexpr char searchByPrice[] = "prix";
inline constexpr char searchByDate[] = "date";

} // namespace shop::values
