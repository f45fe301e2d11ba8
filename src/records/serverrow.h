#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

namespace shop {

// One object of a local-server answer: a flat map from key to text. Numbers travel as decimal
// text and are parsed where they are used. A value the server sent as anything but a JSON
// string (a number, null, true, an array) is kept as "present but not text", so a reader that
// requires text can fail on it instead of reading an empty string.
class ServerRow
{
public:
    ServerRow() = default;
    ServerRow(std::initializer_list<std::pair<QString, QString>> texts);

    // Sets a key; a key already present is replaced.
    void insert(const QString& key, const QString& text);
    void insertNonText(const QString& key);
    // Adds a key known not to be present yet (the decoder's fast path: JSON object keys are
    // unique).
    void append(const QString& key, const QString& text, bool isText)
    {
        m_fields.append(Field{key, text, isText});
    }

    bool contains(QStringView key) const;
    bool isText(QStringView key) const;
    // The value when the key is present and holds text.
    std::optional<QString> text(QStringView key) const;
    // The value, or "" when the key is missing or not text: for display only.
    QString value(QStringView key) const;
    // The text under `key`, looked for first at position `hint`, which is then set to where
    // the key was found. The rows of one answer share their key order, so a reader of many
    // rows that keeps one hint per key rarely searches. Null when the key is missing or not
    // text; valid while the row is unchanged.
    const QString* findText(QStringView key, qsizetype& hint) const;

    qsizetype size() const { return m_fields.size(); }
    QStringList keys() const;
    void reserve(qsizetype size) { m_fields.reserve(size); }

    bool operator==(const ServerRow& other) const;

private:
    struct Field {
        QString key;
        QString text;
        bool isText = true;
        bool operator==(const Field&) const = default;
    };
    const Field* find(QStringView key) const;
    void set(const QString& key, const QString& text, bool isText);

    // A row has some twenty keys: a short list scanned in order beats a hash here.
    QList<Field> m_fields;
};

} // namespace shop
