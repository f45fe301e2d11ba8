#include "records/flatjson.h"

#include <QStringList>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace shop {
namespace {

class FlatArrayReader
{
public:
    FlatArrayReader(const char* begin, const char* end) : m_p(begin), m_end(end) {}
    explicit FlatArrayReader(const QByteArray& bytes)
        : FlatArrayReader(bytes.constData(), bytes.constData() + bytes.size())
    {
    }

    std::optional<QList<ServerRow>> read()
    {
        QList<ServerRow> rows;
        skipSpace();
        if (!take('['))
            return std::nullopt;
        skipSpace();
        if (!take(']')) {
            if (!readRun(rows) || !take(']'))
                return std::nullopt;
        }
        skipSpace();
        if (m_p != m_end)
            return std::nullopt;
        return rows;
    }

    // A run of objects that fills the whole range: a piece of an array's inside.
    std::optional<QList<ServerRow>> readPiece()
    {
        QList<ServerRow> rows;
        if (!readRun(rows) || m_p != m_end)
            return std::nullopt;
        return rows;
    }

private:
    // Objects separated by commas.
    bool readRun(QList<ServerRow>& rows)
    {
        do {
            skipSpace();
            ServerRow row;
            if (!readObject(row))
                return false;
            rows.append(std::move(row));
            skipSpace();
        } while (take(','));
        return true;
    }

    bool readObject(ServerRow& row)
    {
        if (!take('{'))
            return false;
        row.reserve(m_keys.size());
        skipSpace();
        if (take('}'))
            return true;
        qsizetype position = 0;
        bool sameLayout = true;
        do {
            skipSpace();
            const char* keyStart = m_p;
            QString key;
            if (!readString(key, /*asKey=*/true, position))
                return false;
            if (position < m_keyBytes.size() && m_keyBytes[position] == QByteArrayView(keyStart, m_p - keyStart)) {
                key = m_keys[position]; // the previous row's copy of the same key
            } else {
                sameLayout = false;
                if (position < m_keys.size()) {
                    m_keys[position] = key;
                    m_keyBytes[position] = QByteArray(keyStart, m_p - keyStart);
                } else {
                    m_keys.append(key);
                    m_keyBytes.append(QByteArray(keyStart, m_p - keyStart));
                }
            }
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            if (m_p < m_end && *m_p == '"') {
                // Values repeat down a column ("0", "treu", today's date, the seller): a text
                // equal to the previous row's at this position shares its copy.
                const char* valueStart = m_p;
                if (!skipStringToken())
                    return false;
                const QByteArrayView raw(valueStart, m_p - valueStart);
                if (position >= m_values.size())
                    m_values.resize(position + 1);
                LastValue& last = m_values[position];
                if (last.raw != raw) {
                    m_p = valueStart;
                    QString text;
                    if (!readString(text, false, position))
                        return false;
                    last.raw = raw;
                    last.text = text;
                }
                row.append(key, last.text, true);
            } else {
                if (!skipValue(0))
                    return false;
                row.append(key, QString(), false);
            }
            ++position;
            skipSpace();
        } while (take(','));
        if (!take('}'))
            return false;
        // A row laid out like the previous one has no repeated key; any other row is checked.
        if (!sameLayout || position != m_lastCount) {
            const QStringList keys = row.keys();
            for (qsizetype i = 0; i < keys.size(); ++i) {
                for (qsizetype j = i + 1; j < keys.size(); ++j) {
                    if (keys[i] == keys[j])
                        return false;
                }
            }
        }
        m_lastCount = position;
        return true;
    }

    // Moves past a string token without decoding it.
    bool skipStringToken()
    {
        if (!take('"'))
            return false;
        while (m_p < m_end && *m_p != '"') {
            if (*m_p == '\\' && ++m_p == m_end)
                return false;
            ++m_p;
        }
        return take('"');
    }

    // Reads a string token; a key is only decoded when it differs from the interned one.
    bool readString(QString& out, bool asKey, qsizetype position)
    {
        if (!take('"'))
            return false;
        const char* start = m_p;
        bool escaped = false;
        bool highBit = false;
        while (m_p < m_end && *m_p != '"') {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c < 0x20)
                return false;
            if (c == '\\') {
                escaped = true;
                if (++m_p == m_end)
                    return false;
            } else if (c >= 0x80) {
                highBit = true;
            }
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        const QByteArrayView raw(start, m_p - start);
        ++m_p; // closing quote
        if (asKey && position < m_keyBytes.size()
            && QByteArrayView(m_keyBytes[position]).sliced(1, m_keyBytes[position].size() - 2) == raw) {
            return true; // the caller takes the interned copy
        }
        if (!escaped) {
            out = QString::fromUtf8(raw);
        } else {
            QByteArray unescaped;
            if (!unescape(raw, unescaped))
                return false;
            out = QString::fromUtf8(unescaped);
        }
        // fromUtf8 replaces bad sequences; a replacement character the text did not hold
        // means the bytes were not UTF-8.
        if (highBit && out.contains(QChar::ReplacementCharacter) && !raw.contains("\xEF\xBF\xBD")
            && !raw.contains("\\ufffd") && !raw.contains("\\uFFFD")) {
            return false;
        }
        return true;
    }

