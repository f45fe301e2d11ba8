/*
 * Turns the texts of a user's form into the fields posted to add, edit or delete an account, after
 * checking that the phone and password are filled in, and narrows user rows by card. The login-log
 * half keeps the rows of one card together with their distinct dates, and counts the dates again
 * from the rows left whenever a result is removed.
 */
#include "admin/userrules.h"

#include "platform/passwordhash.h"

namespace shop::users {

using namespace Qt::StringLiterals;

Refusal check(const UserFields& fields)
{
    // The phone is checked before the password, so a form with both empty is refused for the phone
    // alone.
    if (fields.card.isEmpty())
        return Refusal::EmptyPhone;
    if (fields.password.isEmpty())
        return Refusal::EmptyPassword;
    return Refusal::None;
}

QString refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::EmptyPhone:
        return u"enter votre  numéro  de telephone"_s;
    case Refusal::EmptyPassword:
        return u"enter votre mot de pass"_s;
    case Refusal::None:
        break;
    }
    // Refusal::None gives an empty text.
    return {};
}

std::optional<FormFields> addForm(const UserFields& fields)
{
    const QString hash = hashPassword(fields.password);
    if (hash.isEmpty())
        return std::nullopt;
    return FormFields{{u"nom"_s, fields.nom},
                      {u"prenom"_s, fields.prenom},
                      {u"date"_s, fields.date},
                      {u"card"_s, fields.card},
                      {u"mot_de_pass"_s, hash}};
}

std::optional<FormFields> editForm(const UserFields& fields, const QString& idUser)
{
    std::optional<FormFields> form = addForm(fields);
    // id_user goes last, after the five fields of the add form; when the hash failed the form is
    // empty and nothing is appended.
    if (form)
        form->append({u"id_user"_s, idUser});
    return form;
}

FormFields deleteForm(const QString& idUser)
{
    return {{u"id_user"_s, idUser}};
}

QString passwordMask()
{
    return QString(8, QChar(0x2022));
}

QList<ServerRow> filterByCard(const QList<ServerRow>& rows, const QString& text)
{
    if (text.isEmpty())
        return rows;
    QList<ServerRow> kept;
    for (const ServerRow& row : rows) {
        // A match anywhere in the card counts: the text 12 keeps both 0612 and 1234.
        if (row.value(u"card").contains(text))
            kept.append(row);
    }
    return kept;
}

} // namespace shop::users

namespace shop::loginlog {

namespace {
QStringList distinctDates(const QList<ServerRow>& rows)
{
    QStringList dates;
    for (const ServerRow& row : rows) {
        const QString date = row.value(u"date");
        if (!dates.contains(date))
            dates.append(date);
    }
    return dates;
}
} // namespace

Search search(const QList<ServerRow>& rows, const QString& card)
{
    Search found;
    for (const ServerRow& row : rows) {
        if (row.value(u"card") == card)
            found.results.append(row);
    }
    found.dates = distinctDates(found.results);
    return found;
}

void removeResult(Search& search, qsizetype index)
{
    if (index < 0 || index >= search.results.size())
        return;
    search.results.removeAt(index);
    search.dates = distinctDates(search.results);
}

QString months(qsizetype dates)
{
    return QString::number(double(dates) / 30.0, 'f', 2);
}

} // namespace shop::loginlog
