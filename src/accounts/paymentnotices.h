#pragma once

#include "accounts/paymentbook.h"
#include "records/serverrow.h"
#include "widgets/language.h"

#include <QList>
#include <QString>

namespace shop::credit {

// What the credit screen says of the payments kept in a file that did not read back: for each,
// its row, client and amount where they read, and the row's paid total as the server holds it
// now, for the seller to check before taking money again. Empty when there are none. With
// `listedOnly`, only those of the rows listed.
QString unreadPaymentsNotice(const QList<UnreadPayment>& unread, const QList<ServerRow>& rows,
                             const Language& language, bool listedOnly = false);

// What the credit screen says of the unfinished payments let go because their row was deleted
// another way. Empty when there are none.
QString orphanedPaymentsNotice(const QList<KeptPayment>& orphans, const Language& language);

// What the credit screen says of the unfinished payments kept for another database than the
// one served (an import replaced it): each with its row, client and amount, never sent to the
// database now served.
// Empty when there are none.
QString otherDatabasePaymentsNotice(const QList<KeptPayment>& other, const Language& language);

} // namespace shop::credit
