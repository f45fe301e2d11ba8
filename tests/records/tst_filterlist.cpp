/*
 * Checks that containsIgnoringCase agrees with QStringView::contains under Qt::CaseInsensitive on
 * texts that stress case folding: accents, signs that fold to other letters, surrogate pairs,
 * Arabic, empty strings and restarts after partial matches. Each data row gives only a text and a
 * part, and Qt's own answer, found or not, is the reference.
 */
#include "records/filterlist.h"

#include <QTest>

using namespace shop;
using namespace Qt::StringLiterals;

// The list searches' case-insensitive match gives what Qt's own search gives.
class FilterListTest : public QObject
{
    Q_OBJECT
private slots:
    void sameAsQtSearch_data();
    void sameAsQtSearch();
};

void FilterListTest::sameAsQtSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("part");
    // Keeps each row to a name, a text and a part, with no expected column.
    const auto row = [](const char* name, const QString& text, const QString& part) {
        QTest::newRow(name) << text << part;
    };
    row("ASCII, other case", u"Produit Crème n°12"_s, u"PRODUIT"_s);
    row("accented letters", u"CRÈME BRÛLÉE"_s, u"crème brûlée"_s);
    row("degree sign and digits", u"Produit crème n°12"_s, u"n°12"_s);
    row("part at the very end", u"abc"_s, u"BC"_s);
    row("part longer than text", u"ab"_s, u"abc"_s);
    row("not there", u"Produit crème n°12"_s, u"n°13"_s);
    // Empty part and empty text are compared like any other row, whatever Qt returns for them.
    row("empty part", u"abc"_s, QString());
    row("empty text", QString(), u"a"_s);
    // Matching from the first letter gets two letters in and fails on the third, so the search
    // must restart one letter further on to find the part.
    row("restart after a partial match", u"aaab"_s, u"AAB"_s);
    row("micro sign folds to Greek mu", u"5 µg"_s, u"Μ"_s);
    row("long s folds to s", u"ſel"_s, u"SEL"_s);
    row("Kelvin sign folds to k", u"\u212A"_s, u"k"_s);
    row("dotted capital I", u"İstanbul"_s, u"i̇stanbul"_s);
    row("sharp s stays one letter", u"straße"_s, u"STRASSE"_s);
    row("Greek final sigma", u"ΛΌΓΟΣ"_s, u"λόγος"_s);
    row("Arabic", u"حليب كامل الدسم"_s, u"كامل"_s);
    row("Latin-1 symbols", u"ÿ×÷"_s, u"Ÿ"_s);
    // The letter outside the Basic Multilingual Plane takes two UTF-16 units, so "b" sits at index
    // 3, not 2.
    row("surrogate pair in the text", u"a\U0001D400b"_s, u"B"_s);
    row("Deseret letters differ in case", u"\U00010400"_s, u"\U00010428"_s);
    // A run of 100 letters and a final one against a part of 70 letters and a final one: the part
    // can only match at offset 30, after many partial starts.
    row("long part", QString(100, u'x') + u"Y"_s, QString(70, u'X') + u"y"_s);
}

void FilterListTest::sameAsQtSearch()
{
    QFETCH(QString, text);
    QFETCH(QString, part);
    // The expected value is computed here rather than stored, so the helper must follow Qt in
    // every row.
    QCOMPARE(containsIgnoringCase(text, part),
             QStringView(text).contains(part, Qt::CaseInsensitive));
}

QTEST_GUILESS_MAIN(FilterListTest)
#include "tst_filterlist.moc"
