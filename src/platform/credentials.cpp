/*
 * Gets the SMS auth token and hands it to done on a later turn of the event loop, either from the
 * environment variable or from a keychain read job. An empty token is passed on as a Failure on
 * both paths.
 */
#include "platform/credentials.h"

#include <qt6keychain/keychain.h>

#include <QPointer>
#include <QTimer>

namespace shop {
namespace {

const char kTokenEnv[] = "SHOP_SMS_AUTH_TOKEN";

} // namespace

void readSmsAuthToken(QObject* context, std::function<void(const Result<QString>&)> done)
{
    if (qEnvironmentVariableIsSet(kTokenEnv)) {
        const QString token = qEnvironmentVariable(kTokenEnv);
        // A singleShot with a context object is dropped if the context is destroyed first.
        // Answering from the loop keeps this path asynchronous, like the keychain path.
        QTimer::singleShot(0, context, [token, done = std::move(done)] {
            if (token.isEmpty())
                done(Failure{QStringLiteral("%1 is set but empty").arg(QLatin1String(kTokenEnv))});
            else
                done(token);
        });
        return;
    }

    auto* job = new QKeychain::ReadPasswordJob(QStringLiteral("shop"));
    // With auto-delete on, the job deletes itself after finished.
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // the credential store or nothing, never a plain file
    job->setKey(QStringLiteral("sms-auth-token"));
    // The lambda below is tied to the job, not to the context, so this guard checks that the
    // context still lives.
    QPointer<QObject> waiting(context);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, waiting, done = std::move(done)] {
        if (!waiting)
            return;
        if (job->error() != QKeychain::NoError) {
            done(Failure{QStringLiteral("no SMS auth token in the credential store (%1)")
                             .arg(job->errorString())});
            return;
        }
        const QString token = job->textData();
        if (token.isEmpty())
            done(Failure{QStringLiteral("the SMS auth token in the credential store is empty")});
        else
            done(token);
    });
    job->start();
}

} // namespace shop
