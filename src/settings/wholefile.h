#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

namespace shop {

// Writes `content` as the whole of the file at `path`, or leaves the file as it was: the
// content goes to a temporary file beside it, is flushed and synced to the disk, then takes
// the file's name in one rename, and the folder is synced. A full disk shows at the flush
// (a write that only filled a buffer says nothing yet), so it is checked there, never left to
// the rename. Readable by its owner only when `ownerOnly`. Makes the folder when missing.
// The reason of a failure (English, for the log), or an empty text.
QString writeWholeFile(const QString& path, const QByteArray& content, bool ownerOnly = false);

// Ends a write into `file` (open, everything written) the same way: flushed and synced, then
// committed, then its folder synced; on a failure the write is cancelled and the file at its
// name left as it was. For files written in slices, too large to hold at once.
// The reason of a failure (the system's words), or an empty text.
QString commitWholeFile(QSaveFile& file);

} // namespace shop