    static bool hexValue(QByteArrayView digits, char32_t& value)
    {
        value = 0;
        for (char c : digits) {
            value <<= 4;
            if (c >= '0' && c <= '9') value |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f') value |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= char32_t(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    static bool unescape(QByteArrayView raw, QByteArray& out)
    {
        out.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c != '\\') {
                out.append(c);
                continue;
            }
            if (++i >= raw.size())
                return false;
            switch (raw[i]) {
            case '"': out.append('"'); break;
            case '\\': out.append('\\'); break;
            case '/': out.append('/'); break;
            case 'b': out.append('\b'); break;
            case 'f': out.append('\f'); break;
            case 'n': out.append('\n'); break;
            case 'r': out.append('\r'); break;
            case 't': out.append('\t'); break;
            case 'u': {
                char32_t unit = 0;
                if (i + 4 >= raw.size() || !hexValue(raw.sliced(i + 1, 4), unit))
                    return false;
                i += 4;
                char32_t code = unit;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    char32_t low = 0;
                    if (i + 6 >= raw.size() || raw[i + 1] != '\\' || raw[i + 2] != 'u'
                        || !hexValue(raw.sliced(i + 3, 4), low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    i += 6;
                    code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    return false;
                }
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
        if (m_p >= m_end || depth > 64)
            return false;
        const char c = *m_p;
        if (c == '"') {
            QString ignored;
            return readString(ignored, false, -1);
        }
        if (c == '[' || c == '{') {
            const char close = c == '[' ? ']' : '}';
            ++m_p;
            skipSpace();
            if (take(close))
                return true;
            do {
                skipSpace();
                if (c == '{') {
                    QString ignored;
                    if (!readString(ignored, false, -1))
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
        for (const char* literal : {"true", "false", "null"}) {
            const qsizetype n = qstrlen(literal);
            if (m_end - m_p >= n && QByteArrayView(m_p, n) == QByteArrayView(literal, n)) {
                m_p += n;
                return true;
            }
        }
        // A number: -?digits[.digits][(e|E)[+-]digits]
        const char* start = m_p;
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
    QStringList m_keys;          // the keys of the previous row, by position
    QList<QByteArray> m_keyBytes; // the same, as the quoted bytes of the answer
    qsizetype m_lastCount = -1;
    struct LastValue {
        QByteArrayView raw; // the quoted token in the answer, which outlives the reader
        QString text;
    };
    QList<LastValue> m_values; // the previous text value at each position
};

// Answers this large are read in pieces on several threads.
constexpr qsizetype kPiece = 1024 * 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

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
    while (end - start > 2 * kPiece) {
        const char* p = start + kPiece;
        const char* next = nullptr;
        while (p < end && !next) {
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
        if (!next)
            break;
        pieces.append(Piece{start, p});
        start = next;
    }
    pieces.append(Piece{start, end});
    return pieces;
}

} // namespace

std::optional<QList<ServerRow>> readFlatArray(const QByteArray& utf8)
{
    const char* begin = utf8.constData();
    const char* end = begin + utf8.size();
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    if (end - begin < 2 * kPiece || *begin != '[' || end[-1] != ']')
        return FlatArrayReader(utf8).read();

    // Each piece is read on its own thread. The first begins where the array's first object
    // does; a piece read whole, as complete objects, from a true object's start ends where
    // that object's run truly ends, so the next piece begins at a true object too. A cut that
    // fell inside a text therefore makes the piece before it fail, and the whole answer is
    // read again in one piece, which also finds any real fault.
    const QList<Piece> pieces = cut(begin + 1, end - 1);
    QList<std::optional<QList<ServerRow>>> read =
        QtConcurrent::blockingMapped(pieces, [](const Piece& piece) {
            return FlatArrayReader(piece.begin, piece.end).readPiece();
        });
    qsizetype total = 0;
    for (const auto& rows : read) {
        if (!rows)
            return FlatArrayReader(utf8).read();
        total += rows->size();
    }
    QList<ServerRow> rows;
    rows.reserve(total);
    for (auto& piece : read)
        std::move(piece->begin(), piece->end(), std::back_inserter(rows));
    return rows;
}

} // namespace shop
