/*
 * Gathers the lower-cased names this machine goes by: the local host name, that name with the
 * local domain, the resolver's canonical name, and every name on a hosts-file line whose address
 * is a loopback address or one of the machine's own interface addresses. Empty names are left out,
 * and a name ending in a dot matches the one without it.
 */
#include "machine_names.h"

#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <netdb.h>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

QString normalised(QString name)
{
    name = name.trimmed().toLower();
    // Drops the trailing dot of a fully qualified form, so "host." and "host" are the same name.
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

// The resolver's canonical name for the host name: the fully qualified form when the hosts
// file or DNS gives one.
QString canonicalName(const QString& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    // Any lookup failure gives an empty name, which add() leaves out.
    if (getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    const QString name =
        found->ai_canonname ? QString::fromLocal8Bit(found->ai_canonname) : QString();
    // The name is copied before the list is freed, since ai_canonname lives in it.
    freeaddrinfo(found);
    return name;
}

bool isOwnAddress(const QHostAddress& address, const QList<QHostAddress>& own)
{
    // Loopback addresses count even when the interface list lacks them.
    if (address.isLoopback())
        return true;
    for (const QHostAddress& a : own)
        if (a.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    return false;
}

} // namespace

QSet<QString> machineNames(const QString& hostsFile)
{
    QSet<QString> names;
    const auto add = [&names](const QString& name) {
        if (const QString n = normalised(name); !n.isEmpty())
            names.insert(n);
    };
    const QString host = QHostInfo::localHostName();
    if (!host.isEmpty()) {
        add(host);
        if (const QString domain = QHostInfo::localDomainName(); !domain.isEmpty())
            add(host + u'.' + domain);
        add(canonicalName(host));
    }
    QFile hosts(hostsFile);
    if (hosts.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QList<QHostAddress> own = QNetworkInterface::allAddresses();
        while (!hosts.atEnd()) {
            QString line = QString::fromLocal8Bit(hosts.readLine());
            if (const qsizetype hash = line.indexOf(u'#'); hash >= 0)
                line.truncate(hash);
            // simplified() turns tabs and runs of spaces into single spaces, so splitting on one
            // space finds the address and then the names.
            const QStringList fields = line.simplified().split(u' ', Qt::SkipEmptyParts);
            if (fields.size() < 2 || !isOwnAddress(QHostAddress(fields.first()), own))
                continue;
            for (qsizetype i = 1; i < fields.size(); ++i)
                add(fields[i]);
        }
    }
    return names;
}

} // namespace shop::server
