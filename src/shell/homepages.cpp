#include "homepages.h"

#include "settings/preferencekeys.h"

namespace shop {
namespace {
constexpr HomePage kPages[kHomePageCount] = {
    {"point de vente", "نقطة البيع", "enter", false},
    {"Stock", "المخزون", "stock", true},
    {"Vente", "المبيعات,", "vente_details", true},
    {"Ajouter produit", "إضافة منتجات'", "add", false},
    {"Crédit", "الديون", "cridi", false},
    {"tableau de bord", "لوحة التحكم", "state", true},
    {"Client", "الزبائن", "ckientachat", true},
    {"Utilisateur", "المستخدمين", "paramaitre", true},
    {" Historique  des Utilisateur", "أرشيف المستخدمين ", "sortie", true},
    {" list des Utilisateur", "قائمةالمستخدمين ", "userh", true},
    {"Fournisseurs", "الموردين", "fournisseur", true},
    {"Paramètre", "الإعدادات", "para", true},
};
} // namespace

const HomePage& homePage(int index)
{
    return kPages[qBound(0, index, kHomePageCount - 1)];
}

QString homePageScreen(int index, const QString& adminFlag)
{
    const HomePage& page = homePage(index);
    if (page.adminOnly && adminFlag != QLatin1String(values::yes))
        return QStringLiteral("stop");
    return QString::fromLatin1(page.screen);
}

} // namespace shop
