#include "sales/textindex.h"

#include <algorithm>

namespace shop {

TextIndex::TextIndex(qsizetype expected)
{
    qsizetype size = 16;
    while (size < 2 * expected)
        size *= 2;
    m_slots.resize(size);
    m_mask = quint32(size - 1);
    m_starts.reserve(expected + 1);
    m_starts.append(0);
}

qsizetype TextIndex::insert(QStringView text)
{
    const quint32 hash = hashOf(text);
    Slot& slot = m_slots[slotOf(text, hash)];
    if (slot.index >= 0)
        return slot.index;
    const qsizetype index = size();
    slot = Slot{hash, qint32(index)};
    const qsizetype start = m_chars.size();
    m_chars.resize(start + text.size());
    std::copy_n(text.utf16(), text.size(), m_chars.data() + start);
    m_starts.append(m_chars.size());
    if (2 * size() > m_slots.size())
        grow();
    return index;
}

void TextIndex::grow()
{
    QList<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    m_mask = quint32(m_slots.size() - 1);
    for (const Slot& slot : std::as_const(old)) {
        if (slot.index >= 0)
            m_slots[slotOf(text(slot.index), slot.hash)] = slot;
    }
}

} // namespace shop
