/*
 * Reads a JSON array of flat objects straight into RowStoreBuilder columns, and writes rows back
 * as such objects. FlatArrayReader walks the bytes with one pointer and looks keys and repeated
 * texts up by their raw bytes before decoding them; any byte it does not take makes it answer
 * false. readFlatArray reads a small answer whole. It cuts a large one at object boundaries into
 * pieces, each read on a pool thread into its own builder, then joins them; one failed piece sends
 * the whole answer back through the single reader. rowsOf turns a joined store into ServerRows.
 */
#include "records/flatjson.h"

#include <QStringList>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <utility>

namespace shop {
namespace {

// Each method leaves m_p just past what it took, or where it stopped when it answers false.
class FlatArrayReader
{
public:
    // The builder is held by reference and must outlive the reader.
    FlatArrayReader(const char* begin, const char* end, RowStoreBuilder& out)
        : m_p(begin), m_end(end), m_out(out)
    {
    }

    // Accepts only a whole array: '[' then either ']' or a run of objects and ']', then nothing
    // but spaces to the end. "[]" gives no rows, while "[1]" fails because every element must be
    // an object.
    bool read()
    {
        skipSpace();
        if (!take('['))
            return false;
        skipSpace();
        if (!take(']')) {
            if (!readRun() || !take(']'))
                return false;
        }
        skipSpace();
        return m_p == m_end;
    }

    // A run of objects that fills the whole range: a piece of an array's inside.
    bool readPiece() { return readRun() && m_p == m_end; }

private:
    // Objects separated by commas.
    bool readRun()
    {
        // A run holds at least one object; a trailing comma before ']' fails because readObject
        // then finds no '{'.
        do {
            skipSpace();
            if (!readObject())
                return false;
            skipSpace();
        } while (take(','));
        return true;
    }

    bool readObject()
    {
        if (!take('{'))
            return false;
        // beginRow comes before any field, so an empty object "{}" still makes a row, one with no
        // fields.
        m_out.beginRow();
        skipSpace();
        if (take('}')) {
            m_out.endRow();
            return true;
        }
        // position counts this object's fields from 0, and columnOfRaw and addColumn take it with
        // the key.
        qsizetype position = 0;
        do {
            skipSpace();
            const char* keyStart = m_p;
            if (!skipStringToken())
                return false;
            // The raw key keeps its quotes and escapes, so a key seen before is found by its bytes
            // without decoding; only an unknown key is decoded.
            const QByteArrayView rawKey(keyStart, m_p - keyStart);
            qsizetype column = m_out.columnOfRaw(rawKey, position);
            if (column < 0) {
                // The rewind is needed because readString starts at the opening quote that
                // skipStringToken already passed.
                m_p = keyStart;
                QString key;
                if (!readString(key))
                    return false;
                column = m_out.addColumn(key, rawKey, position);
            }
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            // Only a value that begins with a quote is text; it is compared with the previous
            // row's value by raw bytes, before any decoding.
            if (m_p < m_end && *m_p == '"') {
                // Values repeat down a column ("0", "treu", today's date, the seller): a text
                // equal to the previous row's in the same column shares its copy.
                const char* valueStart = m_p;
                if (!skipStringToken())
                    return false;
                const QByteArrayView raw(valueStart, m_p - valueStart);
                // When it differs, the value is rewound and read with every check, and it is noted
                // for the next row only after that read has succeeded.
                if (!m_out.setSameAsPrevious(column, raw)) {
                    m_p = valueStart;
                    if (!readValue(column))
                        return false;
                    m_out.notePrevious(column, raw);
                }
            } else {
                // A key twice in one object fails here or in setText: the general reader
                // then decides.
                if (!skipValue(0) || !m_out.setNotText(column))
                    return false;
            }
            // position advances for every field, whether text or not.
            ++position;
            skipSpace();
        } while (take(','));
        // A trailing comma before '}' has already failed in skipStringToken, which expects a
        // quote.
        if (!take('}'))
            return false;
        m_out.endRow();
        return true;
    }

