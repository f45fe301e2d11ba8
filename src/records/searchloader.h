#pragma once

#include "records/localserver.h"
#include "records/result.h"
#include "records/serverrow.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <initializer_list>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcSearch)

// What the six search loaders share: building a record from the texts of a row, and one
// search of a suggestion field.
namespace shop::search {

// A key of the row kept in a member of the record.
template <class Record> struct Kept {
    QStringView key;
    QString Record::*member;
};

// The record with each kept key's text, when every kept key and every required key is
// present and holds text; otherwise the first key that is not.
template <class Record>
Result<Record> fromTexts(const ServerRow& row, std::initializer_list<Kept<Record>> kept,
                         std::initializer_list<QStringView> required = {})
{
    Record record;
    for (const Kept<Record>& field : kept) {
        std::optional<QString> text = row.text(field.key);
        if (!text)
            return Failure{u"key \"" + field.key + u"\" is missing or not text"};
        record.*field.member = std::move(*text);
    }
    for (QStringView key : required) {
        if (!row.isText(key))
            return Failure{u"key \"" + key + u"\" is missing or not text"};
    }
    return record;
}

// The records of an answer whose compared field, lower-cased, contains the query lower-cased
// (an empty query keeps them all), in the server's order. Fails unless the status is 200 and
// every row makes a record.
template <class Record>
Result<QList<Record>> matching(const ReadResult& answer, const QString& query,
                               QString Record::*compared)
{
    if (answer.status != 200)
        return Failure{answer.status == 0 ? answer.error
                                          : QStringLiteral("status %1").arg(answer.status)};
    if (!answer.ok())
        return Failure{answer.error};
    const QString needle = query.toLower();
    QList<Record> kept;
    for (const ServerRow& row : answer.rows) {
        Result<Record> record = Record::fromjason(row);
        if (!record)
            return Failure{record.error()};
        if ((record.value().*compared).toLower().contains(needle))
            kept.append(std::move(record).value());
    }
    return kept;
}

// One search: fetches the script's whole list anew and answers the matching records.
// compared() is asked once the answer has arrived, so a setting read there is current.
template <class Record, class Compared>
void getMatching(const QString& script, const QString& query, QObject* context,
                 std::function<void(const Result<QList<Record>>&)> done, Compared compared)
{
    LocalServer::read(script, context,
                      [script, query, done = std::move(done), compared](const ReadResult& answer) {
                          const Result<QList<Record>> result =
                              matching<Record>(answer, query, compared());
                          if (!result)
                              qCWarning(lcSearch).noquote()
                                  << "search in" << script << "failed:" << result.error();
                          done(result);
                      });
}

} // namespace shop::search
