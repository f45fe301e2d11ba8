#pragma once

#include "records/localserver.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

class QObject;

namespace shop {

// A write whose answer may be lost. The server stores a write once under its key and answers a
// write sent again under that key as it answered the first time, without storing it twice: a
// write that went without an answer is looked up by sending it again, as it was, under its own
// key, after a pause, until the server answers or the tries run out.
struct CheckedWrite {
    WriteResult last;     // the last answer (status 0: still none)
    bool doubted = false; // a try went without an answer: the server may hold the write
    // The server took it.
    bool stored() const { return last.ok; }
    // The server refused it at its first answer: nothing of it is stored.
    bool refused() const { return !last.ok && last.status != 0 && !doubted; }
    // Whether the server holds it is still unknown.
    bool unknown() const { return !stored() && !refused(); }
};

// How long a check waits between two tries and how many tries it makes in all; for tests.
void setWriteCheckPace(std::chrono::milliseconds pause, int tries);
std::chrono::milliseconds writeCheckPause();
int writeCheckTries();

// Sends the write under `key`; while a try goes without an answer, sends it again after the
// pause, up to the tries of the pace. `checking` runs once, at the first try without an
// answer (the seller is told the write is being checked); `done` with the outcome. Neither
// runs once `context` is gone. A refusal after a try without an answer stays a doubt: an
// answer of the first try may still be on its way.
void checkedWrite(const QString& script, const FormFields& form, const QByteArray& key,
                  QObject* context, std::function<void()> checking,
                  std::function<void(const CheckedWrite&)> done);

} // namespace shop