    // Reads a text value into the store.
    bool readValue(qsizetype column)
    {
        // start skips the opening quote, and scanString leaves m_p just past the closing one, so
        // for the token "ab" raw holds the two bytes ab.
        const char* start = m_p + 1;
        bool plain = true;
        if (!scanString(plain))
            return false;
        const QByteArrayView raw(start, m_p - 1 - start);
        // ASCII bytes read the same in Latin-1 and UTF-8, so a plain text needs no UTF-8 decode.
        if (plain)
            return m_out.setLatin1(column, raw);
        QString text;
        if (!decodeText(raw, text))
            return false;
        return m_out.setText(column, text);
    }

    // Moves past a string token, checking its characters; plain when it is ASCII without
    // escapes.
    bool scanString(bool& plain)
    {
        if (!take('"'))
            return false;
        while (m_p < m_end && *m_p != '"') {
            const auto c = static_cast<unsigned char>(*m_p);
            // JSON requires control bytes below 0x20 to be escaped, so a raw one fails the read.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                // The byte after a backslash is stepped over, so an escaped quote does not end the
                // string; unescape checks the escape itself later.
                plain = false;
                if (++m_p == m_end)
                    return false;
            } else if (c >= 0x80) {
                plain = false;
            }
            ++m_p;
        }
        return take('"');
    }

    // Reads a string token.
    bool readString(QString& out)
    {
        const char* start = m_p + 1;
        bool plain = true;
        if (!scanString(plain))
            return false;
        const QByteArrayView raw(start, m_p - 1 - start);
        if (plain) {
            // Keys and nested texts that are skipped come through here, widened from Latin-1 like
            // plain values.
            out = QString::fromLatin1(raw);
            return true;
        }
        return decodeText(raw, out);
    }

    // The inside of a string token with escapes or non-ASCII bytes.
    static bool decodeText(QByteArrayView raw, QString& out)
    {
        // Without a backslash the bytes are decoded as they stand; otherwise unescape first yields
        // UTF-8 bytes with every escape replaced.
        if (!raw.contains('\\')) {
            out = QString::fromUtf8(raw);
        } else {
            QByteArray unescaped;
            if (!unescape(raw, unescaped))
                return false;
            out = QString::fromUtf8(unescaped);
        }
        // fromUtf8 replaces bad sequences; a replacement character the text did not hold
        // means the bytes were not UTF-8.
        if (out.contains(QChar::ReplacementCharacter) && !raw.contains("\xEF\xBF\xBD") &&
            !raw.contains("\\ufffd") && !raw.contains("\\uFFFD")) {
            return false;
        }
        return true;
    }

    // Moves past a string token without decoding it.
    bool skipStringToken()
    {
        // Unlike scanString, this checks no characters. A key it passes is still decoded and
        // checked by readString whenever columnOfRaw does not know it.
        if (!take('"'))
            return false;
        while (m_p < m_end && *m_p != '"') {
            if (*m_p == '\\' && ++m_p == m_end)
                return false;
            ++m_p;
        }
        return take('"');
    }

