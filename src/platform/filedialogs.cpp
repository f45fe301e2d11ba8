#include "filedialogs.h"

#include "widgets/dialogplacement.h"

#include <QFileDialog>
#include <QScopeGuard>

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
    // Chosen or cancelled, the screen beneath has the keyboard again (its Escape works).
    const auto returned = qScopeGuard([parent] { returnKeyboardTo(parent); });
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
