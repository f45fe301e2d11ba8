#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFile;
class QSaveFile;

namespace shop::archive {

// Where a file of that name goes in the folder, or nothing when the name could reach outside
// it: empty, ".", "..", a separator or ":", a reserved device name, a destination that is a
// symbolic link, or a result that does not lie inside the folder once resolved.
std::optional<QString> destination(const QString& folder, const QString& name);

// One copy of a batch: the picked file and where it goes.
using Copy = QPair<QString, QString>;

// Copies files one after the other, a slice per turn of the event loop so the window stays
// responsive on a database file of several gigabytes. Each file is written to a temporary file
// beside its destination and replaces it only when complete, so a failed copy leaves the old
// file whole. A failure ends the batch at that file: the files before it stay copied.
class Copier : public QObject
{
    Q_OBJECT
public:
    explicit Copier(QList<Copy> copies, QObject* parent = nullptr);
    ~Copier() override;

    void start();
    bool running() const { return m_running; }

signals:
    void progress(int fileIndex, qint64 done, qint64 total);
    // ok false: error names the file that failed and why; copied counts the files copied.
    void finished(bool ok, int copied, const QString& error);

private:
    void step();
    bool openNext(QString* error);
    void fail(const QString& error);

    QList<Copy> m_copies;
    int m_index = -1;
    bool m_running = false;
    std::unique_ptr<QFile> m_source;
    std::unique_ptr<QSaveFile> m_target;
};

} // namespace shop::archive