    static bool hexValue(QByteArrayView digits, char32_t& value)
    {
        // Each digit shifts the value four bits left, so "00e9" gives 0xE9; any byte that is not a
        // hex digit fails.
        value = 0;
        for (char c : digits) {
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= char32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    static bool unescape(QByteArrayView raw, QByteArray& out)
    {
        // The output is never longer than the input, because each escape is at least as long as
        // the UTF-8 bytes it yields.
        out.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c != '\\') {
                out.append(c);
                continue;
            }
            // A backslash as the last byte has nothing to escape, so it fails.
            if (++i >= raw.size())
                return false;
            switch (raw[i]) {
            case '"':
                out.append('"');
                break;
            case '\\':
                out.append('\\');
                break;
            case '/':
                out.append('/');
                break;
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            case 't':
                out.append('\t');
                break;
            case 'u': {
                char32_t unit = 0;
                // i is at the 'u', so the four hex digits are i+1 to i+4, and i + 4 must still lie
                // inside raw.
                if (i + 4 >= raw.size() || !hexValue(raw.sliced(i + 1, 4), unit))
                    return false;
                i += 4;
                char32_t code = unit;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    char32_t low = 0;
                    if (i + 6 >= raw.size() || raw[i + 1] != '\\' || raw[i + 2] != 'u' ||
                        !hexValue(raw.sliced(i + 3, 4), low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    i += 6;
                    code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    return false;
                }
                // The code point goes back to UTF-8 so that the whole unescaped text is decoded by
                // a single fromUtf8 call.
                out.append(QString::fromUcs4(&code, 1).toUtf8());
                break;
            }
            default:
                return false;
            }
        }
        return true;
    }

    // Numbers, true, false, null, and nested arrays or objects: values that are not text.
    bool skipValue(int depth)
    {
        // depth counts nested arrays and objects; a value deeper than 64 levels is refused, which
        // bounds the recursion.
        if (m_p >= m_end || depth > 64)
            return false;
        const char c = *m_p;
        // A string inside a value that is not text is still decoded and checked, and then dropped.
        if (c == '"') {
            QString ignored;
            return readString(ignored);
        }
        if (c == '[' || c == '{') {
            const char close = c == '[' ? ']' : '}';
            ++m_p;
            skipSpace();
            if (take(close))
                return true;
            do {
                skipSpace();
                // Inside an object each element is a key, a colon and a value; inside an array it
                // is just a value.
                if (c == '{') {
                    QString ignored;
                    if (!readString(ignored))
                        return false;
                    skipSpace();
                    if (!take(':'))
                        return false;
                    skipSpace();
                }
                if (!skipValue(depth + 1))
                    return false;
                skipSpace();
            } while (take(','));
            return take(close);
        }
        // The length check keeps a literal cut short by the end of the range, such as "nul", from
        // being compared past it.
        for (const char* literal : {"true", "false", "null"}) {
            const qsizetype n = qstrlen(literal);
            if (m_end - m_p >= n && QByteArrayView(m_p, n) == QByteArrayView(literal, n)) {
                m_p += n;
                return true;
            }
        }
        // A number: -?digits[.digits][(e|E)[+-]digits]
        const char* start = m_p;
        // The minus sign is optional but the digits after it are not, so "-" alone fails, and so
        // does "1.".
        take('-');
        if (!skipDigits())
            return false;
        if (take('.') && !skipDigits())
            return false;
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (!take('+'))
                take('-');
            if (!skipDigits())
                return false;
        }
        return m_p > start;
    }

    bool skipDigits()
    {
        const char* start = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p > start;
    }

