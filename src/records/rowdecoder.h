#pragma once

#include "records/result.h"
#include "records/serverrow.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>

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

// A list answer decoded while it arrives, so that a large one never lies in memory whole
// beside its rows. A UTF-8 answer is cut, as its bytes come, into pieces of whole objects, each
// read on the global pool; a piece's bytes are let go once it and every piece before it have
// been read. Whatever the bytes, finish() answers exactly what decodeRows would for the whole
// answer: when a piece does not read, its bytes and all that follow are kept, and the whole is
// read again from the rows already read (written back as JSON) and those bytes.
class RowStream
{
public:
    // The charset of the answer's Content-Type; piece is the size from which the bytes
    // received are cut (small ones for tests).
    explicit RowStream(QByteArrayView charset, qsizetype piece = 1024 * 1024);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // The next bytes of the answer (always from one thread).
    void append(const QByteArray& bytes);
    // The bytes taken so far.
    qint64 size() const { return m_size; }
    // Once the last bytes are in: the answer's rows, or why it has none. Waits for the pieces
    // still being read: call it on a worker for a large answer.
    Result<QList<ServerRow>> finish();

private:
    struct Piece;
    struct Shared;
    void cut();

    QByteArray m_charset;
    qsizetype m_pieceSize;
    bool m_cutting;
    QByteArray m_head;    // the bytes before the first object, once the first piece is cut
    QByteArray m_pending; // the bytes not cut yet
    qint64 m_size = 0;
    std::shared_ptr<Shared> m_shared;
};

// The rows of an answer read as `added` appended to the rows of an earlier one (`kept`): one
// whole answer of its own, as if read in one piece, its store sharing the texts of both. Fails
// unless each list is empty or all the rows of one decoded answer, in order.
Result<QList<ServerRow>> appendedRows(const QList<ServerRow>& kept, const QList<ServerRow>& added);

// The rows of an earlier answer (`kept`) with a change applied: each row of `changed` takes
// the place of the kept row with the same integer under `key`, or its place in key order when
// none has it, and the kept rows whose keys lie in a range of `gone` are dropped. One whole
// answer of its own, sharing the texts of both. Fails unless each list is empty or all the
// rows of one decoded answer, each in strictly ascending key order.
Result<QList<ServerRow>> changedRows(const QList<ServerRow>& kept, const QList<ServerRow>& changed,
                                     const QString& key,
                                     const QList<std::pair<qint64, qint64>>& gone);

// The answer of lastelment.php, [{"MAX(idd)": N}]: the one read whose value is a JSON
// number. N must be a whole number within 64 bits (a text holding one is also taken); a null
// N (a server without lots) reads as 0; anything else fails with "Invalid number".
Result<qint64> decodeLastElement(const QByteArray& body, QByteArrayView charset);

} // namespace shop
