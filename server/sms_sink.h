#pragma once

#include "endpoints.h"
#include "http_types.h"

namespace shop::server {

// The account the SMS sink accepts. The token is a secret: it is compared, never logged.
struct SmsAccount {
    QString sid;
    QString token;
};

// A local stand-in for the SMS provider's Messages resource:
//   POST /2010-04-01/Accounts/{sid}/Messages.json   store From/To/Body, answer 201 "queued"
//   GET  /2010-04-01/Accounts/{sid}/Messages.json   the stored messages, newest first
// Both need HTTP Basic authentication as the configured account; otherwise 401 as the
// provider answers it (code 20003).
class SmsSink
{
public:
    static bool handles(const QString& path)
    {
        return path.startsWith(QStringView(u"/2010-04-01/"));
    }
    static Response handle(Context& c, const SmsAccount& account, const Request& request);
};

} // namespace shop::server
