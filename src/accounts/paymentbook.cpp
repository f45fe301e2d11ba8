/*
 * Keeps the unfinished credit payments in a JSON file in the given folder, each with its posts and
 * the index of the next post to send, so they can be resumed. The constructor reads that file; a
 * file that does not parse, or entries in it that do not, are set aside as ".unreadable" files,
 * and what still reads of their rows and amounts is collected as unread payments. find, of and
 * otherThan only read the kept list, while keep and drop change it and rewrite the whole file
 * through write. toldUnreadable renames the set-aside files with a "-told" suffix so the next
 * run's constructor skips them. While a damaged file could not be moved aside, write refuses to
 * overwrite it until the move succeeds.
 */
#include "accounts/paymentbook.h"

#include "settings/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_DECLARE_LOGGING_CATEGORY(lcCreditPayment)

namespace shop::credit {

using namespace Qt::StringLiterals;

namespace {

// Each post's form becomes an array of [key, value] pairs, which keeps its order and any repeated
// keys; the key bytes are stored as Latin-1 text and next as a 64-bit integer.
QJsonObject toJson(const KeptPayment& payment)
{
    QJsonArray posts;
    for (const KeptPost& post : payment.posts) {
        QJsonArray form;
        for (const auto& [key, value] : post.form)
            form.append(QJsonArray{key, value});
        posts.append(QJsonObject{{u"script"_s, post.script},
                                 {u"key"_s, QString::fromLatin1(post.key)},
                                 {u"form"_s, form}});
    }
    return {{u"database"_s, payment.database}, {u"row"_s, payment.rowId},
            {u"amount"_s, payment.amount},     {u"total"_s, payment.total},
            {u"settles"_s, payment.settles},   {u"next"_s, qint64(payment.next)},
            {u"client"_s, payment.client},     {u"posts"_s, posts}};
}

// Null when database, row, amount or total is not a string, a post lacks a script or key, a form
// pair is not two strings, there are no posts, or next is not an index into them. settles and
// client fall back to false and empty. Example: two posts with next 2 are refused, since only 0
// and 1 are valid.
std::optional<KeptPayment> fromJson(const QJsonObject& object)
{
    KeptPayment payment;
    for (const char* key : {"database", "row", "amount", "total"}) {
        if (!object.value(QLatin1StringView(key)).isString())
            return std::nullopt;
    }
    payment.database = object.value(u"database").toString();
    payment.rowId = object.value(u"row").toString();
    payment.amount = object.value(u"amount").toString();
    payment.total = object.value(u"total").toString();
    payment.settles = object.value(u"settles").toBool();
    payment.client = object.value(u"client").toString();
    for (const QJsonValue& value : object.value(u"posts").toArray()) {
        const QJsonObject post = value.toObject();
        if (!post.value(u"script").isString() || post.value(u"key").toString().isEmpty())
            return std::nullopt;
        KeptPost kept{
            post.value(u"script").toString(), {}, post.value(u"key").toString().toLatin1()};
        for (const QJsonValue& pair : post.value(u"form").toArray()) {
            const QJsonArray both = pair.toArray();
            if (both.size() != 2 || !both.at(0).isString() || !both.at(1).isString())
                return std::nullopt;
            kept.form.append({both.at(0).toString(), both.at(1).toString()});
        }
        payment.posts.append(kept);
    }
    const qint64 next = object.value(u"next").toInteger(-1);
    if (payment.posts.isEmpty() || next < 0 || next >= payment.posts.size())
        return std::nullopt;
    payment.next = qsizetype(next);
    return payment;
}

// What still reads of the payments in the damaged `content`: each payment's row and amount,
// found by their keys whatever surrounds them.
QList<UnreadPayment> readableParts(const QByteArray& content, const QString& file)
{
    // Only values without a quote or backslash match, so an escaped value is passed over.
    static const QRegularExpression field(u"\"(row|amount)\"\\s*:\\s*\"([^\"\\\\]*)\""_s);
    QList<UnreadPayment> found;
    QRegularExpressionMatchIterator it = field.globalMatch(QString::fromUtf8(content));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool row = m.captured(1) == u"row"_s;
        // A new payment begins at each key already filled in the one before.
        if (found.isEmpty() || !(row ? found.last().rowId : found.last().amount).isEmpty())
            found.append({{}, {}, file});
        (row ? found.last().rowId : found.last().amount) = m.captured(2);
    }
    if (found.isEmpty())
        found.append({{}, {}, file}); // nothing reads: still one payment, at least, to tell
    return found;
}

constexpr auto kAside = u".unreadable";

} // namespace

