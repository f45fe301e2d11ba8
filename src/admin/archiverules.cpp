#include "admin/archiverules.h"

#include "database/database_lock.h"
#include "database/database_place.h"
#include "database/schema_tables.h"
#include "settings/wholefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace shop::archive {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSlice = 4 * 1024 * 1024;

bool reservedDeviceName(const QString& name)
{
    // Windows keeps these names for devices whatever the extension ("CON.txt" too).
    static const QRegularExpression reserved(u"^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name.trimmed()).hasMatch();
}

} // namespace

std::optional<QString> destination(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty() || name == u"."_s || name == u".."_s)
        return std::nullopt;
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':'))
        return std::nullopt;
    if (reservedDeviceName(name))
        return std::nullopt;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt; // the folder does not exist
    const QString target = QDir(root).filePath(name);
    const QFileInfo info(target);
    if (info.isSymLink())
        return std::nullopt;
    if (QFileInfo(info.absolutePath()).canonicalFilePath() != root)
        return std::nullopt;
    if (info.exists() && !info.canonicalFilePath().startsWith(root + u'/'))
        return std::nullopt;
    return target;
}

bool isDatabaseSidecar(const QString& name)
{
    static const QRegularExpression sidecar(
        u"-(wal|shm|journal)$|\\.lock$|\\.part-[A-Za-z0-9]{6}$|\\.incoming$|\\.import-result$"_s,
        QRegularExpression::CaseInsensitiveOption);
    return sidecar.match(name).hasMatch();
}

QString shownPaths(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown << QChar(0x2066) + path + QChar(0x2069); // left-to-right isolate, its end
    return shown.join(QStringLiteral(", "));
}

bool isSqliteDatabase(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

QString liveDatabaseIn(const QString& folder)
{
    const QDir dir(folder);
    const QString importSuffix = u".import.lock"_s;
    for (const QString& lock : dir.entryList({u"*.lock"_s}, QDir::Files | QDir::Hidden)) {
        if (lock.endsWith(importSuffix))
            continue;
        const QString database = dir.filePath(lock.chopped(5));
        if (QFileInfo(database).isFile() && server::DatabaseLock::isHeld(database))
            return database;
    }
    return dir.filePath(u"shop.sqlite"_s);
}

QStringList backupsOf(const QString& database)
{
    const QFileInfo info(database);
    QStringList found;
    for (const QFileInfo& backup : info.absoluteDir().entryInfoList(
             {info.fileName() + u".backup-*"_s}, QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!isDatabaseSidecar(backup.fileName()))
            found.prepend(backup.filePath()); // dated names: the newest last by name
    }
    return found;
}

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// One SQLite connection of this thread, closed and forgotten when it goes.
class Connection
{
public:
    Connection(const QString& path, bool readOnly)
        : m_name(u"shop-archive-%1"_s.arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(readOnly ? u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"_s
                                      : u"QSQLITE_BUSY_TIMEOUT=5000"_s);
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    const QString& error() const { return m_error; }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }
    // Runs `sql` with `values` bound; the error, or nothing.
    QString run(const QString& sql, const QVariantList& values = {},
                QStringList* firstColumn = nullptr)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.prepare(sql))
            return query.lastError().text();
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            return query.lastError().text();
        while (firstColumn && query.next())
            firstColumn->append(query.value(0).toString());
        return {};
    }

private:
    QString m_name;
    QString m_error;
};

// A file of that name can be replaced in place (the same device), and is gone if not used.
QString reserveBeside(const QString& target, QString* error)
{
    QTemporaryFile reserved(target + u".part-XXXXXX"_s);
    reserved.setAutoRemove(false);
    if (!reserved.open()) { // made readable by its owner only
        *error = reserved.errorString();
        return {};
    }
    return reserved.fileName();
}

// Puts `temporary` in the place of `target` in one step.
QString replace(const QString& temporary, const QString& target)
{
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return why;
    }
    return {};
}

