/*
 * An application-wide event filter, installed at startup or on the first read, records the stamp
 * of each stamped key press that any widget receives; lastPress reports that stamp. KeyPace turns
 * consecutive stamps into gaps. KeyRun uses those gaps to restart its gathered text after any
 * pause longer than its limit, and take hands the text back and clears both.
 */
#include "widgets/keypace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <utility>

namespace shop {

namespace {

// Notes the stamp of every key press that reaches a widget of the program.
class LastPress : public QObject
{
public:
    quint64 stamp = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // Keys the program made itself carry stamp 0; skipping them keeps the last real press.
            if (key->timestamp() != 0)
                stamp = key->timestamp();
        }
        // The filter never consumes the event, so the press still reaches its widget.
        return QObject::eventFilter(watched, event);
    }
};

QPointer<LastPress>& lastPressWatch()
{
    static QPointer<LastPress> watch;
    return watch;
}

// From the start: the key that opens the first window of all is noted too.
void watchPresses()
{
    QPointer<LastPress>& watch = lastPressWatch();
    // Only one watcher is ever made, and none before the application object exists.
    if (watch || !QCoreApplication::instance())
        return;
    watch = new LastPress;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}
Q_COREAPP_STARTUP_FUNCTION(watchPresses)

} // namespace

qint64 KeyPace::next(const QKeyEvent& key)
{
    const quint64 stamp = key.timestamp();
    // The key becomes the reference even when no gap can be told: stamps 1000 then 1012 give 12,
    // and 1012 is kept for the next key.
    const quint64 last = std::exchange(m_last, stamp);
    if (stamp == 0 || last == 0 || stamp < last)
        return -1;
    return qint64(stamp - last);
}

quint64 KeyPace::lastPress()
{
    watchPresses();
    const QPointer<LastPress>& watch = lastPressWatch();
    return watch ? watch->stamp : 0;
}

bool KeyRun::add(const QKeyEvent& key)
{
    const QString text = key.text();
    if (text.isEmpty() || !text.at(0).isPrint() ||
        (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const qint64 gap = m_pace.next(key);
    // With gapMs 25, a key 12 ms after the last extends the run, while one 40 ms after restarts it
    // with this key alone.
    if (gap < 0 || gap > m_gapMs)
        m_run.clear();
    m_run += text;
    return true;
}

QString KeyRun::take()
{
    m_pace.forget();
    return std::exchange(m_run, {}).trimmed();
}

} // namespace shop
