#pragma once

#include "http_types.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace shop::server {

// A decoded application/x-www-form-urlencoded body. Values are kept exactly as decoded:
// no trimming, no number conversion.
class Form
{
public:
    // Throws HttpError 415 for a body of another media type, 400 for a body that is not
    // valid form encoding (bad percent escape, invalid UTF-8), and 413 for a body or a value
    // over the limits of http_types.h.
    static Form parse(const Request& request);
    static Form fromPairs(const QList<QPair<QString, QString>>& pairs);

    bool has(const QString& key) const { return m_values.contains(key); }
    std::optional<QString> get(const QString& key) const;
    QString value(const QString& key, const QString& fallback = {}) const
    {
        return m_values.value(key, fallback);
    }

    // Throws HttpError 400 naming every key of `keys` that was not posted.
    void require(const QStringList& keys) const;
    // The posted value of an identifying key: present, not empty. Throws 400 otherwise.
    QString key(const QString& name) const;
    // The posted value of a row-id key as a whole number. Throws 400 when absent or not a
    // decimal integer.
    qint64 rowId(const QString& name) const;
    // The keys posted under `prefix`, without it: a second record carried in the same body.
    // Empty when none was.
    Form prefixed(const QString& prefix) const;
    bool isEmpty() const { return m_values.isEmpty(); }

private:
    QHash<QString, QString> m_values;
};

} // namespace shop::server