// A consistent copy of the database `source`, one file readable by its owner only, beside
// `target`; its path, or empty with `error` set.
QString snapshotBeside(const QString& source, const QString& target, bool freshIdentity,
                       QString* error, QString* identity = nullptr)
{
    const QString temporary = reserveBeside(target, error);
    if (temporary.isEmpty()) {
        *error = u"%1: %2"_s.arg(target, *error);
        return {};
    }
    auto cleanup = qScopeGuard([&] { QFile::remove(temporary); });
    {
        // One read transaction over the whole database: a consistent snapshot of every
        // committed write, those still in the log included.
        Connection from(source, true);
        if (!from.error().isEmpty()) {
            *error = u"%1: %2"_s.arg(source, from.error());
            return {};
        }
        *error = from.run(u"VACUUM INTO ?"_s, {temporary});
        if (!error->isEmpty()) {
            *error = u"%1: %2"_s.arg(source, *error);
            return {};
        }
    }
    {
        // A copy is one file: no log or shared memory beside it wherever it goes.
        Connection copy(temporary, false);
        if (!copy.error().isEmpty()) {
            *error = u"%1: %2"_s.arg(target, copy.error());
            return {};
        }
        *error = copy.run(u"PRAGMA journal_mode=DELETE"_s);
        const QString id = QUuid::createUuid().toString(QUuid::Id128);
        if (error->isEmpty() && freshIdentity)
            *error = copy.run(u"UPDATE `database_identity` SET `id` = ? WHERE `slot` = 1"_s, {id});
        if (!error->isEmpty()) {
            *error = u"%1: %2"_s.arg(target, *error);
            return {};
        }
        if (identity && freshIdentity)
            *identity = id;
    }
    QFile::setPermissions(temporary, kOwnerOnly);
    cleanup.dismiss();
    return temporary;
}

QString copySqlite(const QString& source, const QString& target, bool freshIdentity)
{
    QString error;
    const QString temporary = snapshotBeside(source, target, freshIdentity, &error);
    if (temporary.isEmpty())
        return error;
    auto cleanup = qScopeGuard([&] { QFile::remove(temporary); });
    // The log and shared memory of a file being replaced would be replayed onto the copy.
    const QStringList sidecars{target + u"-wal"_s, target + u"-shm"_s, target + u"-journal"_s};
    for (const QString& sidecar : sidecars) {
        if (QFileInfo::exists(sidecar) && !QFile::remove(sidecar))
            return u"%1: cannot remove the old database's file"_s.arg(sidecar);
    }
    error = replace(temporary, target);
    if (!error.isEmpty())
        return u"%1: %2"_s.arg(target, error);
    cleanup.dismiss();
    return {};
}

QString copyBytes(const QString& source, const QString& target)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        return u"%1: %2"_s.arg(source, from.errorString());
    QSaveFile to(target);
    if (!to.open(QIODevice::WriteOnly))
        return u"%1: %2"_s.arg(target, to.errorString());
    while (!from.atEnd()) {
        const QByteArray slice = from.read(kSlice);
        if (slice.isEmpty())
            return u"%1: %2"_s.arg(source, from.errorString());
        if (to.write(slice) != slice.size())
            return u"%1: %2"_s.arg(target, to.errorString());
    }
    to.setPermissions(kOwnerOnly);
    // A full disk shows at the flush (a write that only filled a buffer says nothing yet);
    // committed unchecked, a short or empty file would take the target's name.
    if (const QString why = commitWholeFile(to); !why.isEmpty())
        return u"%1: %2"_s.arg(target, why);
    return {};
}

} // namespace

