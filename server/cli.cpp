#include "cli.h"

#include "database.h"
#include "database/database_lock.h"
#include "database/database_place.h"
#include "http_frontend.h"
#include "running_server.h"
#include "service.h"
#include "users.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

enum Exit { Ok = 0, NoAdmin = 1, Usage = 2, Unusable = 3 };

// Parsing outcome: go on, or stop with this exit status (help printed, or a bad command line).
using Parsed = std::optional<int>;

// Whole-list reads served at once, each on its own database connection.
constexpr int kReadThreads = 4;

void say(const QString& text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
}

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString ownDataFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           u"/shop-server"_s);
}

// Makes `folder` and any missing folder above it. mkdir() takes the umask off the mode it is
// given (0177 would leave a folder no one can enter), so each new folder gets its mode after.
bool makeFolders(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.exists())
        return info.isDir();
    if (!makeFolders(info.absolutePath()))
        return false;
    return (QDir().mkdir(folder) || QFileInfo(folder).isDir()) &&
           QFile::setPermissions(folder, kOwnerOnlyFolder);
}

// A SQLite file (not MySQL, not memory).
bool isDatabaseFile(const QString& location)
{
    return !location.startsWith(u"mysql://"_s) && location != u":memory:"_s &&
           !location.startsWith(u"file:"_s);
}

// The server's own data folder holds the shop's database (sales, clients, password hashes):
// owner-only whatever the umask, and made so again when an older build or a umask left it
// open to others, or closed to its owner. A folder named by --db elsewhere is the user's own
// choice and left as it is.
void prepareDataFolder(const QString& location)
{
    if (!isDatabaseFile(location))
        return;
    const QString folder = QFileInfo(location).absolutePath();
    const bool own = QDir::cleanPath(folder) == ownDataFolder();
    if (!own)
        return;
    if (!QFileInfo::exists(folder)) {
        if (!makeFolders(folder))
            throw StartupError(u"cannot create the folder "_s + folder);
        return;
    }
    constexpr QFileDevice::Permissions kModeBits = kOwnerOnlyFolder | QFileDevice::ReadGroup |
                                                   QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                   QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((QFile::permissions(folder) & kModeBits) != kOwnerOnlyFolder &&
        !QFile::setPermissions(folder, kOwnerOnlyFolder))
        say(u"%1 could not be made readable by its owner only"_s.arg(folder));
}

