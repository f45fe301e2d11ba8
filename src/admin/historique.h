#pragma once

#include "admin/archiverules.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace shop {


// The archive: tiles to the history screens, and the copies of the database files out to the
// Documents folder ("Export File") and back into the database folder ("Import File"). The
// database folder is a setting; each pass copies the picked files in the dialog's order and
// ends with the success dialog, or stops at the first file that fails and says which. The
// import takes only whole shop databases of this program's schema; a running shop-server
// takes the imported database in itself, and the replaced one is kept beside it (the success
// dialog says where). Left while a copy runs, the archive lets it go on; its end is told in a
// window of its own.
class historique : public QWidget
{
    Q_OBJECT
public:
    explicit historique(QWidget* parent = nullptr);
    ~historique() override;

    void exportFiles();
    void importFiles();
    bool copying() const;
    QLabel* statusLabel() const { return m_status; }
    QToolButton* tile(int i) const { return m_tiles.value(i); }

signals:
    void passEnded(bool ok);

private:
    void copyInto(const QString& folder, const QStringList& picked,
                  archive::Copier::Options options);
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
