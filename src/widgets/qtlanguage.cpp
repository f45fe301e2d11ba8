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
    // Before a language is chosen the shop's first screens speak French, left to right.
    const std::optional<QString> chosen = m_store.text(QLatin1String(keys::langage));
    const bool french = !chosen || chosen->isEmpty() || Language::read(m_store).isFrench();
    const QLocale locale(french ? QLocale::French : QLocale::Arabic,
                         french ? QLocale::France : QLocale::Algeria);
    QLocale::setDefault(locale);
    QCoreApplication::removeTranslator(m_translator);
    m_loaded = m_translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_loaded)
        QCoreApplication::installTranslator(m_translator);
    // Screens set their own direction; this one reaches what Qt opens on its own.
    QGuiApplication::setLayoutDirection(french ? Qt::LeftToRight : Qt::RightToLeft);
}

} // namespace shop
