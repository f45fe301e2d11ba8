#include "records/bonnumber.h"

#include "records/clock.h"
#include "records/numberformat.h"
#include "records/numbers.h"

namespace shop {

qint64 secondsSinceBonEpoch(const QDateTime& when)
{
    static const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0));
    return epoch.secsTo(when);
}

qint64 BonSeedSource::draw(const QDateTime& now)
{
    const qint64 seconds = secondsSinceBonEpoch(now);
    m_last = seconds > m_last ? seconds : m_last + 1;
    return m_last;
}

qint64 drawBonSeed()
{
    static BonSeedSource source;
    return source.draw(Clock::now());
}

Result<qint64> bonNumberValue(qint64 seed)
{
    return multiplyWhole(seed, kBonFactor);
}

Result<QString> bonNumber(qint64 seed)
{
    const Result<qint64> value = bonNumberValue(seed);
    if (!value)
        return Failure{value.error()};
    return formatWhole(*value);
}

} // namespace shop
