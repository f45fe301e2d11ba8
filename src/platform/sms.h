#pragma once

#include "records/result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace shop {

// Text messages through the provider's REST Messages API: one form POST to
// <SmsHost>/2010-04-01/Accounts/<SmsAccount>/Messages.json, sent from SmsFrom, with HTTP Basic
// authentication by the account id and the auth token (see credentials.h). Status 201 means
// sent; any other answer is a failure whose provider code, message and help link are written
// to the console. The account id, the token and the request's headers and body are never
// written anywhere.
class SmsClient
{
public:
    // The provider's message id ("sid") on success; may be empty.
    using SendCallback = std::function<void(const Result<QString>&)>;

    // Reads the settings and the token, then sends. A missing host, account, sender or token
    // fails with a console line and no request. done runs on a later turn of the event loop,
    // if context still lives then; it may be empty.
    static void send(const QString& to, const QString& body, QObject* context,
                     SendCallback done = {});

    // The request details. The host must be https: plain http only to this machine
    // ("localhost", a loopback address), where a stand-in provider answers.
    static Result<QUrl> messagesUrl(const QString& host, const QString& account);
    static QByteArray basicAuthorization(const QString& account, const QString& token);
    // "code 21211, message ..., more_info ..." from an error answer; empty when the answer
    // holds none of the three.
    static QString describeError(const QByteArray& answer);

    SmsClient() = delete;
};

} // namespace shop
