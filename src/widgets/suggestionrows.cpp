/*
 * Builds the type-ahead sources that feed SuggestionField from the catalogue and client loaders.
 * Each source hands the typed text and the field's context to a loader and turns its answer into
 * Suggestion rows. Products give a title, a subtitle of barcode, time and price, and the barcode
 * as the value; clients give a name, the phone and a map of their details. A failed answer still
 * calls answer with no rows, so the field's request in flight always ends.
 */
#include "widgets/suggestionrows.h"

#include "records/clientvoi.h"

#include <QVariantMap>

namespace shop {

QString suggestionTitle(const datarecherche::userr& product, const Language& language)
{
    if (language.isFrench())
        return u" " + product.nomproduit + u" / prix: " + product.prixt + u" DA ";
    return u" " + product.nomproduit + u" / " + product.prixt + u"السعر";
}

QString suggestionSubtitle(const datarecherche::userr& product, const Language& language)
{
    // Barcode and time lead the subtitle in both languages; only the price label's place differs.
    const QString start = product.codebar + u" / " + product.time;
    if (language.isFrench())
        return start + u" / prix:" + product.prixt + u" /  ";
    return start + u"  / " + product.prixt + u"السعر";
}

namespace {

using TitleOf = QString (*)(const datarecherche::userr& product, const Language& language);

// Product and part sources differ only in their title; a plain function pointer is enough, since a
// lambda without captures converts to it.
SuggestionField::Source catalogueSuggestions(const Language& language, TitleOf title)
{
    return [language, title](const QString& text, QObject* context,
                             SuggestionField::Answer answer) {
        datarecherche::userrApi::getuser(
            text, context, [language, title, answer](const datarecherche::userrApi::Answer& found) {
                QList<Suggestion> rows;
                // An answer that tests false, a failed fetch, leaves the list empty rather than
                // skipping the reply.
                if (found) {
                    for (const datarecherche::userr& product : *found)
                        rows.append({title(product, language),
                                     suggestionSubtitle(product, language), product.codebar});
                }
                // Must run on every answer: the field clears its asking flag only here, so a
                // missed call would block every later request.
                answer(rows);
            });
    };
}

} // namespace

SuggestionField::Source productSuggestions(const Language& language)
{
    return catalogueSuggestions(language, &suggestionTitle);
}

SuggestionField::Source partSuggestions(const Language& language)
{
    // The language is ignored here; a part row shows the bare product name.
    return catalogueSuggestions(language, [](const datarecherche::userr& product, const Language&) {
        return product.nomproduit;
    });
}

SuggestionField::Source clientSuggestions(const Language& language)
{
    return [language](const QString& text, QObject* context, SuggestionField::Answer answer) {
        // The value is a map so the client sale can read each detail by key; language.pick chooses
        // between the two name labels.
        clientvoi::userData::getuser(
            text, context, [language, answer](const clientvoi::userData::Answer& found) {
                QList<Suggestion> rows;
                if (found) {
                    for (const clientvoi::user& client : *found)
                        rows.append(
                            {language.pick(u"nom:" + client.nom + u"   ", client.nom + u"الإسم"),
                             client.numtelephone,
                             QVariantMap{{QStringLiteral("nom"), client.nom},
                                         {QStringLiteral("numtelephone"), client.numtelephone},
                                         {QStringLiteral("NIF"), client.NIF},
                                         {QStringLiteral("NIS"), client.NIS},
                                         {QStringLiteral("RCN"), client.RCN},
                                         {QStringLiteral("adrasse"), client.adrasse}}});
                }
                // Called whether or not clients were found, for the same reason as the catalogue
                // sources.
                answer(rows);
            });
    };
}

} // namespace shop
