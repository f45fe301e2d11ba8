#pragma once

#include "accounts/paymentbook.h"
#include "records/localserver.h"
#include "records/serverrow.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace shop {

// A payment on a credit row on its way to the local server: the new paid total with its
// payment line (one write, stored together or not at all), and for a row paid off in one go
// the settled line, sent once the payment is stored. It belongs to no screen: once its first post
// is sent it carries on whatever becomes of the dialog or the screen, so the takings never miss a
// payment that the row records. It deletes itself once every post is stored.
//
// Each post has its own write key, sent with it every time, so a post the server already
// stored is never stored twice. A post with no answer (the server paused past the write
// timeout, a connection lost) may be stored: it is sent again under its key, after a pause,
// a few times, before the payment stops there. A refused post stops it at once. A stopped
// payment goes on at the next send(), from the post that stopped it.
//
// Until every post is stored the payment is also kept in the program's data folder, with its
// keys, so that one cut short by the end of the program is found again after the next start
// (pendingFor), for the same database and row, and finished from where it stood.
class CreditPayment : public QObject
{
    Q_OBJECT
public:
    // `amount` is the payment as typed, `total` the row's new paid total computed from
    // `paidRead`, its paid total as read (the server refuses the payment once the row holds
    // another: a payment landed meanwhile), `paymentLine` the payment's sale line; `settled` the
    // row as listed when the payment pays it off. Kept in the data folder before anything is sent.
    CreditPayment(const QString& rowId, const QString& amount, const QString& total,
                  const QString& paidRead, const FormFields& paymentLine,
                  const std::optional<ServerRow>& settled, const QDateTime& now,
                  const QString& client = {});
    ~CreditPayment() override;

    // The payment of that credit row of the database now served that is not stored whole yet,
    // if any: one of this run, or one an earlier run kept, taken up again stopped where it
    // stood.
    static CreditPayment* pendingFor(const QString& rowId);

    // Payments of the database now served that stood at the delete of the row they settled,
    // a row `listed` (every credit row the server holds) no longer has: that delete was
    // stored before the program could hear of it, so they are stored whole and let go.
    // A payment of the database now served whose row is gone another way (deleted, not
    // settled by it) is let go too, and returned once, for the screen to tell.
    static QList<credit::KeptPayment> letGoDeletedRows(const QList<ServerRow>& listed);

    // Payments kept for another database than the one now served (replaced by an import,
    // another shop's): never sent to this one, whose rows and totals they were not reckoned
    // on, and kept for their own; for the screen to tell with their row, client and amount.
    static QList<credit::KeptPayment> ofOtherDatabases();

    // Payments kept in a file that did not read back: what of each still reads (this run
    // goes on telling them; the next start no more, once told).
    static QList<credit::UnreadPayment> unreadable();
    // They were told on screen: the next start tells them no more (their file is kept).
    static void toldUnreadable();

    // From now on a return of a line whose credit row has a payment kept by an earlier run,
    // not stored whole, is refused until it is, and an import is refused while a payment of
    // the database in service is not stored whole: called once as the program starts.
    static void holdRowsOfKeptPayments();

    // Keeps unfinished payments in `folder` from now on, as a program started over that
    // folder would: the payments of this run are let go (their answers no longer awaited)
    // and those the folder keeps are found again by pendingFor. Until it is called, the
    // folder is the one the preferences are kept in: the program's data folder.
    static void useFolder(const QString& folder);

    const QString& rowId() const { return m_kept.rowId; }
    const QString& amount() const { return m_kept.amount; }
    const QString& total() const { return m_kept.total; }
    bool settles() const { return m_kept.settles; }
    // A post is on its way, or waits to be sent again.
    bool sending() const { return m_sending; }
    // A post failed and waits for the next try.
    bool stopped() const { return m_stopped; }
    // It could not be kept and nothing of it was sent: the client's money was not taken.
    bool neverSent() const { return m_unkept && m_kept.next == 0 && !m_sending; }
    // Lets such a payment go: the book forgets it too (its file never held it).
    void forget();

    // Sends the next post and the rest after it; nothing while a post is on its way.
    void send();

signals:
    // Every post is stored; the payment is deleted right after.
    void stored();
    // A post was refused or never answered: what it records, in French and Arabic.
    void failed(const QString& french, const QString& arabic);
    // The new paid total, its first post, was refused as conflicting with the row as it now
    // stands (the row was closed by its line's return): nothing of the payment is stored, so
    // it is let go rather than kept to be sent again. Deleted right after.
    void refused(const QString& french, const QString& arabic);
    // A post had no answer and is about to be sent again: what it records.
    void resending(const QString& french, const QString& arabic);
    // A post still had no answer after its last new try: it may be stored, so it is being
    // checked, not told as lost; the next send() asks again under its key. What it records.
    void unconfirmed(const QString& french, const QString& arabic);
    // Nothing was sent: the payment could not be kept in the data folder (a read-only
    // folder, a full disk), so an end of the program could lose it. The whole message.
    void notKept(const QString& french, const QString& arabic);

private:
    // Taken up again from the data folder.
    explicit CreditPayment(const credit::KeptPayment& kept);
    void track();
    void answered(const WriteResult& done);

    credit::KeptPayment m_kept;
    bool m_sending = false;
    bool m_stopped = false;
    qsizetype m_resends = 0; // new tries of the post on its way since it last had an answer
    bool m_unkept = false;   // not in the data folder's file yet: nothing may be sent
};

} // namespace shop