    void skipSpace()
    {
        // Only JSON's four whitespace bytes count as space.
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool take(char c)
    {
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    const char* m_p;
    const char* m_end;
    RowStoreBuilder& m_out;
};

// Answers this large are read in pieces on several threads.
constexpr qsizetype kPiece = 1024 * 1024;

// The same four whitespace bytes that the reader skips, for scanning outside it.
bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// A half-open byte range of the array's inside, read by one thread.
struct Piece {
    const char* begin;
    const char* end;
};

// Cuts the inside of the array into pieces that each end with an object's closing brace and
// begin with the next object's opening one, at the first "},{" after every kPiece bytes.
// Such a place may lie inside a text; see readFlatArray for why that is found out.
QList<Piece> cut(const char* begin, const char* end)
{
    QList<Piece> pieces;
    const char* start = begin;
    // Cutting goes on while more than 2 * kPiece bytes remain. A 5 MiB inside is cut just after
    // the 1, 2 and 3 MiB marks, which leaves a last piece of a little under 2 MiB.
    while (end - start > 2 * kPiece) {
        const char* p = start + kPiece;
        const char* next = nullptr;
        while (p < end && !next) {
            // Each '}' after the mark is tested for spaces, a comma, spaces and '{' after it. p
            // passes the brace either way, so a boundary found leaves p just past it.
            p = std::find(p, end, '}');
            if (p == end)
                break;
            const char* q = p + 1;
            while (q < end && isSpace(*q))
                ++q;
            if (q < end && *q == ',') {
                ++q;
                while (q < end && isSpace(*q))
                    ++q;
                if (q < end && *q == '{')
                    next = q;
            }
            ++p;
        }
        // With no boundary after the mark, the rest stays one piece.
        if (!next)
            break;
        pieces.append(Piece{start, p});
        start = next;
    }
    pieces.append(Piece{start, end});
    return pieces;
}

void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[u >> 4];
            out += "0123456789abcdef"[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

bool readFlatPiece(const char* begin, const char* end, RowStoreBuilder& out)
{
    // The run must fill the range up to end, with only spaces after its last object.
    return FlatArrayReader(begin, end, out).readPiece();
}

std::optional<ObjectBoundary> lastObjectBoundary(const char* begin, const char* end)
{
    // Searches backward. Each '{' found is tested for spaces, a comma, spaces and '}' before it;
    // when the test fails, the search goes on to the left of that brace.
    for (const char* p = end; p > begin;) {
        const char* open = p - 1;
        while (open >= begin && *open != '{')
            --open;
        if (open < begin)
            break;
        p = open;
        const char* q = open;
        while (q > begin && isSpace(q[-1]))
            --q;
        // A '{' at the start of the range, or one not preceded by a comma, is no boundary.
        if (q == begin || q[-1] != ',')
            continue;
        --q;
        while (q > begin && isSpace(q[-1]))
            --q;
        // For "},\n{" end points just past '}' and next points at '{'.
        if (q > begin && q[-1] == '}')
            return ObjectBoundary{q, open};
    }
    return std::nullopt;
}

QByteArray flatJsonObjects(const QList<ServerRow>& rows)
{
    QByteArray out;
    for (const ServerRow& row : rows) {
        // Objects are joined by commas, with no brackets around them.
        if (!out.isEmpty())
            out += ',';
        out += '{';
        bool first = true;
        // Fields follow the order of the row's keys; a key without text is written as null.
        for (const QString& key : row.keys()) {
            // exchange returns the old flag and clears it, so it is true only for the first field,
            // which gets no comma.
            if (!std::exchange(first, false))
                out += ',';
            appendJsonString(out, key);
            out += ':';
            if (const std::optional<QString> text = row.text(key))
                appendJsonString(out, *text);
            else
                out += "null";
        }
        out += '}';
    }
    return out;
}

QList<ServerRow> rowsOf(const QExplicitlySharedDataPointer<RowStore>& store)
{
    QList<ServerRow> rows;
    // One ServerRow is made per row of each chunk, chunk by chunk, each holding the shared store
    // with its chunk and row index.
    rows.reserve(store->rowCount());
    for (quint32 k = 0; k < quint32(store->chunks.size()); ++k) {
        for (quint32 r = 0; r < store->chunks[k].rows; ++r)
            rows.emplace_back(store, k, r);
    }
    return rows;
}

std::optional<QList<ServerRow>> readFlatArray(const QByteArray& utf8)
{
    const char* begin = utf8.constData();
    const char* end = begin + utf8.size();
    // The single-threaded read of the untrimmed bytes, since read() skips the surrounding spaces
    // itself; every case the pieces cannot take falls back to it.
    const auto whole = [&utf8]() -> std::optional<QList<ServerRow>> {
        QList<RowStoreBuilder> one(1);
        if (!FlatArrayReader(utf8.constData(), utf8.constData() + utf8.size(), one[0]).read())
            return std::nullopt;
        return rowsOf(RowStoreBuilder::join(one));
    };
    // The trimmed range serves only the size and bracket checks and the cut.
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    // An answer under 2 * kPiece bytes, or one not bounded by brackets, is read whole.
    if (end - begin < 2 * kPiece || *begin != '[' || end[-1] != ']')
        return whole();

    // Each piece is read on its own thread. The first begins where the array's first object
    // does; a piece read whole, as complete objects, from a true object's start ends where
    // that object's run truly ends, so the next piece begins at a true object too. A cut that
    // fell inside a text therefore makes the piece before it fail, and the whole answer is
    // read again in one piece, which also finds any real fault.
    const QList<Piece> pieces = cut(begin + 1, end - 1);
    // The brackets are left out of the cut, so pieces hold only objects. Each piece has its own
    // builder, and out is taken before the threads start, so each thread writes only to its own
    // index.
    QList<RowStoreBuilder> built(pieces.size());
    RowStoreBuilder* const out = built.data();
    QList<qsizetype> indexes(pieces.size());
    // Indexes 0 to n-1 let each mapped call find its piece and builder by position.
    std::iota(indexes.begin(), indexes.end(), 0);
    // blockingMapped waits for every piece and returns their results in index order.
    const QList<bool> read = QtConcurrent::blockingMapped(indexes, [&pieces, out](qsizetype i) {
        return FlatArrayReader(pieces[i].begin, pieces[i].end, out[i]).readPiece();
    });
    if (read.contains(false)) {
        // The partial builders are dropped before the whole answer is read again.
        built.clear();
        return whole();
    }
    // join receives the builders in piece order, so the rows keep the array's order.
    return rowsOf(RowStoreBuilder::join(built));
}

} // namespace shop
