#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace shop::server {

// What a kept list remembers of the answers it gave since the server started (or the database
// was replaced), so that a client holding any of their tags is told only what changed since:
// for each answer, its tag and the greatest row key it was written up to; in between, the keys
// of the rows written anew, taken out or put back below that key. A row appended above it needs
// no note: every row above a tag's last key is new to its holder.
//
// Bounded by bytes, not by a count of tags: past the bound, a key noted twice keeps only its
// last note (a holder of an older tag still finds it), then the oldest tags are forgotten.
// Telling a holder of a row that it changed when it did not costs a few bytes and is never
// wrong, so notes are only ever merged, never lost for a tag still remembered.
class ListHistory
{
public:
    // What changed since a remembered answer.
    struct Since {
        qint64 lastKey = 0; // the greatest key that answer was written up to
        QList<qint64> keys; // rows at or below it written anew or taken out since, ascending
    };

    // The answer now given goes out with `tag` and was written up to `lastKey`.
    void remember(const QByteArray& tag, qint64 lastKey);
    // Rows written anew or taken out after every answer remembered so far.
    void touched(const QList<qint64>& keys);
    // What changed since the answer tagged `tag`; none when it is not (or no longer) remembered.
    std::optional<Since> since(const QByteArray& tag) const;
    void forget();

    qsizetype bytes() const;
    qsizetype tags() const { return m_versions.size(); }

    // The bytes each list's history may hold (a few MiB by default): a seam for tests and
    // for the benchmark's idle till.
    static void setBudget(qsizetype bytes);
    static qsizetype budget();

private:
    struct Version {
        QByteArray tag;
        qint64 lastKey = 0;
        qsizetype at = 0; // the notes made after this answer start here
    };
    void trim();

    QList<Version> m_versions; // oldest first
    QList<qint64> m_touches;   // in the order noted
};

} // namespace shop::server
