#pragma once

#include "records/clientrow.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace shop {

// The add-client texts that a screen (the home, the second counter) keeps from one opening of
// the dialog to the next, and their post to the local server. It outlives the dialog: a post still
// running when the dialog closes completes here, and a client created empties the texts, so the
// next "ajouter" starts fresh and never posts the same client twice.
class ClientDraft : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    ClientRow texts;
    // Which keys the post carries: all six, or the second counter's name and phone.
    ClientRow::Form form = ClientRow::Form::AllKeys;

    bool posting() const { return m_posting; }
    // A text was edited: a retry after it is a new client, with a new write key.
    void edited() { m_writeKey.clear(); }
    // Posts the texts; one post at a time (a call while one runs does nothing).
    void post();

signals:
    // A post ended; on success the texts are already empty.
    void posted(bool ok);

private:
    // Sent again when the same texts are retried after a failure.
    QByteArray m_writeKey;
    bool m_posting = false;
};

} // namespace shop
