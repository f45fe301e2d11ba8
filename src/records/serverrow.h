#pragma once

#include "records/result.h"
#include "records/rowstore.h"

#include <QList>
#include <QSharedDataPointer>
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
//
// A decoded row is a small handle on its answer's RowStore: copying it copies no text. A row
// the program builds (a form to post, a cart line) holds its own fields. The first write to a
// decoded row copies its fields out of the store, so the answer's other rows, and every other
// copy of the row, stay as they were.
class ServerRow
{
public:
    ServerRow() = default;
    ServerRow(std::initializer_list<std::pair<QString, QString>> texts);
    // Row `row` of `chunk` in a decoded answer.
    ServerRow(const QExplicitlySharedDataPointer<RowStore>& store, quint32 chunk, quint32 row)
        : m_store(store), m_chunk(chunk), m_row(row)
    {
    }

    // Sets a key; a key already present is replaced.
    void insert(const QString& key, const QString& text);
    void insertNonText(const QString& key);
    // Adds a key known not to be present yet.
    void append(const QString& key, const QString& text, bool isText);

    bool contains(QStringView key) const;
    bool isText(QStringView key) const;
    // The value when the key is present and holds text.
    std::optional<QString> text(QStringView key) const;
    // The value, or "" when the key is missing or not text: for display only.
    QString value(QStringView key) const;
    // The text under `key`, looked for first at position `hint`, which is then set to where
    // the key was found. The rows of one answer share their key table, so a reader of many
    // rows that keeps one hint per key never searches. None when the key is missing or not
    // text; the view is valid while the row (or any copy of it) lives unchanged.
    std::optional<QStringView> findText(QStringView key, qsizetype& hint) const;
    // The same text as a string.
    std::optional<QString> text(QStringView key, qsizetype& hint) const;

    // The value under `key` read as a number, parsed once for the whole answer when the row
    // is a decoded one. Missing, not text, or not a number: see RowStore::Number's flags.
    RowStore::Number number(QStringView key, qsizetype& hint) const;
    // The answer the row was decoded from (null for a row the program built): for readers
    // that keep an index per answer.
    const RowStore* store() const { return m_store.data(); }
    // The row's place among its answer's rows (0 for a row the program built).
    qsizetype position() const { return m_store ? m_store->firstRow(m_chunk) + m_row : 0; }

    qsizetype size() const;
    QStringList keys() const;
    void reserve(qsizetype size);

    bool operator==(const ServerRow& other) const;

private:
    struct Field {
        QString key;
        QString text;
        bool isText = true;
        bool operator==(const Field&) const = default;
    };
    struct Fields : QSharedData {
        QList<Field> list;
    };
    const Field* find(QStringView key) const;
    void set(const QString& key, const QString& text, bool isText);
    // A decoded row becomes a row of its own.
    void copyOut();
    // The cell of key in a decoded row, or kMissing.
    quint32 cell(QStringView key) const;

    QExplicitlySharedDataPointer<RowStore> m_store; // a decoded row
    QSharedDataPointer<Fields> m_own;               // a built or written row
    quint32 m_chunk = 0;
    quint32 m_row = 0;
};

// The store of `rows` when they are all the rows of one decoded answer, in its order (the list
// a read handed out, or a copy of it); null otherwise. A reader may then use what it keeps
// for that answer (RowStore::attached), by row place.
const RowStore* wholeAnswer(const QList<ServerRow>& rows);

} // namespace shop