PaymentBook::PaymentBook(const QString& folder)
    : m_path(QDir(folder).filePath(u"credit-payments.json"_s))
{
    // Files set aside by an earlier run and never told on screen (it ended first).
    const QFileInfo self(m_path);
    // The pattern also matches the numbered files ("-2", "-3"…) and the told ones, which the next
    // check skips.
    for (const QFileInfo& aside :
         self.absoluteDir().entryInfoList({self.fileName() + kAside + u'*'}, QDir::Files)) {
        if (aside.fileName().contains(u"-told"_s))
            continue;
        QFile file(aside.filePath());
        if (file.open(QIODevice::ReadOnly))
            m_unreadable += readableParts(file.readAll(), aside.filePath());
    }
    QFile file(m_path);
    if (!file.exists())
        return;
    QJsonParseError error{};
    // When the file exists but cannot be opened, the content is empty, so the warning gives the
    // file's error rather than the parse error.
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    file.close();
    if (!document.isObject()) {
        qCWarning(lcCreditPayment).noquote()
            << "the unfinished credit payments do not read:"
            << (content.isEmpty() ? file.errorString() : error.errorString());
        // A file that could not be set aside is never overwritten: nothing is kept (and so
        // nothing sent) until it can be.
        m_blocked = !setAside(content, true);
        return;
    }
    QByteArray unread;
    // Entries that read are kept. Each one that does not is added to unread as its own JSON
    // document followed by a newline.
    for (const QJsonValue& value : document.object().value(u"payments").toArray()) {
        if (const std::optional<KeptPayment> payment = fromJson(value.toObject())) {
            m_payments.append(*payment);
        } else {
            qCWarning(lcCreditPayment).noquote()
                << "an unfinished credit payment does not read and is set aside";
            unread += QJsonDocument(value.toObject()).toJson() + '\n';
        }
    }
    if (!unread.isEmpty()) {
        // The file is rewritten without the unread entries only once they are stored aside;
        // otherwise it stays as it is, still holding them.
        if (setAside(unread, false))
            write();
    }
}

QString PaymentBook::asideName() const
{
    // Example: when ".unreadable" and ".unreadable-2" already exist, the name is ".unreadable-3".
    QString aside = m_path + kAside;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_path + kAside + u'-' + QString::number(n);
    return aside;
}

// Set aside, not overwritten: whoever looks into it may still finish those payments, and the
// credit screen tells what of them reads. The whole file is moved aside as it is; payments
// that do not read in a file that does are written aside alone.
bool PaymentBook::setAside(const QByteArray& content, bool wholeFile)
{
    const QString aside = asideName();
    bool kept = false;
    if (wholeFile) {
        // The damaged file is moved as it is, so content serves only to find what still reads in
        // it.
        kept = QFile::rename(m_path, aside);
    } else {
        kept = writeWholeFile(aside, content, true).isEmpty();
    }
    if (kept)
        qCWarning(lcCreditPayment).noquote() << "unread credit payments kept as" << aside;
    else
        qCWarning(lcCreditPayment).noquote()
            << "unread credit payments could not be set aside as" << aside;
    // When the move fails, the parts point at m_path. write later points them at the aside file
    // once it moves it, and toldUnreadable leaves them alone until then.
    m_unreadable += readableParts(content, kept ? aside : m_path);
    return kept;
}