std::optional<QString> whyNotShopDatabase(const QString& path, bool arabic)
{
    const auto say = [arabic](const char16_t* french, const char16_t* arabicText) {
        return QString::fromUtf16(arabic ? arabicText : french);
    };
    // The path keeps its left-to-right order inside an Arabic sentence.
    const QString shown = shownPaths({path});
    if (!QFileInfo(path).isFile())
        return say(u"%1 : ce n'est pas un fichier", u"%1: ليس ملفا").arg(shown);
    const QString notOurs =
        say(u"%1 : ce n'est pas une base de données de la boutique", u"%1: ليست قاعدة بيانات المحل")
            .arg(shown);
    if (!isSqliteDatabase(path))
        return notOurs;
    // SQLite's own words ("database disk image is malformed") are English: they go to the
    // log, and the screen says what they mean in its language.
    const QString damaged =
        say(u"%1 : base de données endommagée ou illisible (le détail est dans le journal du "
            u"programme)",
            u"%1: قاعدة بيانات تالفة أو غير مقروءة (التفاصيل في سجل البرنامج)")
            .arg(shown);
    Connection db(path, true);
    if (!db.error().isEmpty()) {
        qWarning().noquote() << path << "does not open:" << db.error();
        return damaged;
    }
    QStringList check;
    QString error = db.run(u"PRAGMA quick_check"_s, {}, &check);
    if (!error.isEmpty() || check != QStringList{u"ok"_s}) {
        qWarning().noquote() << path
                             << "is damaged:" << (error.isEmpty() ? check.join(u"; "_s) : error);
        return damaged;
    }
    QStringList tables;
    error = db.run(u"SELECT `name` FROM `sqlite_master` WHERE `type` = 'table'"_s, {}, &tables);
    if (!error.isEmpty()) {
        qWarning().noquote() << path << "does not read:" << error;
        return damaged;
    }
    for (const QString& needed : {u"schema_version"_s, u"database_identity"_s, u"sale_lines"_s,
                                  u"stock_lots"_s, u"users"_s}) {
        if (!tables.contains(needed))
            return notOurs;
    }
    // The server's own check: a file it would refuse to open never takes its database's place.
    const QSqlDatabase connection = db.database();
    std::optional<QString> problem = server::schemaProblem(connection);
    if (!problem && server::storedSchemaVersion(connection) < 1)
        problem = u"no schema version"_s;
    if (!problem)
        return std::nullopt;
    // The server's reason is in English and names its columns: it goes to the console, and
    // the screen says in its own language what the staff can act on.
    qWarning().noquote() << path << "is of another schema:" << *problem;
    const int version = server::storedSchemaVersion(connection);
    if (version > server::kSchemaVersion)
        return say(u"%1 : base de données d'une version plus récente du programme (schéma %2, "
                   u"ce programme lit le schéma %3) : mettez le programme à jour",
                   u"%1: قاعدة بيانات من إصدار أحدث للبرنامج (المخطط %2، وهذا البرنامج يقرأ "
                   u"المخطط %3): حدّث البرنامج")
            .arg(shown, QString::number(version), QString::number(server::kSchemaVersion));
    static const QRegularExpression table(u"^the table (\\S+) "_s);
    const QString named = table.match(*problem).captured(1);
    if (named.isEmpty())
        return say(u"%1 : base de données d'un autre schéma", u"%1: قاعدة بيانات بمخطط مختلف")
            .arg(shown);
    return say(u"%1 : base de données d'un autre schéma (table %2)",
               u"%1: قاعدة بيانات بمخطط مختلف (الجدول %2)")
        .arg(shown, named);
}

QString identityOf(const QString& path)
{
    if (!isSqliteDatabase(path))
        return {};
    Connection db(path, true);
    QStringList id;
    if (!db.error().isEmpty() ||
        !db.run(u"SELECT `id` FROM `database_identity` WHERE `slot` = 1"_s, {}, &id).isEmpty())
        return {};
    return id.value(0);
}

Copier::Copier(QList<Copy> copies, QObject* parent) : Copier(std::move(copies), Options{}, parent)
{
}

Copier::Copier(QList<Copy> copies, Options options, QObject* parent)
    : QObject(parent), m_copies(std::move(copies)), m_options(options)
{
}

Copier::~Copier() = default;

