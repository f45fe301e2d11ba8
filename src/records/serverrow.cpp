#include "records/serverrow.h"

#include <algorithm>

namespace shop {

ServerRow::ServerRow(std::initializer_list<std::pair<QString, QString>> texts)
{
    m_fields.reserve(qsizetype(texts.size()));
    for (const auto& [key, text] : texts)
        insert(key, text);
}

void ServerRow::insert(const QString& key, const QString& text)
{
    set(key, text, true);
}

void ServerRow::insertNonText(const QString& key)
{
    set(key, QString(), false);
}

void ServerRow::set(const QString& key, const QString& text, bool isText)
{
    for (Field& field : m_fields) {
        if (field.key == key) {
            field.text = text;
            field.isText = isText;
            return;
        }
    }
    m_fields.append(Field{key, text, isText});
}

const ServerRow::Field* ServerRow::find(QStringView key) const
{
    for (const Field& field : m_fields) {
        if (field.key == key)
            return &field;
    }
    return nullptr;
}

bool ServerRow::contains(QStringView key) const
{
    return find(key) != nullptr;
}

bool ServerRow::isText(QStringView key) const
{
    const Field* field = find(key);
    return field && field->isText;
}

std::optional<QString> ServerRow::text(QStringView key) const
{
    const Field* field = find(key);
    if (!field || !field->isText)
        return std::nullopt;
    return field->text;
}

QString ServerRow::value(QStringView key) const
{
    const Field* field = find(key);
    return field ? field->text : QString();
}

const QString* ServerRow::findText(QStringView key, qsizetype& hint) const
{
    const Field* field = nullptr;
    if (hint >= 0 && hint < m_fields.size() && m_fields[hint].key == key) {
        field = &m_fields[hint];
    } else if ((field = find(key))) {
        hint = field - m_fields.constData();
    }
    return field && field->isText ? &field->text : nullptr;
}

QStringList ServerRow::keys() const
{
    QStringList out;
    out.reserve(m_fields.size());
    for (const Field& field : m_fields)
        out.append(field.key);
    return out;
}

bool ServerRow::operator==(const ServerRow& other) const
{
    if (size() != other.size())
        return false;
    return std::all_of(m_fields.cbegin(), m_fields.cend(), [&other](const Field& field) {
        const Field* theirs = other.find(field.key);
        return theirs && *theirs == field;
    });
}

} // namespace shop
