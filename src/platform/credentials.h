#pragma once

#include "records/result.h"

#include <QString>

#include <functional>

class QObject;

namespace shop {

// The SMS provider's auth token. The environment variable SHOP_SMS_AUTH_TOKEN wins when it is
// set (development runs and tests need no keyring); otherwise the token is read from the
// operating system's credential store, service "shop", key "sms-auth-token". It is never read
// from a plain file, and neither this reader nor its callers write it anywhere.
//
// Asynchronous: done runs on a later turn of the event loop, if context still lives then.
void readSmsAuthToken(QObject* context, std::function<void(const Result<QString>&)> done);

} // namespace shop
