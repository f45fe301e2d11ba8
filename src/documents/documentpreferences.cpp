/*
 * Reads the shop preferences a document screen needs from the PreferenceStore singleton, one key
 * at a time, into DocumentPreferences.
 */
#include "documents/documentpreferences.h"

#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"

#include <QDebug>

namespace shop {
namespace {

QString read(const char* key)
{
    // An unset key gives a null QString, and the keys are Latin-1 C strings.
    return PreferenceStore::instance().text(QString::fromLatin1(key)).value_or(QString());
}

} // namespace

DocumentPreferences getmotdepass()
{
    DocumentPreferences prefs;
    prefs.telephone = read(keys::telephone);
    qDebug().noquote() << "telephone:" << prefs.telephone;
    prefs.facebook = read(keys::facebook);
    qDebug().noquote() << "facebook:" << prefs.facebook;
    prefs.logo = read(keys::logo);
    qDebug().noquote() << "logo:" << prefs.logo;
    // Only getmotdepass() reads the user; getboutique() leaves it null.
    prefs.user = read(keys::user);
    qDebug().noquote() << "user:" << prefs.user;
    return prefs;
}

DocumentPreferences getboutique()
{
    DocumentPreferences prefs;
    // Only getboutique() reads the shop name; getmotdepass() leaves `boutique` null.
    prefs.boutique = read(keys::boutique);
    prefs.logo = read(keys::logo);
    prefs.facebook = read(keys::facebook);
    prefs.telephone = read(keys::telephone);
    qDebug().noquote() << "boutique:" << prefs.boutique << "logo:" << prefs.logo;
    return prefs;
}

} // namespace shop
