#include "counter/rowloads.h"

#include "records/localserver.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {

void loadRows(const QString& script, QObject* owner, QList<ServerRow>* list)
{
    // The answer is tied to the owner, so the list it fills is still there when it comes.
    LocalServer::read(script, owner, [script, list](const ReadResult& answer) {
        if (!answer.ok()) {
            qCWarning(lcCounter).noquote() << script << "not loaded:" << answer.error;
            return;
        }
        *list = answer.rows;
    });
}

} // namespace shop
