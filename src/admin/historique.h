#pragma once

#include "admin/archiverules.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace shop {

// The archive: tiles to the history screens, and the copies of the database files out to the
// Documents folder ("Export File") and back into the database folder ("Import File"). The
// database folder is a setting. The export copies the picked files in the dialog's order and
// ends with the success dialog, or stops at the first file that fails and says which. The
// import takes one whole shop database of this program's schema, whatever it is called, in
// place of the shop's database; a running shop-server takes it in itself, and the replaced one
// is kept beside it (the success dialog says where), to be restored from the list of kept
// backups. Left while a copy runs, the archive lets it go on; its end is told in a window of
// its own.
class historique : public QWidget
{
    Q_OBJECT
public:
    explicit historique(QWidget* parent = nullptr);
    ~historique() override;

    void exportFiles();
    // One shop database picked, whatever it is called, takes the place of the one in service.
    void importFiles();
    // Lists the backups the imports kept of the database in service; the one chosen takes its
    // place as an import does.
    void restoreBackup();
    bool copying() const;
    QLabel* statusLabel() const { return m_status; }
    QToolButton* tile(int i) const { return m_tiles.value(i); }

signals:
    void passEnded(bool ok);

private:
    void copyInto(const QString& folder, const QStringList& picked,
                  archive::Copier::Options options);
    void startCopier(const QList<archive::Copy>& copies, archive::Copier::Options options);
    // Imports `file` in place of the shop's database in `folder`.
    void importFrom(const QString& folder, const QString& file);
    // Ends the pass with `why` shown, before anything is copied.
    void refuse(const QString& why);

    QString pick(const char16_t* french, const char16_t* arabic) const;

    QString m_boutique;
    bool m_french = true;
    QLabel* m_status = nullptr;
    QList<QToolButton*> m_tiles;
    QPointer<archive::Copier> m_copier;
};

} // namespace shop
