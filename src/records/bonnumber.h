#pragma once

#include "records/result.h"

#include <QDateTime>
#include <QString>

namespace shop {

// The bon number names one customer purchase: every sale line, ticket, credit row and
// warranty of that purchase carries it, and the recall, the returns and the bon delete look
// purchases up by it. It must therefore never be 0 and never repeat.
//
// The seed is the number of seconds from 2000-01-01 00:00 local time to the draw, raised to
// one more than the previous draw of this run whenever it would not exceed it: two draws in
// one second, or a clock set back, still give two different purchases. The bon number is the
// seed times 611226, written as plain decimal text.
class BonSeedSource
{
public:
    qint64 draw(const QDateTime& now);
    qint64 last() const { return m_last; }

private:
    qint64 m_last = 0;
};

inline constexpr qint64 kBonFactor = 611226;

// Seconds from the fixed epoch to when (0 or less before it).
qint64 secondsSinceBonEpoch(const QDateTime& when);

// A till as the shop server knows it: the token it claims its bons under, made once per run,
// and its draws.
struct BonTill {
    QString token;
    BonSeedSource seeds;
};

// The till whose draws and claims the program makes: its own, unless a test acts as another
// program on the same server (nullptr: the program's own again).
BonTill& currentTill();
void setCurrentTill(BonTill* till);
// A till with a token of its own, for a test's second program.
BonTill newTill();

// A draw from the clock, shared by every counter of the running program.
qint64 drawBonSeed();

// seed × 611226 as decimal text; fails only for a seed beyond year 9999.
Result<QString> bonNumber(qint64 seed);
Result<qint64> bonNumberValue(qint64 seed);
// The seed of a bon number drawn by bonNumber(), 0 for any other text.
qint64 bonSeedOf(const QString& numbon);

} // namespace shop
