/*
 * Keeps the connectivity state in m_connexion and answers the copies to make. answer drains the
 * queue when online; recorded copies the line and the drained queue when online, queues it when
 * offline, and drops it before any answer.
 */
#include "counter/cloudcopies.h"

namespace shop {

QList<CloudCopies::Copy> CloudCopies::answer(bool online)
{
    m_connexion = online ? QStringLiteral("oki") : QStringLiteral("notoki");
    return online ? takeQueue() : QList<Copy>{};
}

QList<CloudCopies::Copy> CloudCopies::recorded(const ServerRow& line, qint64 lineNumber)
{
    if (m_connexion == u"oki") {
        QList<Copy> copies{{line, lineNumber}};
        copies.append(takeQueue());
        return copies;
    }
    if (m_connexion == u"notoki")
        m_queue.append(line);
    return {};
}

QList<CloudCopies::Copy> CloudCopies::takeQueue()
{
    QList<Copy> copies;
    const QList<ServerRow> queued = std::exchange(m_queue, {});
    for (qsizetype k = 0; k < queued.size(); ++k)
        copies.append({queued.at(k), k + 1});
    return copies;
}

} // namespace shop
