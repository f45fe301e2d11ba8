/*
 * Implements ServerRow's two forms. A decoded row reads its cells from the shared RowStore by
 * column, and a built or written row searches its own field list from start to end. Each mutator
 * first calls copyOut, which turns a decoded row into an owned one and then drops the store, so
 * later reads take the owned branch. Decoded readers treat any cell at or above kNotText as
 * holding no text. Readers that take a hint store the column or index where the key was found, so
 * reading many rows of one answer skips the search.
 */
#include "records/serverrow.h"

#include "records/numbers.h"

#include <algorithm>

namespace shop {
namespace {

// The cell of `key` in a decoded row, the key looked for first at column `hint`, which is then
// set to where it was found; kMissing when no row of the answer has the key.
quint32 cellOf(const RowStore& store, quint32 chunk, quint32 row, QStringView key, qsizetype& hint)
{
    // A negative column means no row of the answer has the key, so the cell array is never indexed
    // with it.
    const qsizetype column = store.column(key, hint);
    if (column < 0)
        return RowStore::kMissing;
    hint = column;
    return store.cells(chunk, row)[column];
}

} // namespace

ServerRow::ServerRow(std::initializer_list<std::pair<QString, QString>> texts)
{
    // Each pair goes through set, so a key listed twice keeps the later text in the earlier key's
    // place.
    m_own = new Fields;
    m_own->list.reserve(qsizetype(texts.size()));
    for (const auto& [key, text] : texts)
        insert(key, text);
}

void ServerRow::copyOut()
{
    // A row without a store is already its own. A default-constructed row gets an empty list here
    // so the mutator that follows can append.
    if (!m_store) {
        if (!m_own)
            m_own = new Fields;
        return;
    }
    // Cells are walked in column order, so the owned list keeps the answer's key order. For
    // example, columns id, nom, prix with nom missing give the list id, prix.
    auto* fields = new Fields;
    const quint32* cells = m_store->cells(m_chunk, m_row);
    for (qsizetype c = 0; c < m_store->columnCount(); ++c) {
        if (cells[c] == RowStore::kMissing)
            continue;
        if (cells[c] == RowStore::kNotText)
            fields->list.append(Field{m_store->keys[c], QString(), false});
        else
            fields->list.append(Field{m_store->keys[c], m_store->text(m_chunk, cells[c]), true});
    }
    m_own = fields;
    // Only this handle lets go of the store: the answer's other rows and other copies of this row
    // still read from it.
    m_store.reset();
}

void ServerRow::insert(const QString& key, const QString& text)
{
    set(key, text, true);
}

void ServerRow::insertNonText(const QString& key)
{
    set(key, QString(), false);
}

void ServerRow::append(const QString& key, const QString& text, bool isText)
{
    // No duplicate search is done here. If the key is already present, find keeps returning the
    // first entry for it.
    copyOut();
    m_own->list.append(Field{key, text, isText});
}

void ServerRow::reserve(qsizetype size)
{
    copyOut();
    m_own->list.reserve(size);
}

void ServerRow::set(const QString& key, const QString& text, bool isText)
{
    copyOut();
    // A matching key is replaced in place, so its position, and any hint pointing to it, stays
    // valid.
    for (Field& field : m_own->list) {
        if (field.key == key) {
            field.text = text;
            field.isText = isText;
            return;
        }
    }
    m_own->list.append(Field{key, text, isText});
}

const ServerRow::Field* ServerRow::find(QStringView key) const
{
    // A default-constructed row has neither a store nor fields and reads as empty.
    if (!m_own)
        return nullptr;
    for (const Field& field : m_own->list) {
        if (field.key == key)
            return &field;
    }
    return nullptr;
}

quint32 ServerRow::cell(QStringView key) const
{
    // Callers check m_store first, and the lookup here uses no hint.
    const qsizetype column = m_store->column(key);
    return column < 0 ? RowStore::kMissing : m_store->cells(m_chunk, m_row)[column];
}

bool ServerRow::contains(QStringView key) const
{
    if (m_store)
        return cell(key) != RowStore::kMissing;
    return find(key) != nullptr;
}

bool ServerRow::isText(QStringView key) const
{
    if (m_store)
        return cell(key) < RowStore::kNotText;
    const Field* field = find(key);
    return field && field->isText;
}

std::optional<QString> ServerRow::text(QStringView key) const
{
    qsizetype hint = -1;
    return text(key, hint);
}

QString ServerRow::value(QStringView key) const
{
    return text(key).value_or(QString());
}

std::optional<QStringView> ServerRow::findText(QStringView key, qsizetype& hint) const
{
    if (m_store) {
        const quint32 at = cellOf(*m_store, m_chunk, m_row, key, hint);
        if (at >= RowStore::kNotText)
            return std::nullopt;
        return m_store->view(m_chunk, at);
    }
    if (!m_own)
        return std::nullopt;
    const QList<Field>& fields = m_own->list;
    const Field* field = nullptr;
    // A stale hint, such as one taken from a row with other keys, is checked against the bounds
    // and the key. If it fails, a full search runs and the hint is reset from the found field's
    // index.
    if (hint >= 0 && hint < fields.size() && fields[hint].key == key) {
        field = &fields[hint];
    } else if ((field = find(key))) {
        hint = field - fields.constData();
    }
    if (!field || !field->isText)
        return std::nullopt;
    return QStringView(field->text);
}

std::optional<QString> ServerRow::text(QStringView key, qsizetype& hint) const
{
    if (m_store) {
        const quint32 at = cellOf(*m_store, m_chunk, m_row, key, hint);
        if (at >= RowStore::kNotText)
            return std::nullopt;
        return m_store->text(m_chunk, at);
    }
    // Unlike findText, the owned branch ignores the hint and leaves it unchanged.
    const Field* field = find(key);
    if (!field || !field->isText)
        return std::nullopt;
    return field->text;
}

RowStore::Number ServerRow::number(QStringView key, qsizetype& hint) const
{
    if (m_store) {
        const qsizetype column = m_store->column(key, hint);
        if (column < 0)
            return {};
        hint = column;
        // Decoded rows return the number parsed once per column for the whole answer.
        return m_store->numbers(column)[m_chunk][m_row];
    }
    // Flags build up step by step. A missing key returns the default Number. A field that is not
    // text stops at Present. Text adds Real only when parseReal succeeds, and adds WholeBig when
    // parseWhole accepts it.
    RowStore::Number number;
    const Field* field = find(key);
    if (!field)
        return number;
    number.flags = RowStore::Number::Present;
    if (!field->isText)
        return number;
    number.flags |= RowStore::Number::Text;
    if (const Result<double> real = parseReal(field->text)) {
        number.value = *real;
        number.flags |= RowStore::Number::Real;
    }
    if (parseWhole(field->text))
        number.flags |= RowStore::Number::WholeBig; // the reader parses the text itself
    return number;
}

qsizetype ServerRow::size() const
{
    if (m_store) {
        const quint32* cells = m_store->cells(m_chunk, m_row);
        // Columns that only other rows of the answer have count as missing here, so they are not
        // counted.
        return std::count_if(cells, cells + m_store->columnCount(),
                             [](quint32 c) { return c != RowStore::kMissing; });
    }
    return m_own ? m_own->list.size() : 0;
}

QStringList ServerRow::keys() const
{
    QStringList out;
    if (m_store) {
        const quint32* cells = m_store->cells(m_chunk, m_row);
        for (qsizetype c = 0; c < m_store->columnCount(); ++c) {
            if (cells[c] != RowStore::kMissing)
                out.append(m_store->keys[c]);
        }
        return out;
    }
    if (!m_own)
        return out;
    out.reserve(m_own->list.size());
    for (const Field& field : m_own->list)
        out.append(field.key);
    return out;
}

bool ServerRow::operator==(const ServerRow& other) const
{
    // Two handles on the same store cell are equal without comparing any text.
    if (m_store && m_store == other.m_store && m_chunk == other.m_chunk && m_row == other.m_row)
        return true;
    if (size() != other.size())
        return false;
    const QStringList mine = keys();
    // Key order is ignored. Each key must be present in both rows with the same text-ness, and two
    // fields that are not text count as equal whatever was sent.
    return std::all_of(mine.cbegin(), mine.cend(), [this, &other](const QString& key) {
        if (!other.contains(key))
            return false;
        const bool text = isText(key);
        return text == other.isText(key) && (!text || value(key) == other.value(key));
    });
}

const RowStore* wholeAnswer(const QList<ServerRow>& rows)
{
    if (rows.isEmpty())
        return nullptr;
    const RowStore* store = rows.first().store();
    // The list must hold exactly as many rows as the answer. A filtered, reordered or mixed list
    // returns null.
    if (!store || store->rowCount() != rows.size())
        return nullptr;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].store() != store || rows[i].position() != i)
            return nullptr;
    }
    return store;
}

} // namespace shop
