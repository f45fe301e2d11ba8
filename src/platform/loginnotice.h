#pragma once

#include "records/clouddocument.h"

#include <QDateTime>
#include <QString>

namespace shop {

// The two notices a successful login sends to the shop's owner: a record in the cloud
// collection "historique" and an SMS to the shop's phone. The builders are pure; the login
// screen reads the clock and hands its time in.

inline const QString kLoginRecordCollection = QStringLiteral("historique");

// The program's own version, fixed when it is built.
double programVersion();

// The user who logged in, as the users list gives it.
struct LoginUser {
    QString nom;
    QString prenom;
    QString card; // the login phone number
};

// Hour and minute without leading zeros, joined by ':' (09:05 gives "9:5").
QString hoursMinutes(const QTime& time);

// Fields in order: nom, prenom, card, telephone (shop phone), user (shop name), time
// ("yyyy-MM-dd"), "hours/munits", version (a real number); all but version are text.
CloudDocument loginRecord(const LoginUser& user, const QString& shopPhone, const QString& shopName,
                          const QDateTime& at);

// "+213" followed by the shop phone exactly as stored.
QString loginSmsRecipient(const QString& shopPhone);

// "Bienvenue votre boutique <shop>  a été ouverte par <nom> <prenom> a <date>/<h>:<m>, ..."
QString loginSmsBody(const QString& shopName, const LoginUser& user, const QDateTime& at);

} // namespace shop
