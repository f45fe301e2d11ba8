#pragma once

#include <QObject>

class QTranslator;

namespace shop {

class PreferenceStore;

// Qt's own texts (the date picker's months and days, the standard buttons, the print and file
// dialogs) in the program's language: Qt's French or Arabic translation is loaded with
// `langage`, the default locale follows it, and so does the direction of every window that
// sets none of its own (the pickers Qt builds). A change of `langage` is followed at once.
class QtLanguage : public QObject
{
    Q_OBJECT
public:
    explicit QtLanguage(PreferenceStore& store, QObject* parent = nullptr);
    ~QtLanguage() override;

    // Whether Qt's translation for the language shown now was found and installed.
    bool translated() const { return m_loaded; }

private:
    void apply();

    PreferenceStore& m_store;
    QTranslator* m_translator;
    bool m_loaded = false;
};

} // namespace shop
