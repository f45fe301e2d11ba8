#pragma once

#include "records/serverrow.h"

#include <QList>
#include <QString>

namespace shop {

// Which recorded sale lines go to the cloud, and when. A counter that found the machine on
// wifi or a mobile network copies each line as it is recorded; one that found it offline
// keeps the lines in its offline queue, and sends the queue once, as soon as the machine is
// online again; before the connectivity answer a line is neither copied nor queued. The
// queue lives in memory only: it is lost with the counter.
class CloudCopies
{
public:
    struct Copy {
        ServerRow line;
        qint64 lineNumber; // the line's position in its sale, or in the queue, plus one
    };

    // "ok" until the first answer, then "oki" (online) or "notoki".
    const QString& connexion() const { return m_connexion; }
    const QList<ServerRow>& listnomenvoi() const { return m_queue; }

    // A connectivity answer; answers the queued lines to copy now, and empties the queue,
    // when the machine is online.
    QList<Copy> answer(bool online);
    // A line that the local server recorded: answers the copies to make now (the line, then
    // any queued lines), or queues the line.
    QList<Copy> recorded(const ServerRow& line, qint64 lineNumber);

private:
    QList<Copy> takeQueue();

    QString m_connexion = QStringLiteral("ok");
    QList<ServerRow> m_queue;
};

} // namespace shop
