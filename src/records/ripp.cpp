/*
 * Decodes repartion.php rows into repair-client suggestions and filters them by phone through the
 * shared search loader.
 */
#include "records/ripp.h"

#include "records/searchloader.h"

namespace shop::ripp {

Result<user> user::fromjason(const ServerRow& row)
{
    // Each row must carry numbon as text, although no field keeps it.
    return search::fromTexts<user>(row,
                                   {
                                       {u"phone", &user::phone},
                                       {u"nom", &user::nom},
                                   },
                                   {u"numbon"});
}

void userData::getuser(const QString& query, QObject* context, Callback done)
{
    search::getMatching<user>(QStringLiteral("repartion.php"), query, context, std::move(done),
                              [] { return &user::phone; });
}

} // namespace shop::ripp