namespace {

QString say(bool arabic, const char16_t* french, const char16_t* arabicText)
{
    return QString::fromUtf16(arabic ? arabicText : french);
}

// A file refused by the import: what is wrong with it, then what happened and what to do.
QString notImported(const QString& why, bool arabic)
{
    return why + say(arabic,
                     u". Rien n'a été importé : choisissez une base de données exportée par ce "
                     u"programme.",
                     u". لم يستورد شيء: اختر قاعدة بيانات صدرها هذا البرنامج.");
}

// Whether the server behind `url` serves the database whose identity is `identity`: the ETag
// of its answers begins with it. Waits up to `waitMs`.
bool servesDatabase(const QUrl& url, const QString& identity, int waitMs)
{
    QNetworkAccessManager network;
    QElapsedTimer waited;
    waited.start();
    const QByteArray wanted = '"' + identity.toLatin1() + '-';
    while (true) {
        QNetworkRequest request(url);
        request.setTransferTimeout(5000);
        QNetworkReply* reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const bool serves = reply->rawHeader("ETag").startsWith(wanted);
        delete reply;
        if (serves)
            return true;
        if (waited.hasExpired(waitMs))
            return false;
        QThread::msleep(100);
    }
}

// Whether the process `pid` is a shop-server (its command name, as the kernel keeps it).
bool isShopServer(pid_t pid)
{
    QFile comm(u"/proc/%1/comm"_s.arg(pid));
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "shop-server";
}

struct Outcome {
    int copied = 0;
    QString error;
    QStringList backups;
};

// Whether the files at `a` and `b` are one file (the same device and inode).
bool sameFile(const QString& a, const QString& b)
{
    struct stat first {
    };
    struct stat second {
    };
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The shop-server holding the lock of `target`, once it is named (a server that has just taken
// the lock is named a moment later), or 0; `seen` is the last pid named.
pid_t serverHolding(const QString& target, pid_t* seen)
{
    QElapsedTimer waited;
    waited.start();
    while (true) {
        *seen = server::DatabaseLock::holderOf(target);
        if (*seen > 0 && isShopServer(*seen))
            return *seen;
        if (!server::DatabaseLock::isHeld(target) || waited.hasExpired(2000))
            return 0;
        QThread::msleep(10);
    }
}

// Why the lock of `target` was not taken, in the screen's language; the lock's own reason,
// in English, goes to the log.
QString lockRefusal(const server::DatabaseLock& lock, const QString& target, pid_t holder,
                    bool arabic)
{
    qWarning().noquote() << "import of" << target << "refused:" << lock.reason();
    const QString shown = shownPaths({target});
    switch (lock.failure()) {
    case server::DatabaseLock::Failure::InUse:
        return say(arabic,
                   u"Importation impossible : %1 est utilisée par un autre programme "
                   u"(processus %2) ; attendez qu'il finisse ou arrêtez-le",
                   u"الاستيراد غير ممكن: %1 مستعملة من برنامج آخر (العملية %2)؛ انتظر انتهاءه "
                   u"أو أوقفه")
            .arg(shown)
            .arg(holder);
    case server::DatabaseLock::Failure::MissingFolder:
        return say(arabic, u"Importation impossible : le dossier de %1 n'existe pas",
                   u"الاستيراد غير ممكن: مجلد %1 غير موجود")
            .arg(shown);
    case server::DatabaseLock::Failure::Permission:
        return say(arabic,
                   u"Importation impossible : ce compte ne peut pas écrire dans le dossier de %1",
                   u"الاستيراد غير ممكن: لا يمكن لهذا الحساب الكتابة في مجلد %1")
            .arg(shown);
    default:
        return say(arabic,
                   u"Importation impossible : %1 ne peut pas être verrouillée (la raison est "
                   u"dans le journal du programme)",
                   u"الاستيراد غير ممكن: تعذر قفل %1 (السبب في سجل البرنامج)")
            .arg(shown);
    }
}

// What lies at `target` once the server that was to take the import has ended without an
// answer: a swap it cut short is finished or undone from the disk (no server holds the file
// now), then the identity served next tells whether the imported database took its place.
// The backup it kept when it did, or empty with `error` set.
QString afterServerEnded(const QString& target, pid_t holder, const QString& identity,
                         const Copier::Options& options, QString* error)
{
    if (const server::DatabaseLock lock(target); lock.held()) {
        for (const QString& done : server::recoverSwap(target))
            qWarning().noquote() << "import of" << target << ":" << done;
    }
    if (!identity.isEmpty() && identityOf(target) == identity) {
        const QString backup = backupsOf(target).value(0);
        qWarning().noquote() << "import of" << target << "took place; the server ended after";
        *error = say(options.arabic,
                     u"La base importée est en service, mais le serveur de la boutique "
                     u"(processus %1) s'est arrêté juste après l'avoir prise ; l'ancienne base "
                     u"est gardée dans %2. Redémarrez le serveur de la boutique.",
                     u"القاعدة المستوردة قيد الاستعمال، لكن خادم المحل (العملية %1) توقف بعد "
                     u"استلامها مباشرة؛ القاعدة السابقة محفوظة في %2. أعد تشغيل خادم المحل.")
                     .arg(holder)
                     .arg(shownPaths({backup}));
        return backup;
    }
    qWarning().noquote() << "import of" << target << "not taken: the server ended";
    *error = say(options.arabic,
                 u"Importation non faite : le serveur de la boutique (processus %1) s'est arrêté "
                 u"avant de prendre la base importée ; la base en service n'a pas changé. "
                 u"Redémarrez le serveur, puis recommencez l'importation.",
                 u"لم يتم الاستيراد: توقف خادم المحل (العملية %1) قبل أن يستلم القاعدة "
                 u"المستوردة؛ القاعدة المستعملة لم تتغير. أعد تشغيل الخادم ثم أعد الاستيراد.")
                 .arg(holder);
    return {};
}

// Hands the complete copy `part` (of identity `identity`) to the shop-server `holder` that
// serves `target`, and waits for its answer. The replaced database's backup, or empty with
// `error` set. The caller holds the import's own lock: no other import writes the incoming
// file or reads the answer meanwhile.
QString handToServer(const QString& part, const QString& target, pid_t holder,
                     const QString& identity, const Copier::Options& options, QString* error)
{
    const QString incoming = server::incomingFileOf(target);
    QFile::remove(server::importResultOf(target));
    if (replace(part, incoming).size() > 0 || ::kill(holder, SIGHUP) != 0) {
        QFile::remove(part);
        QFile::remove(incoming);
        *error = say(options.arabic,
                     u"Importation non faite : le serveur de la boutique "
                     u"(processus %1) ne peut pas être prévenu ; la base en "
                     u"service n'a pas changé. Redémarrez le serveur, puis "
                     u"recommencez l'importation.",
                     u"لم يتم الاستيراد: لا يمكن إبلاغ خادم المحل (العملية %1)؛ القاعدة "
                     u"المستعملة لم تتغير. أعد تشغيل الخادم ثم أعد الاستيراد.")
                     .arg(holder);
        return {};
    }
    // A server takes it in between two requests: once those under way have ended. A server
    // that ends meanwhile lets go of the lock: what it did is then read from the disk, never
    // guessed. One that has not taken the file after the wait never will: the file is taken
    // back (a server already swapping has taken it, and its answer is awaited).
    constexpr int kWaitMs = 120000;
    QElapsedTimer waited;
    waited.start();
    std::optional<server::ImportResult> result;
    while (!(result = server::readImportResult(target))) {
        const bool ended = !server::DatabaseLock::isHeld(target);
        if (ended && (result = server::readImportResult(target)))
            break;
        if (ended) {
            QFile::remove(incoming);
            return afterServerEnded(target, holder, identity, options, error);
        }
        if (waited.hasExpired(kWaitMs) && QFile::remove(incoming)) {
            qWarning().noquote() << "import of" << target << "not taken: the server did not answer";
            *error = say(options.arabic,
                         u"Importation non faite : le serveur de la boutique (processus %1) n'a "
                         u"pas pris la base importée en deux minutes ; la base en service n'a "
                         u"pas changé. Vérifiez que le serveur répond, puis recommencez.",
                         u"لم يتم الاستيراد: لم يستلم خادم المحل (العملية %1) القاعدة المستوردة "
                         u"خلال دقيقتين؛ القاعدة المستعملة لم تتغير. تحقق من أن الخادم يستجيب ثم "
                         u"أعد المحاولة.")
                         .arg(holder);
            return {};
        }
        QThread::msleep(20);
    }
    QFile::remove(server::importResultOf(target));
    if (!result->ok) {
        // The server's reason is English and technical: it goes to the log.
        qWarning().noquote() << "import of" << target << "refused by the server:" << result->text;
        QFile::remove(incoming);
        *error = result->stopping
                     ? say(options.arabic,
                           u"Importation non faite : le serveur de la boutique s'arrêtait ; la "
                           u"base en service n'a pas changé. Recommencez une fois le serveur "
                           u"redémarré.",
                           u"لم يتم الاستيراد: كان خادم المحل يتوقف؛ القاعدة المستعملة لم "
                           u"تتغير. أعد المحاولة بعد إعادة تشغيل الخادم.")
                     : say(options.arabic,
                           u"Importation non faite : le serveur de la boutique a refusé la base "
                           u"importée ; la base en service n'a pas changé. Choisissez une autre "
                           u"copie (la raison est dans le journal du programme).",
                           u"لم يتم الاستيراد: رفض خادم المحل القاعدة المستوردة؛ القاعدة "
                           u"المستعملة لم تتغير. اختر نسخة أخرى (السبب في سجل البرنامج).");
        return {};
    }
    return result->text;
}

// Whether a copy's failure (SQLite's words or the system's) is a full disk.
bool isDiskFull(const QString& why)
{
    return why.contains(u"disk is full"_s, Qt::CaseInsensitive) ||
           why.contains(u"No space left"_s, Qt::CaseInsensitive) ||
           why.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)), Qt::CaseInsensitive);
}

