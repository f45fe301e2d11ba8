/*
 * Sends a keyed write and, while tries go unanswered, sends it again unchanged after a pause. One
 * shared Check carries the request, the callbacks and the outcome through every answer callback
 * and timer. tryOnce counts the tries and chooses between done, a retry or a silent stop, reading
 * the process-wide Pace at each answer.
 */
#include "records/checkedwrite.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace shop {
namespace {

struct Pace {
    std::chrono::milliseconds pause{1000};
    int tries = 6;
};

Pace& pace()
{
    static Pace p;
    return p;
}

struct Check {
    QString script;
    FormFields form;
    QByteArray key;
    QPointer<QObject> context;
    std::function<void()> checking;
    std::function<void(const CheckedWrite&)> done;
    int tries = 0;
    CheckedWrite outcome;
};

void tryOnce(const std::shared_ptr<Check>& check)
{
    ++check->tries;
    LocalServer::write(
        check->script, check->form, check->key, check->context, [check](const WriteResult& answer) {
            check->outcome.last = answer;
            // Status 0 is a try without an answer; any other answer ends the check, and a refusal
            // after a doubt stays unknown.
            if (answer.ok || answer.status != 0) {
                check->done(check->outcome);
                return;
            }
            const bool first = !check->outcome.doubted;
            check->outcome.doubted = true;
            // With 6 tries, each of the first five unanswered tries is followed by another; the
            // sixth calls done with doubted set and status 0.
            if (check->tries >= pace().tries) {
                check->done(check->outcome);
                return;
            }
            if (first && check->checking)
                check->checking();
            if (!check->context)
                return;
            QTimer::singleShot(pace().pause, check->context.data(), [check] { tryOnce(check); });
        });
}

} // namespace

void setWriteCheckPace(std::chrono::milliseconds pause, int tries)
{
    // At least one try: 0 or less becomes 1.
    pace() = {pause, std::max(tries, 1)};
}

std::chrono::milliseconds writeCheckPause()
{
    return pace().pause;
}

int writeCheckTries()
{
    return pace().tries;
}

void checkedWrite(const QString& script, const FormFields& form, const QByteArray& key,
                  QObject* context, std::function<void()> checking,
                  std::function<void(const CheckedWrite&)> done)
{
    auto check = std::make_shared<Check>();
    check->script = script;
    check->form = form;
    check->key = key;
    check->context = context;
    check->checking = std::move(checking);
    check->done = std::move(done);
    tryOnce(check);
}

} // namespace shop
