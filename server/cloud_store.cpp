/*
 * Keeps a small JSON document store in the `cloud_documents` table, one row per document keyed by
 * project, collection and doc_id, with its fields as compact JSON text and its times as UTC
 * strings. CloudStore::handle turns the request path into a DocPath and sends a collection POST to
 * create, a documents:runQuery POST to runQuery and a document DELETE straight to the table. The
 * request values are checked by checkValue before create stores them or runQuery filters with
 * them. runQuery reads a whole collection and keeps the matching rows in memory.
 */
#include "cloud_store.h"

#include "database.h"
#include "http_error.h"
#include "row_sql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

// One parsed request path. runQuery is set only for documents:runQuery, and then collection and id
// stay empty.
struct DocPath {
    QString project;
    QString collection; // empty for the database root
    QString id;         // empty for a collection
    bool runQuery = false;
};

HttpError invalid(const QString& message)
{
    return HttpError::badRequest(message);
}

// "projects/{p}/databases/(default)/documents[/{collection}[/{id}]]" or "...documents:runQuery"
DocPath parsePath(const QString& path)
{
    // For example "/v1/projects/p/databases/(default)/documents/orders/abc" gives seven parts,
    // read as project p, collection orders and id abc.
    const QStringList parts = path.mid(4).split(u'/'); // after "/v1/"
    if (parts.size() < 5 || parts.size() > 7 || parts[0] != u"projects"_s || parts[1].isEmpty() ||
        parts[2] != u"databases"_s || parts[3] != u"(default)"_s)
        throw HttpError::notFound(u"no such resource"_s);
    DocPath p{parts[1], {}, {}, false};
    if (parts.size() == 5 && parts[4] == u"documents:runQuery"_s) {
        p.runQuery = true;
        return p;
    }
    // A path of five parts that is not runQuery names the documents root itself, so it is refused;
    // every other path names at least a collection.
    if (parts[4] != u"documents"_s || parts.size() == 5)
        throw HttpError::notFound(u"no such resource"_s);
    p.collection = parts[5];
    p.id = parts.size() == 7 ? parts[6] : QString();
    // A trailing slash, as in ".../documents/orders/", gives a seventh part that is empty, and it
    // is refused rather than read as the collection.
    if (p.collection.isEmpty() || (parts.size() == 7 && p.id.isEmpty()))
        throw HttpError::notFound(u"no such resource"_s);
    return p;
}

QString documentName(const DocPath& p, const QString& id)
{
    return u"projects/"_s + p.project + u"/databases/(default)/documents/"_s + p.collection + u'/' +
           id;
}

QString timestamp(const QDateTime& t)
{
    // The milliseconds are followed by three zeros, so the times carry six fractional digits.
    return t.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz000Z");
}

QString newDocumentId()
{
    // bounded(62) picks among exactly the 62 letters and digits, never the terminating NUL; twenty
    // of them make the id.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 20; ++i)
        id += QChar::fromLatin1(alphabet[QRandomGenerator::system()->bounded(62)]);
    return id;
}

// Declared ahead because checkFields and checkValue call each other for nested maps and arrays.
void checkValue(const QJsonValue& value);

void checkFields(const QJsonValue& fields)
{
    // An absent `fields` is accepted; create then stores an empty object.
    if (fields.isUndefined())
        return;
    if (!fields.isObject())
        throw invalid(u"fields must be an object"_s);
    const QJsonObject obj = fields.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        checkValue(it.value());
}

