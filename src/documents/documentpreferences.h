#pragma once

#include <QString>

namespace shop {

// The shop preferences a document screen reads once when it opens. Unset keys read as empty
// texts.
struct DocumentPreferences {
    QString telephone; // shop phone without country prefix
    QString facebook;  // shop web link
    QString logo;      // path of the logo picture
    QString user;      // name of the signed-in user (the seller)
    QString boutique;  // shop name
};

// Sale tickets, sales sheet, repair sheet, warranty: `telephone`, `facebook`, `logo` and
// `user`, each written to the console as it is read.
DocumentPreferences getmotdepass();

// Label sheet, shop QR card: `boutique`, `logo`, `facebook` and `telephone`; the shop name
// and the logo path go to the console.
DocumentPreferences getboutique();

} // namespace shop
