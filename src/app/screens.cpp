/*
 * Maps each screen name to a factory that builds the screen from the navigator's argument map, so
 * opening a screen needs only its name. Screens that can also be home pages get a back bar in the
 * stored theme colour only when the arguments carry a true back. enter2 is always wrapped,
 * paramaitre receives the flag itself and riparatione is always built with true. Argument values
 * missing from the map come out empty or false.
 */
#include "app/screens.h"

#include "access/ins.h"
#include "access/inscription.h"
#include "access/pro.h"
#include "accounts/cridi.h"
#include "accounts/reparation2.h"
#include "accounts/riparatione.h"
#include "admin/historique.h"
#include "admin/opp.h"
#include "admin/para.h"
#include "admin/paramaitre.h"
#include "admin/sortie.h"
#include "admin/update.h"
#include "admin/userh.h"
#include "counter/enter.h"
#include "counter/enter3.h"
#include "documents/barr.h"
#include "documents/garanter.h"
#include "platform/examplebrowser.h"
#include "sales/ckientachat.h"
#include "sales/state.h"
#include "sales/vente_details.h"
#include "settings/preferencestore.h"
#include "shell/alertpages.h"
#include "shell/enter2.h"
#include "shell/myhomepage.h"
#include "shell/rd.h"
#include "shell/stop.h"
#include "shell/themee.h"
#include "stock/add.h"
#include "stock/fournisseur.h"
#include "stock/stock.h"
#include "widgets/appbar.h"
#include "widgets/navigator.h"
#include "widgets/themecolour.h"

namespace shop {
namespace {

QColor themeColour()
{
    // Read again at each screen creation, so a colour changed in the preferences shows on the next
    // screen opened.
    return ThemeColour::read(PreferenceStore::instance()).colour();
}

// Screens that are also home pages get their back arrow only when pushed with "back".
QWidget* pushedWithBack(QWidget* screen, const QVariantMap& args)
{
    // A missing back key reads as false, so a screen opened without arguments appears without a
    // back arrow.
    return args.value(QStringLiteral("back")).toBool() ? withBackBar(screen, themeColour())
                                                       : screen;
}

} // namespace

void registerScreens(Navigator& navigator)
{
    // ins is the name the root application looks up for its first screen; if it is not registered,
    // an empty page is shown.
    navigator.registerScreen(QStringLiteral("ins"), [](const QVariantMap&) { return new ins; });
    navigator.registerScreen(QStringLiteral("inscription"),
                             [](const QVariantMap&) { return new inscription; });
    navigator.registerScreen(QStringLiteral("pro"), [](const QVariantMap&) { return new pro; });
    navigator.registerScreen(QStringLiteral("MyHomePage"),
                             [](const QVariantMap&) { return new MyHomePage; });
    navigator.registerScreen(QStringLiteral("enter"), [](const QVariantMap& a) {
        // The shop's name arrives under nomboutique; without that key the screen is built with an
        // empty name.
        return pushedWithBack(new enter(a.value(QStringLiteral("nomboutique")).toString()), a);
    });
    navigator.registerScreen(QStringLiteral("enter3"),
                             [](const QVariantMap&) { return new enter3; });
    navigator.registerScreen(QStringLiteral("stop"), [](const QVariantMap&) { return new stop; });
    navigator.registerScreen(QStringLiteral("rd"), [](const QVariantMap&) { return new rd; });
    navigator.registerScreen(QStringLiteral("notifc"),
                             [](const QVariantMap&) { return new notifc; });
    navigator.registerScreen(QStringLiteral("notifc1"),
                             [](const QVariantMap&) { return new notifc1; });
    navigator.registerScreen(QStringLiteral("state"), [](const QVariantMap&) { return new state; });
    navigator.registerScreen(QStringLiteral("vente_details"), [](const QVariantMap& a) {
        return pushedWithBack(new vente_details, a);
    });
    navigator.registerScreen(QStringLiteral("ckientachat"), [](const QVariantMap& a) {
        return pushedWithBack(new ckientachat, a);
    });
    // banner opens the browser page bare, whatever the arguments hold.
    navigator.registerScreen(QStringLiteral("banner"),
                             [](const QVariantMap&) { return new ExampleBrowser; });
    navigator.registerScreen(QStringLiteral("add"),
                             [](const QVariantMap& a) { return pushedWithBack(new add, a); });
    navigator.registerScreen(QStringLiteral("fournisseur"), [](const QVariantMap& a) {
        return pushedWithBack(new fournisseur, a);
    });
    navigator.registerScreen(QStringLiteral("stock"),
                             [](const QVariantMap& a) { return pushedWithBack(new stock, a); });
    navigator.registerScreen(QStringLiteral("enter2"), [](const QVariantMap&) {
        return withBackBar(new enter2, themeColour()); // always pushed
    });
    navigator.registerScreen(QStringLiteral("themee"),
                             [](const QVariantMap&) { return new themee; });
    navigator.registerScreen(QStringLiteral("update"), [](const QVariantMap& a) {
        // The expected hash and signature pass as raw bytes; a missing key puts empty bytes in
        // Expected.
        return new update(installer::Expected{a.value(QStringLiteral("sha256")).toByteArray(),
                                              a.value(QStringLiteral("sig")).toByteArray()});
    });
    navigator.registerScreen(QStringLiteral("cridi"),
                             [](const QVariantMap& a) { return pushedWithBack(new cridi, a); });
    navigator.registerScreen(QStringLiteral("garanter"), [](const QVariantMap& a) {
        // Each garanter field is read as text by its key; a missing key gives an empty string in
        // that position.
        const auto value = [&a](const char* key) { return a.value(QLatin1String(key)).toString(); };
        return new garanter(value("nomproduit"), value("boutique"), value("prixt"), value("numbon"),
                            value("nom"), value("adrasse"), value("telephone"));
    });
    navigator.registerScreen(QStringLiteral("para"), [](const QVariantMap&) { return new para; });
    navigator.registerScreen(QStringLiteral("barr"), [](const QVariantMap&) { return new barr; });
    navigator.registerScreen(QStringLiteral("opp"), [](const QVariantMap&) { return new opp; });
    navigator.registerScreen(QStringLiteral("paramaitre"), [](const QVariantMap& a) {
        // paramaitre gets the back flag as a constructor argument instead of being wrapped, so the
        // screen sets up its own arrow.
        return new paramaitre(a.value(QStringLiteral("back")).toBool());
    });
    navigator.registerScreen(QStringLiteral("userh"),
                             [](const QVariantMap& a) { return pushedWithBack(new userh, a); });
    navigator.registerScreen(QStringLiteral("sortie"),
                             [](const QVariantMap& a) { return pushedWithBack(new sortie, a); });
    // historique, like the other bare screens here, ignores any back flag in its arguments.
    navigator.registerScreen(QStringLiteral("historique"),
                             [](const QVariantMap&) { return new historique; });
    navigator.registerScreen(QStringLiteral("reparation2"),
                             [](const QVariantMap&) { return new reparation2; });
    navigator.registerScreen(QStringLiteral("riparatione"), [](const QVariantMap&) {
        return new riparatione(true); // always pushed: from the home bar, the archive, a counter
    });
}

} // namespace shop
