#pragma once

#include "records/serverrow.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace shop {

// A reader for the one shape every list answer has: a JSON array of flat objects whose values
// are (nearly always) strings. It reads the UTF-8 bytes once, straight into one RowStore whose
// key table all rows share. It answers nothing for anything it does not take
// for certain (bad JSON, invalid UTF-8, a key twice in one object, ...); the caller then reads
// the answer with the general JSON reader, which also words the error. An answer of several
// megabytes is read in pieces on the threads of the global pool, the caller waiting.
std::optional<QList<ServerRow>> readFlatArray(const QByteArray& utf8);

// A run of complete objects separated by commas that fills [begin, end) (a piece of an
// array's inside), read into out; false for anything the reader does not take.
bool readFlatPiece(const char* begin, const char* end, RowStoreBuilder& out);

// The last place in [begin, end) where one object of an array may end and the next begin: a
// closing brace, spaces, a comma, spaces and an opening brace. `end` is just past the closing
// brace, `next` at the opening one. Such a place may lie inside a text: a piece cut there does
// not read.
struct ObjectBoundary {
    const char* end;
    const char* next;
};
std::optional<ObjectBoundary> lastObjectBoundary(const char* begin, const char* end);

// Rows as the JSON objects they were read from, separated by commas (without the array's
// brackets): texts as strings, values that were not text as null.
QByteArray flatJsonObjects(const QList<ServerRow>& rows);

// The rows of a store, in order.
QList<ServerRow> rowsOf(const QExplicitlySharedDataPointer<RowStore>& store);

} // namespace shop
