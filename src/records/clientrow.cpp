/*
 * Turns a server row into a ClientRow and a ClientRow into the addclient.php fields.
 */
#include "records/clientrow.h"

namespace shop {

Result<ClientRow> ClientRow::fromRow(const ServerRow& row)
{
    // Only these two must be text; the four others are taken with value() and never fail the row.
    const std::optional<QString> nom = row.text(u"nom");
    const std::optional<QString> phone = row.text(u"numtelephone");
    if (!nom || !phone)
        return Failure{QStringLiteral("client row without nom or numtelephone as text")};
    return ClientRow{*nom,
                     *phone,
                     row.value(u"NIF"),
                     row.value(u"NIS"),
                     row.value(u"RCN"),
                     row.value(u"adrasse")};
}

FormFields ClientRow::addclientForm(Form form) const
{
    // The phone is posted as telephone, the key addclient.php reads, not as numtelephone.
    FormFields fields{{QStringLiteral("nom"), nom}, {QStringLiteral("telephone"), numtelephone}};
    if (form == Form::AllKeys) {
        fields.append({QStringLiteral("NIF"), NIF});
        fields.append({QStringLiteral("NIS"), NIS});
        fields.append({QStringLiteral("RCN"), RCN});
        fields.append({QStringLiteral("adrasse"), adrasse});
    }
    return fields;
}

} // namespace shop
