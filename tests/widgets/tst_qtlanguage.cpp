#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "testenv.h"
#include "widgets/qtlanguage.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace shop;

class TestQtLanguage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { testing::usePreferencesInTempDir(); }

    // Qt's own texts and pickers follow `langage`, at start and at every change: the standard
    // buttons' words, the default locale (months and week days) and the direction of the
    // windows Qt opens.
    void followsTheProgramsLanguage()
    {
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::langage), QLatin1String(values::francer));
        QtLanguage language(store);
        QVERIFY2(language.translated(), "Qt's French translation is not installed");
        const auto cancel = [] {
            QDialogButtonBox box(QDialogButtonBox::Cancel);
            return box.button(QDialogButtonBox::Cancel)->text().remove(u'&');
        };
        QCOMPARE(cancel(), QStringLiteral("Annuler"));
        QCOMPARE(QLocale().language(), QLocale::French);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

        store.setText(QLatin1String(keys::langage), QLatin1String(values::arabe));
        QVERIFY2(language.translated(), "Qt's Arabic translation is not installed");
        QVERIFY2(cancel().contains(QRegularExpression(QStringLiteral("^\\p{Arabic}+$"))),
                 qPrintable(cancel()));
        QCOMPARE(QLocale().language(), QLocale::Arabic);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    }

    // A shop's first start, before its language is chosen: its French forms stay left to right.
    void nothingChosenStaysFrench()
    {
        PreferenceStore& store = PreferenceStore::instance();
        store.setText(QLatin1String(keys::langage), QString());
        QtLanguage language(store);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(QLocale().language(), QLocale::French);
    }
};

QTEST_MAIN(TestQtLanguage)
#include "tst_qtlanguage.moc"
