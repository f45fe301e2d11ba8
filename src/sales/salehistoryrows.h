#pragma once

#include "records/result.h"
#include "records/rowstore.h"
#include "records/serverrow.h"
#include "sales/textindex.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>

// Reading the many sale lines of the sales history's passes quickly: a period of a large shop
// is a hundred thousand lines, read on every search and every keystroke.
namespace shop::history {

// The line being read. A decoded line is found in its answer once (its chunk and row), and
// every key then reads its cell and parsed number straight from the store; a line the program
// built is read through ServerRow. Lines come mostly in their answer's order, so the chunk of
// the line before is tried first.
class Line
{
public:
    void at(const ServerRow& row);
    const ServerRow& row() const { return *m_row; }
    // The answer of a decoded line, null for a line the program built.
    const RowStore* store() const { return m_store; }
    quint32 chunk() const { return m_chunk; }
    quint32 place() const { return m_place; }

private:
    const ServerRow* m_row = nullptr;
    const RowStore* m_store = nullptr;
    quint32 m_chunk = 0;
    quint32 m_place = 0;   // the row in its chunk
    qsizetype m_first = 0; // the positions of the chunk's rows
    qsizetype m_end = 0;
};

// One key read from many lines: its column is found once per answer, not on every line.
class Key
{
public:
    explicit Key(QString name) : m_name(std::move(name)) {}
    const QString& name() const { return m_name; }
    // The cell of a decoded line (RowStore::kMissing when its answer lacks the key).
    quint32 cell(const Line& line);
    // None when the key is missing or not text.
    std::optional<QStringView> view(const Line& line);
    RowStore::Number number(const Line& line);
    // As dash::Column reads them: "Invalid double" / "Invalid number" when missing or bad.
    Result<double> real(const Line& line);
    Result<qint64> whole(const Line& line);

private:
    void bind(const RowStore* store);

    QString m_name;
    const RowStore* m_store = nullptr;
    qsizetype m_column = -1;
    qsizetype m_hint = 0; // for lines the program built
    // The numbers of a decoded line are parsed as they are read (RowStore::parsed, what
    // RowStore::numbers keeps), not kept for the whole answer: a column of half a million
    // numbers is 8 MB, and a search reads a period. A text that rows of a chunk share (a
    // price, a quantity, a return's 0) is parsed once: the last texts parsed are kept by cell.
    struct Parsed {
        quint32 chunk = RowStore::kMissing;
        quint32 cell = RowStore::kMissing;
        RowStore::Number number;
    };
    static constexpr quint32 kParsedSlots = 64;
    std::array<Parsed, kParsedSlots> m_parsed;
};

// One key's texts over a whole answer, each row's as a small number, rows with the same text
// sharing it. A row without text under the key has kNoText, which no text has.
struct TextIds {
    static constexpr quint32 kNoText = 0;
    static constexpr quint32 kNone = 0xFFFFFFFF;
    QList<quint32> ids; // by row position: a text's number in `known`, plus one
    TextIndex known;
    quint32 count() const { return quint32(known.size()) + 1; }
    // The number of a text, kNone when no row has it.
    quint32 of(QStringView text) const
    {
        const qsizetype found = known.find(text);
        return found < 0 ? kNone : quint32(found) + 1;
    }
};
// Worked out once per answer and kept with it.
std::shared_ptr<const TextIds> textIds(const RowStore& store, const QString& key);

// Starts working out, on the global thread pool, the numbered texts of each of `texts` for the
// answer `row` comes from, each key on a thread of its own; a search that needs one before it
// is ready waits for that key alone, or numbers it itself. Nothing for a row the program built.
void prepareAhead(const ServerRow& row, const QStringList& texts);

} // namespace shop::history
