/*
 * Client phone suggestions: fromjason copies a row's numtelephone and nom texts into a user, and
 * getuser has the shared search loader fetch getclient.php and filter on numtelephone.
 */
#include "records/getclienttt.h"

#include "records/searchloader.h"

namespace shop::getclienttt {

Result<user> user::fromjason(const ServerRow& row)
{
    return search::fromTexts<user>(row, {
                                            {u"numtelephone", &user::numtelephone},
                                            {u"nom", &user::nom},
                                        });
}

void userData::getuser(const QString& query, QObject* context, Callback done)
{
    search::getMatching<user>(QStringLiteral("getclient.php"), query, context, std::move(done),
                              [] { return &user::numtelephone; });
}

} // namespace shop::getclienttt
