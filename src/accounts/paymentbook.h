#pragma once

#include "records/localserver.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace shop::credit {

// One post of a credit payment: where it goes, what it carries and the write key it is sent
// under, every time.
struct KeptPost {
    QString script;
    FormFields form;
    QByteArray key;
};

// A credit payment that is not stored whole: its posts in order and how far they are known to
// be stored, tied to the database they are written to and to the credit row.
struct KeptPayment {
    QString database; // the served database's identity when the payment was made
    QString rowId;
    QString amount; // as typed
    QString total;  // the row's new paid total
    QString client; // the row's client, for telling it; empty in files of earlier runs
    bool settles = false;
    QList<KeptPost> posts;
    qsizetype next = 0; // the first post not known to be stored
};

// A kept payment that could not be read back: what of it still reads (each empty when not),
// and the set-aside file it was found in.
struct UnreadPayment {
    QString rowId;
    QString amount;
    QString file;
};

// The credit payments not stored whole, kept in a file of the program's data folder so that
// one cut short by the end of the program is finished after the next start. The file is
// replaced whole at each change, readable by its owner only, and gone once nothing is kept.
class PaymentBook
{
public:
    // Reads the folder's file; a file that does not read whole is set aside, never
    // overwritten, and what of its payments still reads is listed by unreadable().
    explicit PaymentBook(const QString& folder);

    // The payments set aside unread that this run found (now, or left untold by an earlier
    // run); this run keeps telling them.
    QList<UnreadPayment> unreadable() const { return m_unreadable; }
    // They were told on screen: their files keep their content under a name of their own,
    // and the next start tells them no more.
    void toldUnreadable();

    std::optional<KeptPayment> find(const QString& database, const QString& rowId) const;
    // Every payment kept for that database.
    QList<KeptPayment> of(const QString& database) const;
    // Keeps `payment` in place of any of its database and row. False when the file could not
    // be written (the payment is still kept for this run).
    bool keep(const KeptPayment& payment);
    bool drop(const QString& database, const QString& rowId);
    // Every payment kept, of any database.
    const QList<KeptPayment>& all() const { return m_payments; }
    // The payments kept for another database than `database` (one an import replaced, another
    // shop's): never sent to `database`, and kept for their own, should it be served again.
    QList<KeptPayment> otherThan(const QString& database) const;

    QString filePath() const { return m_path; }

private:
    bool write();

    QString asideName() const;
    bool setAside(const QByteArray& content, bool wholeFile);

    QString m_path;
    QList<KeptPayment> m_payments;
    QList<UnreadPayment> m_unreadable;
    bool m_blocked = false; // an unread file that could not be set aside stands at m_path
};

} // namespace shop::credit
