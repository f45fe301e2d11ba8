/*
 * Finds the user row a typed phone and password sign in as, and maps a role to the stored
 * administrator flag.
 */
#include "loginrules.h"

#include "platform/passwordhash.h"
#include "settings/preferencekeys.h"

namespace shop {

std::optional<LoginMatch> findLogin(const QList<ServerRow>& users, const QString& phone,
                                    const QString& password)
{
    if (phone.isEmpty() || password.isEmpty())
        return std::nullopt;
    for (const ServerRow& row : users) {
        // The exact phone match comes first, so the costly password verification runs only on rows
        // with that card.
        if (row.value(u"card") != phone)
            continue;
        if (!passwordMatches(password, row.value(u"mot_de_pass")))
            continue;
        return LoginMatch{row.value(u"nom"), row.value(u"prenom"), row.value(u"card"),
                          row.value(u"role")};
    }
    return std::nullopt;
}

QString adminFlagFor(const QString& role)
{
    // Any other role, empty included, gives no.
    return QLatin1String(role == QLatin1String("plm") ? values::yes : values::no);
}

} // namespace shop
