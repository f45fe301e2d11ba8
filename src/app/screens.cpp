#include "app/screens.h"

#include "access/ins.h"
#include "access/inscription.h"
#include "access/pro.h"
#include "admin/update.h"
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
    navigator.registerScreen(QStringLiteral("update"), [](const QVariantMap& a) {
        return new update(installer::Expected{a.value(QStringLiteral("sha256")).toByteArray(),
                                              a.value(QStringLiteral("sig")).toByteArray()});
    });
}

} // namespace shop
