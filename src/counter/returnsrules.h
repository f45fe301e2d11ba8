#pragma once

#include "records/serverrow.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// The rules of the counters' returns, defects and bon recall, apart from their dialogs.
namespace shop::returns {

// The sale lines of a list (or catalogue rows) by the text of one key, built once per list
// held: a keystroke in a return or bon dialog looks up a hash and a sorted set instead of
// walking a list of hundreds of thousands of lines. The index follows the list it is given:
// when the counter holds a newly loaded list, the next look-up indexes that one.
class LineIndex
{
public:
    explicit LineIndex(QString key) : m_key(std::move(key)) {}

    // The positions of the rows whose key equals `text`, in list order.
    QList<qsizetype> positions(const QList<ServerRow>& rows, const QString& text);
    // `text` is one row's key and the beginning of no other row's key: a scanner that typed
    // it has finished, since a longer code would still be coming otherwise.
    bool isWholeKey(const QList<ServerRow>& rows, const QString& text);

private:
    void follow(const QList<ServerRow>& rows);

    QString m_key;
    // The list indexed, shared with the counter's: holding it keeps its rows where they are,
    // and a change the counter makes to its own copy detaches it, so the index is rebuilt.
    QList<ServerRow> m_rows;
    bool m_built = false;
    QHash<QString, QList<qsizetype>> m_at;
    QStringList m_sorted; // distinct keys
};

// Which sold lines a return takes: any quantity (F3), or quantity 1 only (the return button).
enum class Quantity { Any, One };

// The sold line was taken back already: its `retour` reads above 0, or its `idd` is among the
// lines this counter has returned since it opened.
bool alreadyReturned(const ServerRow& line, const QSet<QString>& returned);

// The most recent sold line of barcode `codebar` that can be returned, or -1: its `qt` is the
// whole number 1 when `quantity` is One, its `retour` reads as a number not above 0, and
// its `idd` is not among the lines this counter has already returned. A line whose `qt` or
// `retour` does not parse is passed over.
qsizetype returnable(const QList<ServerRow>& lines, LineIndex& byCodebar, const QString& codebar,
                     Quantity quantity, const QSet<QString>& returned);

// The sold lines of barcode `codebar` a return may take (as `returnable` chooses them), one for
// each way they differ that matters to the money or the client: cash or credit, the client's
// phone, the size and the price. The newest of each, newest first: a single entry when the
// open lines are alike, and then the return takes it at once; else the seller picks.
QList<qsizetype> returnChoices(const QList<ServerRow>& lines, LineIndex& byCodebar,
                               const QString& codebar, Quantity quantity,
                               const QSet<QString>& returned);

// Why a barcode has no line to take back: no line of it was sold, every one was taken back
// already (or could not be read), or, for the return button, none of them is of one piece.
enum class NoReturn { NotSold, AllReturned, NoSinglePiece };
NoReturn whyNotReturnable(const QList<ServerRow>& lines, LineIndex& byCodebar,
                          const QString& codebar, Quantity quantity, const QSet<QString>& returned);
// What the seller is told of it, French and Arabic, naming the code typed.
std::pair<QString, QString> noReturnText(NoReturn why, const QString& codebar);

// The first catalogue row of that barcode, whose values a defect report sends; -1 when none.
qsizetype defective(const QList<ServerRow>& catalogue, LineIndex& byCodebar,
                    const QString& codebar);

} // namespace shop::returns
