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
// import takes only whole shop databases, and never while shop-server holds the database it
// would replace: the shop stops its server first.
class historique : public QWidget
{
    Q_OBJECT
public:
    explicit historique(QWidget* parent = nullptr);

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

    QString m_boutique;
    QLabel* m_status = nullptr;
    QList<QToolButton*> m_tiles;
    QPointer<archive::Copier> m_copier;
};

} // namespace shop
