#pragma once

#include <QSet>
#include <QString>

namespace shop::server {

// The names by which this machine knows itself, lower case: its host name, that name's fully
// qualified form, and every name the hosts file gives to one of this machine's addresses. A
// server URL may name the shop PC by any of them. `hostsFile` is read from the given path.
QSet<QString> machineNames(const QString& hostsFile = QStringLiteral("/etc/hosts"));

} // namespace shop::server
