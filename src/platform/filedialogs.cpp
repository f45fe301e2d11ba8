/*
 * Opens files through Qt's file dialogs, or through a handler set by tests that answers in the
 * dialog's place and receives the extensions offered. chooseFilesToOpen turns extensions into one
 * name filter, while chooseFilesToOpenExcept hides files by a predicate through a proxy model,
 * which only Qt's own dialog accepts. Both give the keyboard back to the parent screen on every
 * return, whichever path was taken.
 */
#include "filedialogs.h"

#include "widgets/dialogplacement.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QScopeGuard>
#include <QSortFilterProxyModel>

namespace shop {
namespace {
OpenFilesHandler& handler()
{
    // A function-local static exists from its first use, whatever the order of static
    // initialisation; it stays empty until setOpenFilesHandler gives it a target.
    static OpenFilesHandler h;
    return h;
}
// Leaves out the files a predicate names; folders always show.
class HideFiles : public QSortFilterProxyModel
{
public:
    explicit HideFiles(std::function<bool(const QString&)> hidden, QObject* parent)
        : QSortFilterProxyModel(parent), m_hidden(std::move(hidden))
    {
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Any other source model lets every row through unfiltered.
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        // Folders are kept so the user can still walk into them; only files are put to the
        // predicate, by their name alone.
        return files->isDir(index) || !m_hidden(files->fileName(index));
    }

private:
    std::function<bool(const QString&)> m_hidden;
};

} // namespace

void setOpenFilesHandler(OpenFilesHandler h)
{
    // Passing an empty function turns the real dialogs back on.
    handler() = std::move(h);
}

QStringList chooseFilesToOpen(QWidget* parent, const QString& title, const QStringList& extensions,
                              const QString& startFolder)
{
    // Chosen or cancelled, the screen beneath has the keyboard again (its Escape works).
    const auto returned = qScopeGuard([parent] { returnKeyboardTo(parent); });
    // A set handler stands in for every dialog, and the guard still gives the parent its keyboard.
    if (handler())
        return handler()(extensions);
    if (extensions.isEmpty())
        return QFileDialog::getOpenFileNames(parent, title, startFolder);
    QStringList patterns;
    for (const QString& ext : extensions)
        patterns.append(QStringLiteral("*.") + ext);
    // Extensions {"jpg", "png"} give the filter "(*.jpg *.png)".
    const QString filter =
        QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
    return QFileDialog::getOpenFileNames(parent, title, startFolder, filter);
}

QStringList chooseFilesToOpenExcept(QWidget* parent, const QString& title,
                                    std::function<bool(const QString& name)> hidden,
                                    const QString& startFolder)
{
    const auto returned = qScopeGuard([parent] { returnKeyboardTo(parent); });
    if (handler())
        return handler()({});
    // A native dialog takes no filter of ours: Qt's own does.
    QFileDialog dialog(parent, title, startFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The proxy is parented to the dialog, so it goes with it; cancelling or closing answers an
    // empty list.
    dialog.setProxyModel(new HideFiles(std::move(hidden), &dialog));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace shop