// A database file this user cannot write, or in a folder where SQLite cannot make its log,
// would be served for reads while every sale failed: refused at start, saying why.
void checkWritable(const QString& location)
{
    const QFileInfo file(location);
    const QString folder = file.absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        throw StartupError(
            u"cannot write in the folder %1 (%2): the database's log could not "
            "be kept there"_s.arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    if (file.exists() && ::access(QFile::encodeName(location).constData(), R_OK | W_OK) != 0)
        throw StartupError(u"the database file %1 is read-only for this user (%2): no sale "
                           "could be stored; make it writable or start as its owner"_s.arg(
                               location, QString::fromLocal8Bit(std::strerror(errno))));
}

QString defaultDatabase()
{
    return ownDataFolder() + u"/shop.sqlite"_s;
}

const QCommandLineOption kDb{u"db"_s,
                             u"SQLite file, or mysql://user@host:port/name (password from "
                             "SHOP_DB_PASSWORD). Default: the user's data folder."_s,
                             u"location"_s};

const QString kUsage =
    u"  shop-server [--db LOCATION] [--listen ADDRESS] [--port N] [--sms-account SID]\n"
    "  shop-server add-user [--admin] --card PHONE --nom NAME --prenom NAME "
    "[--db LOCATION]\n"
    "  shop-server has-admin [--db LOCATION]"_s;

// Parses `args`. Prints the help and stops with 0 for --help; on a bad command line says why
// and stops with Usage.
Parsed parse(QCommandLineParser& parser, const QStringList& args)
{
    parser.setApplicationDescription(u"The stand-in local shop server.\n\nUsage:\n"_s + kUsage);
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOption(kDb);
    if (!parser.parse(args)) {
        say(parser.errorText());
        return Usage;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Ok;
    }
    if (!parser.positionalArguments().isEmpty()) {
        say(u"unexpected argument: "_s + parser.positionalArguments().first());
        return Usage;
    }
    return std::nullopt;
}

// Every client connection takes a file descriptor: allow as many as the system lets us.
void raiseOpenFileLimit()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

QString databaseLocation(const QCommandLineParser& parser)
{
    const QString location = parser.isSet(kDb) ? parser.value(kDb) : defaultDatabase();
    prepareDataFolder(location);
    return location;
}

std::unique_ptr<Database> openDatabase(const QCommandLineParser& parser)
{
    const QString location = databaseLocation(parser);
    // An import cut short is finished or undone first, as a start of the server does, so that
    // no empty database is made beside a backup; only while no server holds the file.
    if (isDatabaseFile(location)) {
        if (const DatabaseLock lock(location); lock.held()) {
            for (const QString& done : recoverSwap(location))
                say(done);
        }
    }
    return Database::open(location);
}

std::string readHidden(const char* prompt)
{
    std::fputs(prompt, stderr);
    termios saved{};
    const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
    return line;
}

// From SHOP_ADMIN_PASSWORD, or typed twice at the terminal without echo. Empty on failure.
std::string readPassword()
{
    if (qEnvironmentVariableIsSet("SHOP_ADMIN_PASSWORD"))
        return qgetenv("SHOP_ADMIN_PASSWORD").toStdString();
    if (!isatty(STDIN_FILENO)) {
        say(u"no terminal to read the password from; set SHOP_ADMIN_PASSWORD"_s);
        return {};
    }
    std::string first = readHidden("Password: ");
    std::string again = readHidden("Password again: ");
    const bool same = first == again;
    sodium_memzero(again.data(), again.size());
    if (!same) {
        sodium_memzero(first.data(), first.size());
        say(u"the two passwords differ"_s);
        return {};
    }
    return first;
}

int addUserCommand(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption admin(u"admin"_s, u"Make the user an administrator."_s);
    const QCommandLineOption card(u"card"_s, u"Login phone."_s, u"phone"_s);
    const QCommandLineOption nom(u"nom"_s, u"Last name."_s, u"name"_s);
    const QCommandLineOption prenom(u"prenom"_s, u"First name."_s, u"name"_s);
    parser.addOptions({admin, card, nom, prenom});
    if (const Parsed stop = parse(parser, args))
        return *stop;
    if (parser.value(card).isEmpty() || !parser.isSet(nom) || !parser.isSet(prenom)) {
        say(u"add-user needs --card, --nom and --prenom"_s);
        return Usage;
    }
    if (sodium_init() < 0) {
        say(u"cannot initialise libsodium"_s);
        return Unusable;
    }
    std::string password = readPassword();
    if (password.empty()) {
        say(u"the password must not be empty"_s);
        return Usage;
    }
    char hash[crypto_pwhash_STRBYTES];
    const int hashed =
        crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(password.data(), password.size());
    if (hashed != 0) {
        say(u"not enough memory to hash the password"_s);
        return Unusable;
    }
    auto db = openDatabase(parser);
    const qint64 id =
        addUser(*db, {parser.value(nom), parser.value(prenom), QString(), parser.value(card),
                      QString::fromLatin1(hash), parser.isSet(admin) ? u"plm"_s : QString()});
    say(u"added user %1 (id_user %2)"_s.arg(parser.value(card)).arg(id));
    return Ok;
}

int hasAdminCommand(const QStringList& args)
{
    QCommandLineParser parser;
    if (const Parsed stop = parse(parser, args))
        return *stop;
    return hasAdmin(*openDatabase(parser)) ? Ok : NoAdmin;
}

int serveCommand(const QStringList& args)
{
    QCommandLineParser parser;
    const QCommandLineOption listen(u"listen"_s, u"Address to listen on (default 127.0.0.1)."_s,
                                    u"address"_s, u"127.0.0.1"_s);
    const QCommandLineOption port(u"port"_s, u"Port (default 8080; 0 picks a free one)."_s,
                                  u"port"_s, u"8080"_s);
    const QCommandLineOption smsAccount(
        u"sms-account"_s, u"Account id the SMS sink accepts (default SHOP_SMS_ACCOUNT)."_s,
        u"sid"_s);
    parser.addOptions({listen, port, smsAccount});
    if (const Parsed stop = parse(parser, args))
        return *stop;
    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    const QHostAddress address(parser.value(listen));
    if (!ok || portNumber > 65535 || address.isNull()) {
        say(u"bad --listen address or --port"_s);
        return Usage;
    }

    raiseOpenFileLimit();
    // The handlers come before the lock: an import signals whoever holds the lock, at once,
    // and a SIGHUP or SIGTERM without them would end the process. What arrives before the
    // event loop runs waits in the handlers' pipe until it does.
    RunningServer* serving = nullptr;
    SignalWatch watch([&serving](int number) {
        if (!serving)
            return;
        // Stopping and swapping wait for the requests under way, between two requests.
        if (number == SIGHUP)
            serving->takeIncoming();
        else
            serving->stop();
    });
    QString location = databaseLocation(parser);
    // One lock, held by the kernel for as long as this process lives: an archive import never
    // writes a file under a running server, nor does a second server (under any name of the
    // same file) share it. A database named through a symbolic link takes the lock of that
    // name and of the file it leads to, and is then served, and replaced by an import, at the
    // file's own name, never through the link.
    std::optional<DatabaseLock> held;
    std::optional<DatabaseLock> heldThroughLink;
    if (isDatabaseFile(location)) {
        held.emplace(location);
        if (!held->held()) {
            say(held->reason());
            return Unusable;
        }
        const QFileInfo named(location);
        if (named.isSymLink() && !named.canonicalFilePath().isEmpty()) {
            location = named.canonicalFilePath();
            heldThroughLink.emplace(location);
            if (!heldThroughLink->held()) {
                say(heldThroughLink->reason());
                return Unusable;
            }
        }
        checkWritable(location);
        // An import cut short by the end of a server: finished or undone from what lies on
        // the disk before the database is opened, so that no empty database is ever made
        // beside the one that was served.
        for (const QString& done : recoverSwap(location))
            say(done);
        for (const QString& name : removeLeftovers(location))
            say(u"removed %1, left by an interrupted copy"_s.arg(name));
    }
    auto db = Database::open(location);
    Service::Options options;
    options.sms.sid = parser.isSet(smsAccount) ? parser.value(smsAccount)
                                               : qEnvironmentVariable("SHOP_SMS_ACCOUNT");
    options.sms.token = qEnvironmentVariable("SHOP_SMS_AUTH_TOKEN");
    if (options.sms.sid.isEmpty() || options.sms.token.isEmpty())
        say(u"SMS sink: no account or token configured, every message will be refused"_s);
    options.kept = std::make_shared<KeptAnswers>();
    Service service(*db, options);
    HttpFrontend frontend(service);
    RunningServer running(location, *db, frontend, options, kReadThreads);
    serving = &running;
    const quint16 bound = frontend.listen(address, quint16(portNumber));
    if (bound == 0) {
        say(u"cannot listen on %1 port %2"_s.arg(address.toString()).arg(portNumber));
        return Unusable;
    }
    running.start();
    // One line on stdout so that a caller that asked for port 0 learns the port.
    std::printf("listening on http://%s:%u\n", qPrintable(address.toString()), unsigned(bound));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int runCommandLine(const QStringList& arguments)
{
    try {
        QStringList args = arguments;
        const QString command = args.value(1);
        if (command == u"add-user"_s || command == u"has-admin"_s) {
            args.removeAt(1);
            return command == u"add-user"_s ? addUserCommand(args) : hasAdminCommand(args);
        }
        return serveCommand(args);
    } catch (const StartupError& e) {
        say(QString::fromUtf8(e.what()));
        return Unusable;
    } catch (const std::exception& e) {
        say(QString::fromUtf8(e.what()));
        return Unusable;
    }
}

} // namespace shop::server