// Imports `copy` into the database folder: checked, copied beside its target, checked again,
// then put in place here or by the server that holds it.
QString importOne(const Copy& copy, const Copier::Options& options, Outcome& outcome)
{
    const QString& target = copy.second;
    // The database in service picked as the file to import: taking it in would only give it a
    // new identity and a needless backup, and orphan every payment still on its way.
    if (sameFile(copy.first, target))
        return say(options.arabic,
                   u"Importation refusée : %1 est la base de données en service elle-même ; "
                   u"choisissez une copie gardée ailleurs",
                   u"الاستيراد مرفوض: %1 هي قاعدة البيانات المستعملة نفسها؛ اختر نسخة محفوظة "
                   u"في مكان آخر")
            .arg(shownPaths({copy.first}));
    // One import of a database at a time: a second one is refused while the first is under
    // way, so that neither hands its file over the other's nor reads the other's answer.
    const server::DatabaseLock importing(server::importLockNameOf(target));
    if (!importing.held()) {
        if (importing.failure() != server::DatabaseLock::Failure::InUse)
            return lockRefusal(importing, target, 0, options.arabic);
        qWarning().noquote() << "import of" << target << "refused:" << importing.reason();
        return say(options.arabic,
                   u"Importation refusée : une autre importation de %1 est en cours ; "
                   u"attendez qu'elle finisse",
                   u"الاستيراد مرفوض: استيراد آخر لـ %1 جار؛ انتظر حتى ينتهي")
            .arg(shownPaths({target}));
    }
    server::DatabaseLock lock(target);
    if (!lock.held() && lock.failure() != server::DatabaseLock::Failure::InUse)
        return lockRefusal(lock, target, 0, options.arabic);
    // Only a shop-server takes a database in; any other holder (a program of our own, say)
    // makes the import refused, never waited for.
    pid_t holder = 0;
    if (!lock.held()) {
        pid_t seen = 0;
        holder = serverHolding(target, &seen);
        if (holder <= 0)
            return lockRefusal(lock, target, seen, options.arabic);
    }
    QString error;
    QString identity;
    const QString part = snapshotBeside(copy.first, target, true, &error, &identity);
    if (part.isEmpty()) {
        qWarning().noquote() << "import of" << copy.first << "not copied:" << error;
        if (isDiskFull(error))
            return say(options.arabic,
                       u"Importation impossible : %1 n'a pas pu être copiée dans %2, le disque "
                       u"est plein. La base en service n'a pas changé ; libérez de la place, "
                       u"puis recommencez.",
                       u"الاستيراد غير ممكن: تعذر نسخ %1 إلى %2، القرص ممتلئ. لم تتغير "
                       u"القاعدة المستعملة؛ وفر مساحة ثم أعد المحاولة.")
                .arg(shownPaths({copy.first}), shownPaths({QFileInfo(target).absolutePath()}));
        return say(options.arabic,
                   u"Importation impossible : %1 n'a pas pu être copiée (base de données "
                   u"endommagée, ou disque plein ; la raison est dans le journal du programme)",
                   u"الاستيراد غير ممكن: تعذر نسخ %1 (قاعدة بيانات تالفة أو قرص ممتلئ؛ السبب "
                   u"في سجل البرنامج)")
            .arg(shownPaths({copy.first}));
    }
    // What takes the database's place is checked as it lies, before it does.
    if (const auto why = whyNotShopDatabase(part, options.arabic)) {
        QFile::remove(part);
        return notImported(*why, options.arabic);
    }
    if (lock.held()) {
        const server::Placed placed = server::placeDatabase(part, target, options.now);
        if (!placed.error.isEmpty()) {
            QFile::remove(part);
            qWarning().noquote() << "import of" << target << "not placed:" << placed.error;
            return say(options.arabic,
                       u"Importation non faite : la base importée n'a pas pu prendre la place de "
                       u"%1, qui n'a pas changé (la raison est dans le journal du programme)",
                       u"لم يتم الاستيراد: تعذر وضع القاعدة المستوردة مكان %1 التي لم تتغير "
                       u"(السبب في سجل البرنامج)")
                .arg(shownPaths({target}));
        }
        if (!placed.backup.isEmpty())
            outcome.backups << placed.backup;
        return {};
    }
    const QString backup = handToServer(part, target, holder, identity, options, &error);
    if (!backup.isEmpty())
        outcome.backups << backup;
    if (!error.isEmpty())
        return error;
    if (options.servedCheck.isValid() && !servesDatabase(options.servedCheck, identity, 15000)) {
        qWarning().noquote() << "import of" << target << "taken, but" << options.servedCheck
                             << "does not serve it";
        return say(options.arabic,
                   u"Le serveur de la boutique a pris la base importée mais ne la sert pas "
                   u"encore ; l'ancienne est gardée dans %1. Redémarrez le serveur de la "
                   u"boutique et le programme.",
                   u"استلم خادم المحل القاعدة المستوردة لكنه لا يعرضها بعد؛ القاعدة السابقة "
                   u"محفوظة في %1. أعد تشغيل خادم المحل والبرنامج.")
            .arg(shownPaths({backup}));
    }
    return {};
}