// A Value holds exactly one of the typed members, as the REST API writes them.
void checkValue(const QJsonValue& value)
{
    const QJsonObject v = value.toObject();
    // {"stringValue":"a"} passes, while an object with two typed members, or with none, is refused
    // with 400.
    if (!value.isObject() || v.size() != 1)
        throw invalid(u"a value must be an object with exactly one typed member"_s);
    const QString type = v.begin().key();
    const QJsonValue inner = v.begin().value();
    bool ok = false;
    if (type == u"stringValue"_s || type == u"timestampValue"_s)
        ok = inner.isString();
    else if (type == u"integerValue"_s)
        ok = inner.isString() || inner.isDouble();
    else if (type == u"doubleValue"_s)
        ok = inner.isDouble() || inner.isString();
    else if (type == u"booleanValue"_s)
        ok = inner.isBool();
    else if (type == u"nullValue"_s)
        ok = inner.isNull() || inner == u"NULL_VALUE"_s;
    else if (type == u"arrayValue"_s) {
        // An array must be an object; a missing `values` reads as an empty array and passes.
        ok = inner.isObject();
        for (const QJsonValue& item : inner.toObject().value(u"values"_s).toArray())
            checkValue(item);
    } else if (type == u"mapValue"_s) {
        ok = inner.isObject();
        checkFields(inner.toObject().value(u"fields"_s));
    }
    // A type name outside this list leaves ok false, so it is refused.
    if (!ok)
        throw invalid(u"unsupported or malformed value: "_s + type);
}

QJsonObject parseJsonObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // An empty, malformed or non-object body is refused with 400.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw invalid(u"the body must be a JSON object"_s);
    return doc.object();
}

QJsonObject document(const DocPath& p, const QString& id, const QJsonObject& fields,
                     const QString& created, const QString& updated)
{
    return {{u"name"_s, documentName(p, id)},
            {u"fields"_s, fields},
            {u"createTime"_s, created},
            {u"updateTime"_s, updated}};
}

Response create(Context& c, const DocPath& p, const Request& request)
{
    const QJsonObject body = parseJsonObject(request.body);
    checkFields(body.value(u"fields"_s));
    // After the check, an absent `fields` becomes an empty object here.
    const QJsonObject fields = body.value(u"fields"_s).toObject();
    const QString id = newDocumentId();
    const QString now = timestamp(c.now());
    // Both times get the same instant, so a new document's createTime equals its updateTime.
    insertRow(
        c.db, u"cloud_documents"_s,
        {{u"project"_s, p.project},
         {u"collection"_s, p.collection},
         {u"doc_id"_s, id},
         {u"fields"_s, QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact))},
         {u"create_time"_s, now},
         {u"update_time"_s, now}});
    return Response::json(
        QJsonDocument(document(p, id, fields, now, now)).toJson(QJsonDocument::Compact));
}

using Filters = QList<QPair<QString, QJsonValue>>; // field -> value it must equal

void addFieldFilter(Filters& out, const QJsonObject& filter)
{
    // Only a top-level field can be matched, because the filter compares a member of the stored
    // object by name.
    const QString field = filter.value(u"field"_s).toObject().value(u"fieldPath"_s).toString();
    if (field.isEmpty() || field.contains(u'.') || field.contains(u'`'))
        throw invalid(u"a filter needs a top-level fieldPath"_s);
    if (filter.value(u"op"_s).toString() != u"EQUAL"_s)
        throw invalid(u"only the EQUAL operator is supported"_s);
    const QJsonValue value = filter.value(u"value"_s);
    checkValue(value);
    out.append({field, value});
}

Filters parseWhere(const QJsonValue& where)
{
    Filters filters;
    if (where.isUndefined())
        return filters;
    const QJsonObject w = where.toObject();
    // The `where` object must hold exactly one member, either a fieldFilter or a compositeFilter.
    if (w.contains(u"fieldFilter"_s) && w.size() == 1) {
        addFieldFilter(filters, w.value(u"fieldFilter"_s).toObject());
    } else if (w.contains(u"compositeFilter"_s) && w.size() == 1) {
        const QJsonObject composite = w.value(u"compositeFilter"_s).toObject();
        if (composite.value(u"op"_s).toString() != u"AND"_s)
            throw invalid(u"only AND composite filters are supported"_s);
        // An empty `filters` list adds no filter, and then every document of the collection
        // matches.
        for (const QJsonValue& f : composite.value(u"filters"_s).toArray()) {
            const QJsonObject inner = f.toObject();
            if (!inner.contains(u"fieldFilter"_s) || inner.size() != 1)
                throw invalid(u"a composite filter may only hold field filters"_s);
            addFieldFilter(filters, inner.value(u"fieldFilter"_s).toObject());
        }
    } else {
        throw invalid(u"where must be a fieldFilter or a compositeFilter"_s);
    }
    return filters;
}

