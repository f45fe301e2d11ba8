#pragma once

#include <QString>

namespace shop::server {

class Database;

struct NewUser {
    QString nom;
    QString prenom;
    QString date;      // birth date, free text
    QString card;      // login phone
    QString motDePass; // stored and served as given (the program posts a hash)
    QString role;      // "plm" for an administrator
};

// Inserts one user in its own transaction; returns its `id_user`.
qint64 addUser(Database& db, const NewUser& user);
bool hasAdmin(Database& db);

} // namespace shop::server
