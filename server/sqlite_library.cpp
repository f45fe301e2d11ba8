#include "sqlite_library.h"

#include <QSqlDriver>

#include <dlfcn.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace shop::server {

namespace {

// The file that holds an address of this process, for the message; "?" when none does.
QString fileOf(const void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname)
        return u"?"_s;
    return QString::fromLocal8Bit(info.dli_fname);
}

} // namespace

QString sqliteLibraryMismatch(SqliteVersionText linked, SqliteVersionText drivers)
{
    if (!drivers)
        return u"Qt's SQLite driver carries its own copy of SQLite, apart from the one this "
               u"program links (%1): install a Qt SQLite driver built on the system's SQLite"_s.arg(
                   fileOf(reinterpret_cast<const void*>(linked())));
    const char* ours = linked();
    const char* theirs = drivers();
    if (ours == theirs)
        return {};
    return u"Qt's SQLite driver runs on the SQLite in %1 (%2), this program on the one in %3 "
           u"(%4): both must be the same library"_s.arg(fileOf(theirs), QString::fromLatin1(theirs),
                                                        fileOf(ours), QString::fromLatin1(ours));
}

QString sqliteLibraryMismatch(const QSqlDriver& driver)
{
    // The driver's code lies in its plugin (found from its virtual table); the SQLite it calls is
    // whatever that plugin's own symbols and its dependencies resolve to.
    const void* table = *reinterpret_cast<const void* const*>(&driver);
    Dl_info plugin{};
    SqliteVersionText drivers = nullptr;
    if (dladdr(table, &plugin) != 0 && plugin.dli_fname) {
        if (void* handle = dlopen(plugin.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
            drivers = reinterpret_cast<SqliteVersionText>(dlsym(handle, "sqlite3_libversion"));
            dlclose(handle);
        }
    }
    return sqliteLibraryMismatch(&sqlite3_libversion, drivers);
}

} // namespace shop::server
