#pragma once

#include "records/localserver.h"
#include "records/serverrow.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace shop::users {

// The five texts of the add-user form and of a user's edit dialog.
struct UserFields {
    QString nom, prenom, date, card, password;
};

// Why a form is refused before anything is posted: an account with an empty phone or password
// could be entered by pressing Enter on an empty login screen.
enum class Refusal { None, EmptyPhone, EmptyPassword };
Refusal check(const UserFields& fields);
QString refusalText(Refusal refusal);

// utulisateur.php: nom, prenom, date, card, mot_de_pass, in this order and nothing else (no
// role: the program never makes an administrator). The password travels only as its hash;
// nothing when it could not be hashed (the machine short of memory), so an account is never
// stored with an empty password.
std::optional<FormFields> addForm(const UserFields& fields);
// modefie_user.php: the same five, then id_user; nothing when the password could not be hashed.
std::optional<FormFields> editForm(const UserFields& fields, const QString& idUser);
// supuser.php: id_user alone.
FormFields deleteForm(const QString& idUser);

// What the details show in place of a password, whatever its length.
QString passwordMask();

// The users whose card holds the text; every user for an empty text.
QList<ServerRow> filterByCard(const QList<ServerRow>& rows, const QString& text);

} // namespace shop::users

namespace shop::loginlog {

// The logins of one phone number and their distinct dates, in the order first met.
struct Search {
    QList<ServerRow> results;
    QStringList dates;
};
// Rows whose card equals the text exactly (no trimming, no partial match).
Search search(const QList<ServerRow>& rows, const QString& card);
// Removes one result and counts the dates again from those left.
void removeResult(Search& search, qsizetype index);
// Work dates read as months: the count over 30, with exactly two decimals.
QString months(qsizetype dates);

} // namespace shop::loginlog
