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

// The rows of a store, in order.
QList<ServerRow> rowsOf(const QExplicitlySharedDataPointer<RowStore>& store);

} // namespace shop
