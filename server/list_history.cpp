/*
 * Remembers, per kept list, each answer's tag with the greatest key it was written up to and the
 * place in one shared list of notes where the notes made after it begin. remember() adds a tag,
 * touched() appends changed keys, and since() reads a tag's notes from its place onward. After
 * each addition, trim() holds the estimate from bytes() under a budget shared by every history: it
 * first keeps only the last note of each key, then drops the oldest tags with the notes before the
 * first tag left.
 */
#include "list_history.h"

#include <QSet>

#include <algorithm>
#include <atomic>

namespace shop::server {

namespace {
// One budget for every history in the process; atomic, so setBudget() and budget() on different
// threads do not race.
std::atomic<qsizetype> g_budget = qsizetype(8) << 20;
// What a remembered tag costs beside its text.
constexpr qsizetype kVersionBytes = qsizetype(sizeof(qint64) + sizeof(qsizetype) + 32);
} // namespace

void ListHistory::setBudget(qsizetype bytes)
{
    g_budget = bytes;
}

qsizetype ListHistory::budget()
{
    return g_budget;
}

qsizetype ListHistory::bytes() const
{
    // An estimate: each note costs one qint64, each tag its text plus a fixed share for its other
    // fields.
    qsizetype total = m_touches.size() * qsizetype(sizeof(qint64));
    for (const Version& v : m_versions)
        total += v.tag.size() + kVersionBytes;
    return total;
}

void ListHistory::remember(const QByteArray& tag, qint64 lastKey)
{
    if (tag.isEmpty())
        return;
    // The same tag again right away would add a version with no notes between; the one already
    // there answers the same.
    if (!m_versions.isEmpty() && m_versions.last().tag == tag)
        return;
    // The note count now is where the notes made after this answer will begin.
    m_versions.append({tag, lastKey, m_touches.size()});
    trim();
}

void ListHistory::touched(const QList<qint64>& keys)
{
    if (m_versions.isEmpty())
        return; // no answer to tell about them
    m_touches.append(keys);
    trim();
}

void ListHistory::forget()
{
    m_versions.clear();
    m_touches.clear();
}

std::optional<ListHistory::Since> ListHistory::since(const QByteArray& tag) const
{
    // Newest first, so a tag remembered twice answers from its latest place, with the fewest
    // notes.
    for (qsizetype i = m_versions.size() - 1; i >= 0; --i) {
        const Version& v = m_versions[i];
        if (v.tag != tag)
            continue;
        Since since;
        since.lastKey = v.lastKey;
        for (qsizetype t = v.at; t < m_touches.size(); ++t) {
            // Keys above lastKey are skipped, since the holder takes every row above it as new.
            // With lastKey 50 and notes 12, 70, 12, keys is [12].
            if (m_touches[t] <= v.lastKey)
                since.keys.append(m_touches[t]);
        }
        std::sort(since.keys.begin(), since.keys.end());
        since.keys.erase(std::unique(since.keys.begin(), since.keys.end()), since.keys.end());
        return since;
    }
    return std::nullopt;
}

void ListHistory::trim()
{
    const qsizetype limit = budget();
    if (bytes() <= limit)
        return;
    // Down to three quarters, so that the next notes do not trim again at once.
    const qsizetype target = limit / 4 * 3;
    // A key noted again later: only its last note is needed by every tag before it.
    {
        QList<bool> keep(m_touches.size(), false);
        QSet<qint64> seen;
        for (qsizetype t = m_touches.size() - 1; t >= 0; --t) {
            if (!seen.contains(m_touches[t])) {
                seen.insert(m_touches[t]);
                keep[t] = true;
            }
        }
        // Maps each old place to the new one; the extra slot serves a tag whose place is the end.
        // Notes [5, 7, 5] keep [7, 5], giving [0, 0, 1, 2], so a tag at 2 moves to 1 and still
        // sees 5.
        QList<qsizetype> keptBefore(m_touches.size() + 1, 0); // notes kept before each place
        QList<qint64> touches;
        for (qsizetype t = 0; t < m_touches.size(); ++t) {
            keptBefore[t] = touches.size();
            if (keep[t])
                touches.append(m_touches[t]);
        }
        keptBefore[m_touches.size()] = touches.size();
        for (Version& v : m_versions)
            v.at = keptBefore[v.at];
        m_touches = std::move(touches);
    }
    // Then the oldest tags, with the notes only they needed.
    qsizetype drop = 0;
    qsizetype size = bytes();
    // Each dropped tag frees its text and the notes between it and the next tag.
    while (drop < m_versions.size() && size > target) {
        size -= m_versions[drop].tag.size() + kVersionBytes;
        const qsizetype from = m_versions[drop].at;
        const qsizetype to =
            drop + 1 < m_versions.size() ? m_versions[drop + 1].at : m_touches.size();
        size -= (to - from) * qsizetype(sizeof(qint64));
        ++drop;
    }
    if (drop == 0)
        return;
    m_versions.remove(0, drop);
    // Notes before the first tag left belong to no tag; with no tag left, all go, and touched()
    // then notes nothing until remember().
    const qsizetype first = m_versions.isEmpty() ? m_touches.size() : m_versions.first().at;
    m_touches.remove(0, first);
    for (Version& v : m_versions)
        v.at -= first;
}

} // namespace shop::server
