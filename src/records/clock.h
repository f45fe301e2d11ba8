#pragma once

#include <QDate>
#include <QDateTime>

namespace shop {

// The program's one source of the current time. Bon numbers, stamps, "today" and every
// period filter read it, so tests can fix the time or move it. Nothing else in the program
// asks the system for the time.
class Clock
{
public:
    // Local date and time: the fixed time if one is set, otherwise the system time moved by
    // the offset.
    static QDateTime now();
    static QDate today() { return now().date(); }

    // Tests: answer this time until reset().
    static void setFixed(const QDateTime& when);
    // Tests: answer the system time moved by this many milliseconds until reset().
    static void setOffset(qint64 milliseconds);
    static void reset();

    Clock() = delete;
};

} // namespace shop
