#pragma once

#include "endpoints.h"
#include "http_types.h"
#include "read_cache.h"
#include "sms_sink.h"

namespace shop::server {

class Database;

// Everything the server answers, without a socket: `/torvane/<name>.php`, the cloud subset
// and the SMS sink. Requests are handled one at a time on the calling thread, so writes are
// naturally serialised; each write runs in one transaction and is answered after its commit.
class Service
{
public:
    struct Options {
        Clock now = [] { return QDateTime::currentDateTime(); };
        SmsAccount sms;
    };

    Service(Database& db, Options options);

    // Never throws: every error becomes a status here, in one place.
    Response handle(const Request& request);

private:
    Response dispatch(const Request& request);
    Response torvane(const Request& request);

    KeptAnswers m_kept; // whole-list answers kept between reads
    Context m_context;
    SmsAccount m_sms;
    Endpoints m_endpoints;
};

} // namespace shop::server
