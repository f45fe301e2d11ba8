#pragma once

#include "records/clouddocument.h"
#include "records/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace shop {

// The cloud document store: the REST API (v1) of one project's "(default)" database at the
// CloudEndpoint outside value, the project being the CloudProject outside value. Requests
// carry no user authentication.
//
// Every call is asynchronous on the UI thread and answers through a callback tied to a context
// object: once the context is gone the callback never runs, but the request still completes
// and its failure is still written to the console. A failure (no endpoint or project set, no
// answer, a status of 400 or above, an answer that does not decode) is always written to the
// console and handed to the callback; nothing throws. A callback may be empty when the caller
// does not need the answer. Without a project or an endpoint a call fails at once: the console
// line is written before the call returns and the callback runs on the next turn of the loop.
class CloudStore
{
public:
    using AddCallback = std::function<void(const Result<QString>&)>; // new id
    using QueryCallback = std::function<void(const Result<QList<CloudRecord>>&)>;
    using RemoveCallback = std::function<void(const Result<QString>&)>; // removed id

    // Start-up check: writes a console line and answers false when the project or the endpoint
    // is not set. Calls made without them fail one by one; the program goes on.
    static bool initialise();

    // Adds a document with an id that the store assigns.
    static void add(const QString& collection, const CloudDocument& document, QObject* context,
                    AddCallback done = {});
    // The documents of a collection whose text fields equal all the given values.
    static void query(const QString& collection, const CloudFilters& filters, QObject* context,
                      QueryCallback done);
    // Deletes collection/id. Deleting a document that does not exist succeeds.
    static void remove(const QString& collection, const QString& id, QObject* context,
                       RemoveCallback done = {});

    // The request details, for tests and for whoever needs to look at the wire.
    // <endpoint>/v1/projects/<project>/databases/(default)/documents<suffix>
    static Result<QUrl> documentsUrl(const QString& suffix);
    static QByteArray queryBody(const QString& collection, const CloudFilters& filters);
    // The id of the document a create answered, or why it cannot be read.
    static Result<QString> decodeCreated(const QByteArray& answer);
    static Result<QList<CloudRecord>> decodeQuery(const QByteArray& answer);
    // The store's own words about an error answer ("NOT_FOUND: ..."); empty when none.
    static QString decodeError(const QByteArray& answer);

    CloudStore() = delete;
};

} // namespace shop
