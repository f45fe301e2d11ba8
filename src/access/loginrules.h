#pragma once

#include "records/serverrow.h"

#include <QList>
#include <QString>

#include <optional>

namespace shop {

// The user row that signs in.
struct LoginMatch {
    QString nom;
    QString prenom;
    QString card;
    QString role;
};

// The first row, in the server's order, whose `card` equals the typed phone exactly and whose
// `mot_de_pass` verifies the typed password. An empty phone or password never matches, so an
// account saved with empty fields cannot be entered by pressing Enter on an empty form.
std::optional<LoginMatch> findLogin(const QList<ServerRow>& users, const QString& phone,
                                    const QString& password);

// The administrator flag stored at login: "yes" exactly for the role "plm".
QString adminFlagFor(const QString& role);

} // namespace shop
