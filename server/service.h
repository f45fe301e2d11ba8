#pragma once

#include "endpoints.h"
#include "http_types.h"
#include "read_cache.h"
#include "sms_sink.h"

#include <memory>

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
        // Whole-list answers kept between reads. Give the services of the read workers the same
        // store as the main one, so one copy of each list is kept; unset, a service keeps its own.
        std::shared_ptr<KeptAnswers> kept;
    };

    Service(Database& db, Options options);

    // Never throws: every error becomes a status here, in one place.
    Response handle(const Request& request);

private:
    Response dispatch(const Request& request);
    // dispatch(), run again when MySQL undid it to end a deadlock (see WriteConflict).
    Response dispatchAgainOnConflict(const Request& request);
    Response torvane(const Request& request);
    // After a write: forgets a step of the write keys past their age, at most once an hour
    // unless a step left more.
    void forgetOldKeys();

    std::shared_ptr<KeptAnswers> m_kept;
    Context m_context;
    SmsAccount m_sms;
    Endpoints m_endpoints;
    QDateTime m_keysForgotten; // when the last step of forgetOldKeys() found nothing more
};

} // namespace shop::server
