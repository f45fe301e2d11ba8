#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace shop {

namespace archive {
class Copier;
}

// The archive: tiles to the history screens, and the copies of the database files out to the
// Documents folder ("Export File") and back into the database folder ("Import File"). The
// database folder is a setting; each pass copies the picked files in the dialog's order and
// ends with the success dialog, or stops at the first file that fails and says which.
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
    void copyInto(const QString& folder, const QStringList& picked);

    QString m_boutique;
    QLabel* m_status = nullptr;
    QList<QToolButton*> m_tiles;
    QPointer<archive::Copier> m_copier;
};

} // namespace shop
