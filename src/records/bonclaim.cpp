/*
 * Claims a drawn bon on the shop server for the current till, and draws again while another till
 * holds it. tryClaim makes the bon number from the seed and posts it with the till's token to
 * bon.php. Any answer other than 409 hands the seed to `done` unchanged. A 409 draws the till's
 * next seed and tries again with one try fewer, and reports 0 once kBonClaimTries tries are spent.
 */
#include "records/bonclaim.h"

#include "records/bonnumber.h"
#include "records/clock.h"
#include "records/localserver.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcBonClaim, "shop.records.bon")

namespace shop {
namespace {

void tryClaim(BonTill* till, qint64 seed, int triesLeft, QPointer<QObject> context,
              std::function<void(qint64)> done)
{
    // A seed whose bon number cannot be made reports 0 at once, and no request is sent.
    const Result<QString> bon = bonNumber(seed);
    if (!bon) {
        done(0);
        return;
    }
    const FormFields form{{QStringLiteral("numbon"), *bon},
                          {QStringLiteral("caisse"), till->token}};
    LocalServer::write(
        QStringLiteral("bon.php"), form, LocalServer::newWriteKey(), context,
        [till, seed, triesLeft, context, done](const WriteResult& answer) {
            // A write without an answer, or a 404, also lands here and keeps the seed as drawn.
            if (answer.status != 409) {
                if (!answer.ok)
                    qCInfo(lcBonClaim).noquote()
                        << "bon claim not answered, the bon stays as drawn:" << answer.error;
                done(seed);
                return;
            }
            // triesLeft counts the try just refused, so at 1 there is no try left to draw for.
            if (triesLeft <= 1) {
                qCWarning(lcBonClaim) << "every bon drawn is held by another till";
                done(0);
                return;
            }
            // Another till holds it: the next draw is past it.
            tryClaim(till, till->seeds.draw(Clock::now()), triesLeft - 1, context, done);
        });
}

} // namespace

void claimBon(qint64 seed, QObject* context, std::function<void(qint64)> done)
{
    tryClaim(&currentTill(), seed, kBonClaimTries, context, std::move(done));
}

} // namespace shop
