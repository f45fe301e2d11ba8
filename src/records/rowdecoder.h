#pragma once

#include "records/result.h"
#include "records/serverrow.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace shop {

// Decoding of local-server read answers, kept in this one place: whole-list answers run to
// tens of megabytes (every sale line of years of trade), so this is where the parser is
// measured and, if need be, replaced.

// The charset parameter of a Content-Type value ("application/json; charset=UTF-8" ->
// "utf-8"), lower case and unquoted; empty when the value names none.
QByteArray charsetOf(QByteArrayView contentType);

// The body, in the named charset (Latin-1 when charset is empty), as a JSON array of flat
// objects. Fails when the charset is unknown, the text is not JSON, not an array, or an
// element is not an object. Values that are not JSON strings are kept as non-text.
Result<QList<ServerRow>> decodeRows(const QByteArray& body, QByteArrayView charset);

// The answer of lastelment.php, [{"MAX(idd)": N}]: the one read whose value is a JSON
// number. N must be a whole number within 64 bits (a text holding one is also taken); a null
// N (a server without lots) reads as 0; anything else fails with "Invalid number".
Result<qint64> decodeLastElement(const QByteArray& body, QByteArrayView charset);

} // namespace shop
