#include "qtlanguage.h"

#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/language.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace shop {

QtLanguage::QtLanguage(PreferenceStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_translator(new QTranslator(this))
{
    connect(&store, &PreferenceStore::changed, this, [this](const QString& key) {
        if (key == QLatin1String(keys::langage))
            apply();
    });
    apply();
}

QtLanguage::~QtLanguage()
{
    QCoreApplication::removeTranslator(m_translator);
}

void QtLanguage::apply()
{
    const Language language = Language::read(m_store);
    const QLocale locale(language.isFrench() ? QLocale::French : QLocale::Arabic,
                         language.isFrench() ? QLocale::France : QLocale::Algeria);
    QLocale::setDefault(locale);
    QCoreApplication::removeTranslator(m_translator);
    m_loaded = m_translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_loaded)
        QCoreApplication::installTranslator(m_translator);
    // Screens set their own direction; this one reaches what Qt opens on its own.
    QGuiApplication::setLayoutDirection(language.direction());
}

} // namespace shop
