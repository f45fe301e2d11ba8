/*
 * Numbers texts in an open-addressed table: insert probes linearly from a text's hash, appends a
 * new text's characters to the shared buffer with its end offset, and doubles the slots once they
 * are over three quarters full, re-placing each slot by its kept hash.
 */
#include "sales/textindex.h"

#include <algorithm>

namespace shop {

TextIndex::TextIndex(qsizetype expected)
{
    qsizetype size = 16;
    // For expected 100 the size doubles from 16 to 256, the first with 3·size ≥ 400.
    while (3 * size < 4 * expected)
        size *= 2;
    m_slots.resize(size);
    m_mask = quint32(size - 1);
    m_starts.reserve(expected + 1);
    m_starts.append(0);
}

qsizetype TextIndex::insert(QStringView text, quint32 hash)
{
    Slot& slot = m_slots[slotOf(text, hash)];
    if (slot.index >= 0)
        return slot.index;
    const qsizetype index = size();
    slot = Slot{hash, qint32(index)};
    const qsizetype start = m_chars.size();
    m_chars.resize(start + text.size());
    std::copy_n(text.utf16(), text.size(), m_chars.data() + start);
    m_starts.append(quint32(m_chars.size()));
    if (4 * size() > 3 * m_slots.size())
        grow();
    return index;
}

void TextIndex::grow()
{
    QList<Slot> old(m_slots.size() * 2);
    // Swapped so old keeps the filled slots while m_slots starts empty at twice the size.
    old.swap(m_slots);
    m_mask = quint32(m_slots.size() - 1);
    for (const Slot& slot : std::as_const(old)) {
        if (slot.index >= 0)
            m_slots[slotOf(text(slot.index), slot.hash)] = slot;
    }
}

} // namespace shop
