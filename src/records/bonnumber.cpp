/*
 * Draws bon seeds from a till's clock, turns them into bon numbers and reads the seed back from a
 * bon number. Each till keeps its own last draw, and currentTill() picks the till that every draw
 * and claim uses.
 */
#include "records/bonnumber.h"

#include "records/clock.h"
#include "records/numberformat.h"
#include "records/numbers.h"

#include <QUuid>

namespace shop {

qint64 secondsSinceBonEpoch(const QDateTime& when)
{
    // Local time, because a QDateTime made from a date and a time alone is local.
    static const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0));
    return epoch.secsTo(when);
}

qint64 BonSeedSource::draw(const QDateTime& now)
{
    const qint64 seconds = secondsSinceBonEpoch(now);
    // With m_last 100, a clock at 150 gives 150, while a clock at 100 or at 90 (set back) gives
    // 101.
    m_last = seconds > m_last ? seconds : m_last + 1;
    return m_last;
}

BonTill newTill()
{
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), {}};
}

namespace {

BonTill* g_current = nullptr;

} // namespace

BonTill& currentTill()
{
    // Made on the first call, so the program's own token stays the same for the whole run.
    static BonTill own = newTill();
    return g_current ? *g_current : own;
}

void setCurrentTill(BonTill* till)
{
    g_current = till;
}

qint64 drawBonSeed()
{
    return currentTill().seeds.draw(Clock::now());
}

Result<qint64> bonNumberValue(qint64 seed)
{
    return multiplyWhole(seed, kBonFactor);
}

qint64 bonSeedOf(const QString& numbon)
{
    bool ok = false;
    const qint64 value = numbon.toLongLong(&ok);
    // "1222452" (2 × 611226) gives 2; "611227", "0", negative text and non-numeric text all give
    // 0.
    return ok && value > 0 && value % kBonFactor == 0 ? value / kBonFactor : 0;
}

Result<QString> bonNumber(qint64 seed)
{
    const Result<qint64> value = bonNumberValue(seed);
    if (!value)
        return Failure{value.error()};
    return formatWhole(*value);
}

} // namespace shop
