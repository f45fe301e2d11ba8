/*
 * Maps vessale.php rows to userr records and chooses, from the search preference, which member the
 * shared search loader compares.
 */
#include "records/datarecherche.h"

#include "records/searchloader.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"

namespace shop::datarecherche {

Result<userr> userr::fromjason(const ServerRow& row)
{
    // The third list names keys a row must carry as text without filling a member.
    return search::fromTexts<userr>(row,
                                    {
                                        {u"nomproduit", &userr::nomproduit},
                                        {u"codebar", &userr::codebar},
                                        {u"time", &userr::time},
                                        {u"prixt", &userr::prixt},
                                    },
                                    {u"numfornuseur"});
}

void userrApi::getuser(const QString& query, QObject* context, Callback done)
{
    search::getMatching<userr>(QStringLiteral("vessale.php"), query, context, std::move(done), [] {
        // An unset preference becomes an empty text, which matches neither value and falls through
        // to time.
        const QString field = PreferenceStore::instance()
                                  .text(QString::fromLatin1(keys::type_de_recherche))
                                  .value_or(QString());
        // Exact comparison with the stored preference text: any other spelling or case also falls
        // through to time.
        if (field == QLatin1StringView(values::searchByPrice))
            return &userr::prixt;
        if (field == QLatin1StringView(values::searchByName))
            return &userr::nomproduit;
        return &userr::time;
    });
}

} // namespace shop::datarecherche
