#pragma once

#include <QStringList>

#include <functional>

class QWidget;

namespace shop {

// The system's open-file dialog, offering only files with the given extensions ("jpg", "png";
// none: every file), starting in `startFolder` (empty: the dialog's own choice). Answers the
// chosen paths in the dialog's order, or nothing when the user cancels.
QStringList chooseFilesToOpen(QWidget* parent, const QString& title, const QStringList& extensions,
                              const QString& startFolder = {});

// The same dialog offering every file but those whose name `hidden` says to leave out.
QStringList chooseFilesToOpenExcept(QWidget* parent, const QString& title,
                                    std::function<bool(const QString& name)> hidden,
                                    const QString& startFolder = {});

// Tests answer the dialog instead of the user: the handler receives the extensions offered.
using OpenFilesHandler = std::function<QStringList(const QStringList& extensions)>;
void setOpenFilesHandler(OpenFilesHandler handler);

} // namespace shop
