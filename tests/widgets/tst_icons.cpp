/*
 * Checks the icon font: each icon name the screens use maps to a code point the loaded font draws,
 * an unknown name gives neither a code point nor an icon, and an icon paints in its given colour
 * normally and in white when selected.
 */
#include "widgets/icons.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>

using namespace shop;

class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    // A name the font lacks would draw nothing (or a box) where the screen expects an icon.
    void everyUsedNameIsAGlyphOfTheFont()
    {
        const QRawFont raw = QRawFont::fromFont(icons::font(24));
        QVERIFY(raw.isValid());
        QCOMPARE(raw.familyName(), QString::fromLatin1(icons::kFamily));
        for (const QString& name : icons::usedNames()) {
            // An unknown name gives an empty optional, which fails the check with the name
            // printed.
            const auto code = icons::codepoint(name);
            QVERIFY2(code, qPrintable(name));
            QVERIFY2(raw.supportsCharacter(uint(*code)), qPrintable(name));
        }
        QVERIFY(!icons::codepoint(QStringLiteral("no_such_icon")));
        QVERIFY(icons::icon(QStringLiteral("no_such_icon")).isNull());
    }

    void iconPaintsItsColourAndWhiteWhenSelected()
    {
        const QIcon icon = icons::icon(QStringLiteral("person"), Qt::red);
        // Counts only fully opaque pixels of exactly that colour, leaving out the partly
        // transparent edges of the glyph.
        const auto inked = [](const QImage& image, QRgb colour) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += qAlpha(image.pixel(x, y)) == 255 &&
                         (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
            return n;
        };
        const QImage normal = icon.pixmap(QSize(48, 48)).toImage();
        const QImage selected = icon.pixmap(QSize(48, 48), QIcon::Selected).toImage();
        // More than 100 of the 2304 pixels in 48 by 48 means the glyph itself was drawn, not a
        // stray speck.
        QVERIFY(inked(normal, qRgb(255, 0, 0)) > 100);
        QVERIFY(inked(selected, qRgb(255, 255, 255)) > 100);
        // Selected, not a single red pixel may remain.
        QCOMPARE(inked(selected, qRgb(255, 0, 0)), 0);
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
