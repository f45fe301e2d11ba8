/*
 * Holds the side menu's twelve pages in a fixed table and turns a menu index into the navigator
 * screen it opens. An out-of-range index is clamped, and a gated page is sent to the access-denied
 * screen when the administrator flag does not match.
 */
#include "homepages.h"

#include "settings/preferencekeys.h"

namespace shop {
namespace {
constexpr HomePage kPages[kHomePageCount] = {
    {"point de vente", "نقطة البيع", "enter", "point_of_sale", false},
    {"Stock", "المخزون", "stock", "inventory", true},
    {"Vente", "المبيعات", "vente_details", "credit_card", true},
    {"Ajouter produit", "إضافة منتجات", "add", "add_shopping_cart", false},
    {"Crédit", "الديون", "cridi", "account_balance_wallet", false},
    {"tableau de bord", "لوحة التحكم", "state", "dashboard", true},
    {"Client", "الزبائن", "ckientachat", "people", true},
    {"Utilisateur", "المستخدمين", "paramaitre", "manage_accounts", true},
    {" Historique  des Utilisateur", "أرشيف المستخدمين ", "sortie", "history", true},
    {" list des Utilisateur", "قائمةالمستخدمين ", "userh", "person_add", true},
    {"Fournisseurs", "الموردين", "fournisseur", "add_business", true},
    {"Paramètre", "الإعدادات", "para", "settings", true},
};
} // namespace

const HomePage& homePage(int index)
{
    // An out-of-range index is clamped to the nearest end: -1 gives the first page, "point de
    // vente", and 15 gives the last, "Paramètre".
    return kPages[qBound(0, index, kHomePageCount - 1)];
}

QString homePageScreen(int index, const QString& adminFlag)
{
    const HomePage& page = homePage(index);
    // The flag must equal values::yes exactly. For example, index 1 ("Stock") with any other flag
    // gives "stop", while index 0 always gives "enter".
    if (page.adminOnly && adminFlag != QLatin1String(values::yes))
        return QStringLiteral("stop");
    return QString::fromLatin1(page.screen);
}

} // namespace shop
