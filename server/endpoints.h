#pragma once

#include "form.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

namespace shop::server {

class Database;

using Clock = std::function<QDateTime()>;

// What a handler works with: the database and the local clock that dates rows.
struct Context {
    Database& db;
    Clock now;

    QString today() const { return now().date().toString(u"yyyy-MM-dd"); }
    QString month() const { return now().date().toString(u"yyyy-MM"); }
    QString year() const { return now().date().toString(u"yyyy"); }
};

// The `/torvane/<name>.php` table: 18 reads (GET, answer a JSON array) and 27 writes (POST of
// a form; the answer is never read, so they answer `{}` once committed).
class Endpoints
{
public:
    using Read = std::function<QByteArray(Context&)>;
    using Write = std::function<void(Context&, const Form&)>;

    struct Endpoint {
        Read read;            // set for a GET endpoint
        Write write;          // set for a POST endpoint
        QStringList required; // keys a POST must carry, checked before the handler runs
    };

    Endpoints();

    void addRead(const QString& name, Read read);
    void addWrite(const QString& name, QStringList required, Write write);
    const Endpoint* find(const QString& name) const;
    QStringList names() const { return m_table.keys(); }

private:
    QHash<QString, Endpoint> m_table;
};

// One registration function per record group, each in its own file.
void addSaleEndpoints(Endpoints& e);
void addLotEndpoints(Endpoints& e);
void addCreditEndpoints(Endpoints& e);
void addRepairEndpoints(Endpoints& e);
void addClientEndpoints(Endpoints& e);
void addUserEndpoints(Endpoints& e);

} // namespace shop::server
