/*
 * Decodes a URL-encoded POST body into a key-to-value map and gives handlers checked access to it.
 * parse checks the body size first, then the media type, then decodes each field, and throws
 * HttpError (413, 415 or 400) at the first failure. fromPairs builds the same map with no checks.
 * key, rowId and prefixed add the checks a handler needs on top of the raw map.
 */
#include "form.h"

#include "http_error.h"

#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// '+' is a space and every '%' must start a two-digit escape; anything else is not a form body.
QString decodeComponent(QByteArray raw)
{
    raw.replace('+', ' ');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // The i + 2 >= size test catches a '%' in the last two bytes: for "a%4", i is 1 and size
        // is 3, so the body is refused rather than read past its end.
        if (raw[i] == '%' && (i + 2 >= raw.size() || !isHex(raw[i + 1]) || !isHex(raw[i + 2])))
            throw HttpError::badRequest(u"the body is not form-encoded: bad percent escape"_s);
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
    // The limit applies to the decoded bytes, so "%41" counts as one byte and not three.
    if (bytes.size() > kMaxValueBytes)
        throw HttpError(413, u"a posted value is larger than %1 bytes"_s.arg(kMaxValueBytes));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw HttpError::badRequest(u"the body is not UTF-8 text"_s);
    return text;
}

void checkMediaType(const Request& request)
{
    const QByteArray type = request.header("content-type");
    if (type.isEmpty())
        return; // Qt's client sends form posts without naming them; take the body as a form.
    const QList<QByteArray> parts = type.split(';');
    // Only the part before the first ';' names the media type. Each parameter after it is checked
    // in turn: a charset other than utf-8 is refused, and any other parameter is let through.
    if (parts.first().trimmed().toLower() != "application/x-www-form-urlencoded")
        throw HttpError(415, u"the body must be application/x-www-form-urlencoded"_s);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed().toLower();
        if (param.startsWith("charset=") && param != "charset=utf-8" &&
            param != "charset=\"utf-8\"")
            throw HttpError(415, u"the form body must be UTF-8"_s);
    }
}

} // namespace

Form Form::parse(const Request& request)
{
    if (request.body.size() > kMaxBodyBytes)
        throw HttpError(413, u"the body is larger than %1 bytes"_s.arg(kMaxBodyBytes));
    checkMediaType(request);
    Form form;
    const QList<QByteArray> fields = request.body.split('&');
    for (const QByteArray& field : fields) {
        // Empty fields, as in "a=1&&b=2" or a trailing '&', are skipped. A field without '='
        // becomes a key with a null value.
        if (field.isEmpty())
            continue;
        const qsizetype eq = field.indexOf('=');
        const QString key = decodeComponent(eq < 0 ? field : field.left(eq));
        const QString value = eq < 0 ? QString() : decodeComponent(field.mid(eq + 1));
        form.m_values.insert(key, value); // a repeated key: the last one wins
    }
    return form;
}

Form Form::fromPairs(const QList<QPair<QString, QString>>& pairs)
{
    Form form;
    for (const auto& [key, value] : pairs)
        form.m_values.insert(key, value);
    return form;
}

std::optional<QString> Form::get(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void Form::require(const QStringList& keys) const
{
    QStringList missing;
    for (const QString& k : keys)
        if (!m_values.contains(k))
            missing << k;
    if (!missing.isEmpty())
        throw HttpError::badRequest(u"missing key(s): "_s + missing.join(u", "_s));
}

QString Form::key(const QString& name) const
{
    const QString v = m_values.value(name);
    // An empty value is refused just like an absent key, so "id=" fails in the same way as posting
    // no id.
    if (v.isEmpty())
        throw HttpError::badRequest(u"missing key: "_s + name);
    return v;
}

qint64 Form::rowId(const QString& name) const
{
    const QString v = key(name);
    // An id is plain ASCII digits; toLongLong alone would also take spaces and a sign.
    bool ok = std::all_of(v.cbegin(), v.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // toLongLong still fails on digits that overflow qint64, so "99999999999999999999" is refused
    // as well. An empty value never gets here because key() has already thrown.
    const qint64 id = ok ? v.toLongLong(&ok) : 0;
    if (!ok)
        throw HttpError::badRequest(u"key "_s + name + u" must be a whole number"_s);
    return id;
}

Form Form::prefixed(const QString& prefix) const
{
    Form part;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        if (it.key().startsWith(prefix))
            part.m_values.insert(it.key().mid(prefix.size()), it.value());
    return part;
}

} // namespace shop::server
