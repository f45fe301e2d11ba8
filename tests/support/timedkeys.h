#pragma once

#include <QString>
#include <QtGlobal>

class QWindow;

namespace shop::testing {

// Keys sent as the window system sends them, each stamped with the time the system gives it
// (QKeyEvent::timestamp). The test sets those times, so whatever the program tells from the
// keys' pace does not hang on how fast the machine runs the test.
//
// A key goes to the window that has the keyboard, or else to the fallback window, as the
// system delivers it: a press is first offered as a shortcut, then the window hands the key
// to its focus widget; a window that a modal one blocks drops it. Unless stalled, the event
// loop runs after each key, as on a machine at ease; stalled, the keys come in one bunch,
// as a busy machine hands them over, with their stamps still as they were typed.
class TimedKeys
{
public:
    static constexpr int kScanKeyMs = 5;  // a scanner's pace: one key every few milliseconds
    static constexpr int kHandKeyMs = 90; // a quick hand's pause between two keys

    explicit TimedKeys(quint64 start = 1'000'000) : m_now(start) {}

    // Where a key goes when no window has the keyboard (a modal window may block it).
    void setFallback(QWindow* window) { m_fallback = window; }
    // Stalled from now on, once what is waiting has been handled; or at ease again.
    void setStalled(bool stalled);

    quint64 now() const { return m_now; }
    // Time passes with no key: a seller reading what opened.
    void pass(int ms) { m_now += quint64(ms); }

    // One key pressed `afterMs` after the last one and released at once. A key with no text
    // of its own (Return, F6) gets the text the system gives it.
    void click(Qt::Key key, const QString& text = {}, int afterMs = kHandKeyMs,
               Qt::KeyboardModifiers modifiers = {});
    void press(Qt::Key key, const QString& text, int afterMs, Qt::KeyboardModifiers modifiers = {},
               bool repeat = false, quint32 scanCode = 0, quint32 virtualKey = 0);
    void release(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = {},
                 quint32 scanCode = 0, quint32 virtualKey = 0);

    // Each character `gapMs` after the one before (the first after `gapMs` too).
    void type(const QString& text, int gapMs = kHandKeyMs);
    // How a scanner ends its codes: CR, the keypad's Enter, CR then LF, or a Return held
    // long enough to repeat.
    enum class End { Return, Keypad, CrLf, Held, None };
    // A code as a scanner types it, `afterMs` after the last key, then its end, each key
    // `gapMs` after the one before.
    void scan(const QString& code, End end = End::Return, int afterMs = kHandKeyMs,
              int gapMs = kScanKeyMs);
    // A hand's answer: its keys, then Return.
    void answer(const QString& text);
    // The left or right Control key tapped alone, as on a Linux keyboard.
    void tapControl(bool left, int afterMs = kHandKeyMs);

private:
    void send(bool press, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers,
              bool repeat, quint32 scanCode, quint32 virtualKey);

    quint64 m_now;
    QWindow* m_fallback = nullptr;
    bool m_stalled = false;
};

} // namespace shop::testing
