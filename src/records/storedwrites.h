#pragma once

#include <QObject>
#include <QString>

namespace shop {

// Says when the local server stored a write, whichever screen made it (and whether or not that
// screen is still there): a screen showing what the write changed reads its list again.
class StoredWrites : public QObject
{
    Q_OBJECT
public:
    static StoredWrites& instance();

signals:
    // The server answered the write to `script` with a status below 400.
    void stored(const QString& script);

private:
    StoredWrites() = default;
};

} // namespace shop