// What the screen says of a copy that failed for the reason `why` (SQLite's or the system's,
// English: it goes to the log), or nothing when `why` is empty. The file picked and the
// folder it was going to are named; a full disk is said as such.
QString copyFailure(const Copy& copy, const QString& why, bool arabic)
{
    if (why.isEmpty())
        return {};
    qWarning().noquote() << "copy of" << copy.first << "to" << copy.second << "failed:" << why;
    const QString file = shownPaths({copy.first});
    const QString folder = shownPaths({QFileInfo(copy.second).absolutePath()});
    if (isDiskFull(why))
        return say(arabic,
                   u"%1 n'a pas pu être copiée dans %2 : le disque est plein. Rien n'y est "
                   u"remplacé ; libérez de la place, puis recommencez.",
                   u"تعذر نسخ %1 إلى %2: القرص ممتلئ. لم يستبدل فيه شيء؛ وفر مساحة ثم أعد "
                   u"المحاولة.")
            .arg(file, folder);
    return say(arabic,
               u"%1 n'a pas pu être copiée dans %2 (la raison est dans le journal du programme). "
               u"Rien n'y est remplacé ; vérifiez le fichier et le dossier, puis recommencez.",
               u"تعذر نسخ %1 إلى %2 (السبب في سجل البرنامج). لم يستبدل فيه شيء؛ تحقق من الملف "
               u"والمجلد ثم أعد المحاولة.")
        .arg(file, folder);
}

} // namespace

