#pragma once

#include <QString>
#include <Qt>

namespace shop {

class PreferenceStore;

// The language a bilingual screen shows, read once when the screen opens: French exactly when
// `langage` is "Francer", Arabic otherwise (unset included). Arabic screens run right to left.
class Language
{
public:
    static Language read(const PreferenceStore& store);
    static Language french() { return Language(true); }
    static Language arabic() { return Language(false); }

    bool isFrench() const { return m_french; }
    // The text of a pair written side by side where it is shown.
    QString pick(const QString& french, const QString& arabic) const
    {
        return m_french ? french : arabic;
    }
    QString pick(const char16_t* french, const char16_t* arabic) const
    {
        return QString::fromUtf16(m_french ? french : arabic);
    }
    Qt::LayoutDirection direction() const { return m_french ? Qt::LeftToRight : Qt::RightToLeft; }

private:
    explicit Language(bool french) : m_french(french) {}
    bool m_french;
};

} // namespace shop
