/*
 * Builds inputs for the document tests and tidies their outputs: a PNG logo written into a
 * temporary folder, a ServerRow of line fields, and extracted text with its spaces and tabs
 * collapsed.
 */
#include "fixtures.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace shop::testing {

QString writeLogo(const QTemporaryDir& dir, bool transparent)
{
    QImage image(120, 60, QImage::Format_ARGB32);
    image.fill(transparent ? Qt::transparent : QColor(30, 90, 160));
    if (transparent) {
        QPainter painter(&image);
        // A transparent logo keeps only this small red square near its centre, so anything drawn
        // under the logo stays visible.
        painter.fillRect(QRect(58, 28, 4, 4), Qt::red);
    }
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    image.save(path);
    return path;
}

ServerRow line(const QString& name, const QString& price, const QString& quantity,
               const QString& size, const QString& credit)
{
    ServerRow row{{QStringLiteral("nomproduit"), name},
                  {QStringLiteral("prixt"), price},
                  {QStringLiteral("qt"), quantity},
                  {QStringLiteral("cridi"), credit}};
    // Only a null size leaves the key out; an empty but non-null size is still stored.
    if (!size.isNull())
        row.insert(QStringLiteral("taille"), size);
    return row;
}

QString squeezed(const QString& text)
{
    QString out = text;
    out.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    return out;
}

} // namespace shop::testing