void Copier::start()
{
    if (m_running)
        return;
    m_running = true;
    auto outcome = std::make_shared<Outcome>();
    m_watcher = std::make_unique<QFutureWatcher<void>>();
    connect(m_watcher.get(), &QFutureWatcher<void>::finished, this, [this, outcome] {
        m_running = false;
        m_backups = outcome->backups;
        emit finished(outcome->error.isEmpty(), outcome->copied, outcome->error);
    });
    QPointer<Copier> self(this);
    m_watcher->setFuture(QtConcurrent::run([self, copies = m_copies, options = m_options, outcome] {
        if (options.shopDatabasesOnly) {
            for (const Copy& copy : copies) {
                if (const auto why = whyNotShopDatabase(copy.first, options.arabic)) {
                    outcome->error = notImported(*why, options.arabic);
                    return;
                }
            }
        }
        for (int i = 0; i < copies.size(); ++i) {
            const Copy& copy = copies.at(i);
            if (options.shopDatabasesOnly)
                outcome->error = importOne(copy, options, *outcome);
            else
                outcome->error =
                    copyFailure(copy,
                                isSqliteDatabase(copy.first)
                                    ? copySqlite(copy.first, copy.second, options.freshIdentity)
                                    : copyBytes(copy.first, copy.second),
                                options.arabic);
            if (!outcome->error.isEmpty())
                return;
            outcome->copied = i + 1;
            const qint64 size = QFileInfo(copy.second).size();
            QMetaObject::invokeMethod(
                self.data(),
                [self, i, size] {
                    if (self)
                        emit self->progress(i, size, size);
                },
                Qt::QueuedConnection);
        }
    }));
}

} // namespace shop::archive