void PaymentBook::toldUnreadable()
{
    QHash<QString, QString> renamed;
    for (UnreadPayment& unread : m_unreadable) {
        // Entries already told, or still in the main file, keep their file name.
        if (unread.file.endsWith(u"-told"_s) || unread.file.contains(u"-told-"_s) ||
            unread.file == m_path)
            continue;
        // Payments from the same file share a single rename. Example: "x.unreadable" becomes
        // "x.unreadable-told", or "-told-2" when that name is taken. A failed rename leaves the
        // name as it was.
        if (!renamed.contains(unread.file)) {
            QString told = unread.file + u"-told"_s;
            for (int n = 2; QFileInfo::exists(told); ++n)
                told = unread.file + u"-told-"_s + QString::number(n);
            renamed.insert(unread.file, QFile::rename(unread.file, told) ? told : unread.file);
        }
        unread.file = renamed.value(unread.file);
    }
}

std::optional<KeptPayment> PaymentBook::find(const QString& database, const QString& rowId) const
{
    for (const KeptPayment& payment : m_payments) {
        if (payment.database == database && payment.rowId == rowId)
            return payment;
    }
    return std::nullopt;
}

QList<KeptPayment> PaymentBook::of(const QString& database) const
{
    QList<KeptPayment> found;
    for (const KeptPayment& payment : m_payments) {
        if (payment.database == database)
            found.append(payment);
    }
    return found;
}

bool PaymentBook::keep(const KeptPayment& payment)
{
    bool replaced = false;
    for (KeptPayment& kept : m_payments) {
        // An entry for the same database and row is overwritten rather than added a second time.
        if (kept.database == payment.database && kept.rowId == payment.rowId) {
            kept = payment;
            replaced = true;
        }
    }
    if (!replaced)
        m_payments.append(payment);
    // The list in memory changes even when the write fails; the result says only whether the file
    // holds it.
    return write();
}

bool PaymentBook::drop(const QString& database, const QString& rowId)
{
    const qsizetype dropped = m_payments.removeIf(
        [&](const KeptPayment& kept) { return kept.database == database && kept.rowId == rowId; });
    // When nothing matched, there is nothing to write, and that counts as success.
    return dropped == 0 || write();
}

QList<KeptPayment> PaymentBook::otherThan(const QString& database) const
{
    QList<KeptPayment> other;
    for (const KeptPayment& payment : m_payments) {
        if (payment.database != database)
            other.append(payment);
    }
    return other;
}

bool PaymentBook::write()
{
    // A damaged file still stands at m_path: it must move aside first, or nothing is written and
    // false is returned.
    if (m_blocked) {
        const QString aside = asideName();
        if (!QFile::rename(m_path, aside)) {
            qCWarning(lcCreditPayment).noquote()
                << "the unfinished credit payments are not kept: an unread file stands at"
                << m_path;
            return false;
        }
        m_blocked = false;
        for (UnreadPayment& unread : m_unreadable) {
            if (unread.file == m_path)
                unread.file = aside;
        }
    }
    // With no payments left, the file is removed rather than written empty; a file already missing
    // counts as success.
    if (m_payments.isEmpty())
        return !QFile::exists(m_path) || QFile::remove(m_path);
    QJsonArray payments;
    for (const KeptPayment& payment : m_payments)
        payments.append(toJson(payment));
    // Whole or not at all: a payment the file does not hold is never sent (the caller's rule),
    // so a full disk must show here, not as an empty file after the posts went out.
    const QString error = writeWholeFile(
        m_path, QJsonDocument(QJsonObject{{u"payments"_s, payments}}).toJson(), true);
    const bool written = error.isEmpty();
    if (!written)
        qCWarning(lcCreditPayment).noquote()
            << "the unfinished credit payments could not be kept:" << error;
    return written;
}

} // namespace shop::credit
