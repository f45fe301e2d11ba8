#include "app/screens.h"

#include "access/ins.h"
#include "access/inscription.h"
#include "access/pro.h"
#include "accounts/cridi.h"
#include "admin/para.h"
#include "documents/barr.h"
#include "documents/garanter.h"
#include "widgets/navigator.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "platform/examplebrowser.h"
#include "sales/state.h"
#include "shell/myhomepage.h"
#include "shell/rd.h"
#include "shell/stop.h"
#include "stock/add.h"
#include "stock/fournisseur.h"
#include "stock/stock.h"

namespace shop {

void registerScreens(Navigator& navigator)
{
    navigator.registerScreen(QStringLiteral("ins"), [](const QVariantMap&) { return new ins; });
    navigator.registerScreen(QStringLiteral("inscription"),
                             [](const QVariantMap&) { return new inscription; });
    navigator.registerScreen(QStringLiteral("pro"), [](const QVariantMap&) { return new pro; });
    navigator.registerScreen(QStringLiteral("MyHomePage"),
                             [](const QVariantMap&) { return new MyHomePage; });
    navigator.registerScreen(QStringLiteral("enter"), [](const QVariantMap& a) {
        return new enter(a.value(QStringLiteral("nomboutique")).toString());
    });
    navigator.registerScreen(QStringLiteral("enter3"), [](const QVariantMap&) { return new enter3; });
    navigator.registerScreen(QStringLiteral("stop"), [](const QVariantMap&) { return new stop; });
    navigator.registerScreen(QStringLiteral("rd"), [](const QVariantMap&) { return new rd; });
    navigator.registerScreen(QStringLiteral("state"), [](const QVariantMap&) { return new state; });
    navigator.registerScreen(QStringLiteral("banner"),
                             [](const QVariantMap&) { return new ExampleBrowser; });
    navigator.registerScreen(QStringLiteral("add"), [](const QVariantMap&) { return new add; });
    navigator.registerScreen(QStringLiteral("fournisseur"),
                             [](const QVariantMap&) { return new fournisseur; });
    navigator.registerScreen(QStringLiteral("stock"), [](const QVariantMap&) { return new stock; });
    navigator.registerScreen(QStringLiteral("cridi"), [](const QVariantMap&) { return new cridi; });
    navigator.registerScreen(QStringLiteral("garanter"), [](const QVariantMap& a) {
        const auto value = [&a](const char* key) { return a.value(QLatin1String(key)).toString(); };
        return new garanter(value("nomproduit"), value("boutique"), value("prixt"), value("numbon"),
                            value("nom"), value("adrasse"), value("telephone"));
    });
    navigator.registerScreen(QStringLiteral("para"), [](const QVariantMap&) { return new para; });
    navigator.registerScreen(QStringLiteral("barr"), [](const QVariantMap&) { return new barr; });
}

} // namespace shop
