#pragma once

#include <QStringList>

namespace shop::server {

// The command line of shop-server:
//   shop-server [--db LOCATION] [--listen ADDRESS] [--port N] [--sms-account SID]
//   shop-server add-user [--admin] --card PHONE --nom NAME --prenom NAME [--db LOCATION]
//   shop-server has-admin [--db LOCATION]
// --help prints this usage and exits 0. Exit status: 0 done; has-admin 1 when no administrator
// exists; 2 bad usage; 3 the database cannot be used or the address cannot be bound. Serving runs
// the event loop of the current QCoreApplication.
int runCommandLine(const QStringList& arguments);

} // namespace shop::server
