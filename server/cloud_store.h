#pragma once

#include "endpoints.h"
#include "http_types.h"

namespace shop::server {

// A local stand-in for the part of Firestore's REST API v1 the program uses, kept in the
// server's own database:
//   POST   /v1/projects/{p}/databases/(default)/documents/{collection}   create, generated id
//   POST   /v1/projects/{p}/databases/(default)/documents:runQuery      equality filters only
//   DELETE /v1/projects/{p}/databases/(default)/documents/{collection}/{id}
// Values are kept as typed in the request (stringValue, integerValue ...).
class CloudStore
{
public:
    static bool handles(const QString& path) { return path.startsWith(QStringView(u"/v1/")); }
    static Response handle(Context& c, const Request& request);
};

} // namespace shop::server
