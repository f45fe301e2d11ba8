#include "filedialogs.h"

#include <QFileDialog>

namespace shop {
namespace {
OpenFilesHandler& handler()
{
    static OpenFilesHandler h;
    return h;
}
} // namespace

void setOpenFilesHandler(OpenFilesHandler h)
{
    handler() = std::move(h);
}

QStringList chooseFilesToOpen(QWidget* parent, const QString& title, const QStringList& extensions,
                              const QString& startFolder)
{
    if (handler())
        return handler()(extensions);
    if (extensions.isEmpty())
        return QFileDialog::getOpenFileNames(parent, title, startFolder);
    QStringList patterns;
    for (const QString& ext : extensions)
        patterns.append(QStringLiteral("*.") + ext);
    const QString filter = QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
    return QFileDialog::getOpenFileNames(parent, title, startFolder, filter);
}

} // namespace shop
