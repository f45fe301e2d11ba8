/*
 * Holds the test overrides in two file-level values; a fixed time wins over the offset.
 */
#include "records/clock.h"

#include <optional>

namespace shop {
namespace {

std::optional<QDateTime> fixedTime;
qint64 offsetMs = 0;

} // namespace

QDateTime Clock::now()
{
    if (fixedTime)
        return *fixedTime;
    return QDateTime::currentDateTime().addMSecs(offsetMs);
}

void Clock::setFixed(const QDateTime& when)
{
    // Kept as local time, so now() answers local whatever the given time's spec.
    fixedTime = when.toLocalTime();
}

void Clock::setOffset(qint64 milliseconds)
{
    fixedTime.reset();
    offsetMs = milliseconds;
}

void Clock::reset()
{
    fixedTime.reset();
    offsetMs = 0;
}

} // namespace shop