Response runQuery(Context& c, const DocPath& p, const Request& request)
{
    // Body members other than structuredQuery are ignored; without it the query is empty and fails
    // the `from` check below.
    const QJsonObject query = parseJsonObject(request.body).value(u"structuredQuery"_s).toObject();
    for (auto it = query.begin(); it != query.end(); ++it)
        if (it.key() != u"from"_s && it.key() != u"where"_s)
            throw invalid(u"unsupported query member: "_s + it.key());
    const QJsonArray from = query.value(u"from"_s).toArray();
    // Any number of selectors other than one leaves an empty selector, which the check below
    // refuses.
    const QJsonObject selector = from.size() == 1 ? from.at(0).toObject() : QJsonObject();
    const QString collection = selector.value(u"collectionId"_s).toString();
    if (collection.isEmpty() || selector.value(u"allDescendants"_s).toBool())
        throw invalid(u"the query must select from exactly one collection"_s);
    const Filters filters = parseWhere(query.value(u"where"_s));

    const QString readTime = timestamp(c.now());
    // The runQuery path names no collection, so the returned document names are built with the one
    // the query selects.
    DocPath in = p;
    in.collection = collection;
    QJsonArray results;
    // Firestore lists the matches in document-name order when no order is asked.
    QSqlQuery q = c.db.select(u"SELECT `doc_id`, `fields`, `create_time`, `update_time` "
                              "FROM `cloud_documents` WHERE `project` = ? AND `collection` = ? "
                              "ORDER BY `doc_id`"_s,
                              {p.project, collection});
    while (q.next()) {
        // Values are compared as whole JSON objects, so {"integerValue":"5"} does not match a
        // stored {"integerValue":5}.
        const QJsonObject fields = QJsonDocument::fromJson(q.value(1).toString().toUtf8()).object();
        const bool match = std::all_of(filters.cbegin(), filters.cend(), [&](const auto& f) {
            return fields.value(f.first) == f.second;
        });
        if (match)
            results.append(
                QJsonObject{{u"document"_s, document(in, q.value(0).toString(), fields,
                                                     q.value(2).toString(), q.value(3).toString())},
                            {u"readTime"_s, readTime}});
    }
    // When nothing matches, the answer still holds one entry carrying only readTime.
    if (results.isEmpty())
        results.append(QJsonObject{{u"readTime"_s, readTime}});
    return Response::json(QJsonDocument(results).toJson(QJsonDocument::Compact));
}

} // namespace

Response CloudStore::handle(Context& c, const Request& request)
{
    // Paths outside the supported shapes have already been refused with 404 by parsePath.
    const DocPath p = parsePath(request.path);
    const bool post = request.method == "POST";
    if (p.runQuery && post)
        return runQuery(c, p, request);
    if (!p.runQuery && p.id.isEmpty() && post)
        return create(c, p, request);
    // A POST on a document path, or any GET, falls through to 405.
    if (!p.id.isEmpty() && request.method == "DELETE") {
        // Deleting a document that does not exist still answers {}.
        c.db.exec(u"DELETE FROM `cloud_documents` WHERE `project` = ? AND `collection` = ? "
                  "AND `doc_id` = ?"_s,
                  {p.project, p.collection, p.id});
        return Response::json("{}");
    }
    throw HttpError(405, u"method not allowed on this resource"_s);
}

} // namespace shop::server
