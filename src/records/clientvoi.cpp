/*
 * Maps client.php rows to user records and filters them by phone through the shared search loader.
 */
#include "records/clientvoi.h"

#include "records/searchloader.h"

namespace shop::clientvoi {

Result<user> user::fromjason(const ServerRow& row)
{
    // Each key feeds the member of the same name, with no extra required key, unlike the product
    // search.
    return search::fromTexts<user>(row, {
                                            {u"nom", &user::nom},
                                            {u"numtelephone", &user::numtelephone},
                                            {u"NIF", &user::NIF},
                                            {u"NIS", &user::NIS},
                                            {u"RCN", &user::RCN},
                                            {u"adrasse", &user::adrasse},
                                        });
}

void userData::getuser(const QString& query, QObject* context, Callback done)
{
    // The lambda names the compared member; it is numtelephone whatever the preferences say.
    search::getMatching<user>(QStringLiteral("client.php"), query, context, std::move(done),
                              [] { return &user::numtelephone; });
}

} // namespace shop::clientvoi
