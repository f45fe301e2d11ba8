#pragma once

#include "records/texthash.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include <cstring>

// Numbering the distinct texts of a long pass (barcodes, dates, names of a large answer), so
// that the pass then compares and counts small numbers instead of texts.
namespace shop {

// Whether two texts are the same, compared in line.
inline bool sameText(QStringView a, QStringView b)
{
    return a.size() == b.size() &&
           (a.isEmpty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(QChar)) == 0);
}

// Distinct texts, numbered from 0 in the order they were first added, found by content. The
// texts are copied side by side and the slots are small: a pass looks one up per row, and
// what it reads then should lie in few cache lines.
class TextIndex
{
public:
    explicit TextIndex(qsizetype expected = 0);
    // The number of `text`, -1 when it was never added.
    qsizetype find(QStringView text) const { return find(text, hashOf(text)); }
    // The same, the text added when new.
    qsizetype insert(QStringView text) { return insert(text, hashOf(text)); }
    // Starts bringing the slot of a text that will be looked for soon into the cache; gives
    // the text's hash, for that look-up.
    quint32 prefetch(QStringView text) const
    {
        const quint32 hash = hashOf(text);
        __builtin_prefetch(&m_slots[qsizetype(hash & m_mask)]);
        return hash;
    }
    // find and insert with the hash prefetch gave.
    qsizetype find(QStringView text, quint32 hash) const
    {
        return m_slots[slotOf(text, hash)].index;
    }
    qsizetype insert(QStringView text, quint32 hash);
    qsizetype size() const { return m_starts.size() - 1; }
    // Valid until the next insert.
    QStringView text(qsizetype i) const
    {
        return QStringView(m_chars.constData() + m_starts[i], m_starts[i + 1] - m_starts[i]);
    }

private:
    struct Slot {
        quint32 hash = 0;
        qint32 index = -1;
    };
    static quint32 hashOf(QStringView text) { return textHash(text); }
    qsizetype slotOf(QStringView text, quint32 hash) const
    {
        for (quint32 s = hash & m_mask;; s = (s + 1) & m_mask) {
            const Slot& slot = m_slots[s];
            if (slot.index < 0 || (slot.hash == hash && sameText(text, this->text(slot.index))))
                return s;
        }
    }
    void grow();

    // A power of two, at most three quarters full: large enough for short probes, small enough
    // that a large index's slots stay few pages (each new page costs a fault).
    QList<Slot> m_slots;
    quint32 m_mask = 0;
    QList<char16_t> m_chars; // the texts, side by side
    QList<quint32> m_starts; // where each begins, and where the last one ends
};

} // namespace shop
