/*
 * Supplier product suggestions: fromjason copies five texts of a row into a userrr through
 * search::fromTexts, and getuser has the shared search loader fetch vessale.php and filter on
 * nomfornuseur.
 */
#include "records/kistfourniseur.h"

#include "records/searchloader.h"

namespace shop::kistfourniseur {

Result<userrr> userrr::fromjason(const ServerRow& row)
{
    return search::fromTexts<userrr>(row, {
                                              {u"nomproduit", &userrr::nomproduit},
                                              {u"codebar", &userrr::codebar},
                                              {u"time", &userrr::time},
                                              {u"nomfornuseur", &userrr::nomfornuseur},
                                              {u"numfornuseur", &userrr::numfornuseur},
                                          });
}

void userrrApi::getuser(const QString& query, QObject* context, Callback done)
{
    // The lambda names the member the query is compared against, as a pointer to member.
    search::getMatching<userrr>(QStringLiteral("vessale.php"), query, context, std::move(done),
                                [] { return &userrr::nomfornuseur; });
}

} // namespace shop::kistfourniseur
