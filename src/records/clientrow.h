#pragma once

#include "records/localserver.h"
#include "records/result.h"
#include "records/serverrow.h"

#include <QString>

namespace shop {

// One client of the shop. Created by addclient.php, which stores the posted `telephone` as
// `numtelephone`; getclient.php lists `nom` and `numtelephone`, client.php all six keys.
struct ClientRow {
    QString nom;
    QString numtelephone;
    QString NIF;     // tax identification number
    QString NIS;     // statistical number
    QString RCN;     // commercial-register number
    QString adrasse; // address

    // Requires `nom` and `numtelephone` as text; the other four are "" when absent.
    static Result<ClientRow> fromRow(const ServerRow& row);

    enum class Form { AllKeys, NameAndPhone };
    // The addclient.php body: nom, telephone, NIF, NIS, RCN, adrasse in this order, or only
    // nom and telephone (the second counter's short form).
    FormFields addclientForm(Form form = Form::AllKeys) const;
};

} // namespace shop
