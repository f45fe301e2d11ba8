#pragma once

#include <QLatin1StringView>
#include <QStringView>

namespace shop {

// A quick hash of a text's units (FNV-1a, its bits mixed at the end), the same for a text held
// in UTF-16 or in Latin-1. For the tables of the long passes over a decoded answer, which look
// a text up on every row: a keyed hash would cost more than the rest of the look-up. Not for
// tables an outside party fills at will.
inline const char16_t* hashUnitsOf(QStringView text)
{
    return text.utf16();
}
inline const uchar* hashUnitsOf(QLatin1StringView text)
{
    return reinterpret_cast<const uchar*>(text.data());
}

template <class Text> quint32 textHash(Text text)
{
    const auto* units = hashUnitsOf(text);
    quint64 h = 0xcbf29ce484222325ull ^ quint64(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        h = (h ^ units[i]) * 0x100000001b3ull;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    return quint32(h ^ (h >> 32));
}

} // namespace shop
