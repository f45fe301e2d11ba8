/*
 * Decodes crid1.php rows into credit-client suggestions and filters them by phone through the
 * shared search loader.
 */
#include "records/numiro.h"

#include "records/searchloader.h"

namespace shop::numiro {

Result<users> users::fromjason(const ServerRow& row)
{
    // The last argument names prenom as a key that each row must carry as text, although no field
    // keeps it.
    return search::fromTexts<users>(row,
                                    {
                                        {u"telephone", &users::telephone},
                                        {u"nom", &users::nom},
                                    },
                                    {u"prenom"});
}

void userDatasa::getuser(const QString& query, QObject* context, Callback done)
{
    search::getMatching<users>(QStringLiteral("crid1.php"), query, context, std::move(done),
                               [] { return &users::telephone; });
}

} // namespace shop::numiro
