/*
 * Posts the draft's texts to addclient.php with a write key that survives a failure. Success
 * empties the texts and the key; either way, posted reports the outcome.
 */
#include "widgets/clientdraft.h"

#include "records/localserver.h"

#include <QDebug>

namespace shop {

void ClientDraft::post()
{
    if (m_posting)
        return;
    // A key is made only when none is held, so retrying unchanged texts after a failure reuses it;
    // edited() or a success clears it.
    if (m_writeKey.isEmpty())
        m_writeKey = LocalServer::newWriteKey();
    m_posting = true;
    LocalServer::write(QStringLiteral("addclient.php"), texts.addclientForm(form), m_writeKey, this,
                       [this](const WriteResult& result) {
                           m_posting = false;
                           if (result.ok) {
                               texts = ClientRow();
                               m_writeKey.clear();
                           } else {
                               qWarning().noquote() << "addclient.php:" << result.error;
                           }
                           emit posted(result.ok);
                       });
}

} // namespace shop
