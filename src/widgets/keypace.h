#pragma once

#include <QString>
#include <QtGlobal>

class QKeyEvent;

namespace shop {

// How far apart two keys were typed, read from the times the window system stamped on them
// (QKeyEvent::timestamp), never from when the program got round to them: a busy machine
// hands a hand's keys over in a bunch and spreads a scanner's apart, but their stamps stay.
// A key the program made itself carries no stamp (0) and tells no pace.
class KeyPace
{
public:
    // Keys this close together or closer come from a scanner (1 to 15 ms a key), not from a
    // hand: a hand on a numeric keypad types even repeated digits 30 to 60 ms apart.
    static constexpr int kScannerGapMs = 25;

    // The milliseconds between `key` and the key given before it, which `key` then becomes;
    // -1 when there was none, or when either carries no stamp or the stamps go backwards.
    qint64 next(const QKeyEvent& key);
    // The next key starts afresh.
    void forget() { m_last = 0; }

    // The stamp of the last key press that reached any widget of the program; 0 before any.
    // Read by a window that opens on a key, to tell the keys of the scan that opened it.
    static quint64 lastPress();

private:
    quint64 m_last = 0;
};

// The printable keys typed at a scanner's pace with no field to take them, gathered until
// an Enter: a code scanned over a dialog's blank area or a question. A pause longer than
// `gapMs` between two keys starts the run afresh: what a hand typed before is no part of it.
class KeyRun
{
public:
    explicit KeyRun(int gapMs) : m_gapMs(gapMs) {}
    // Takes the key's text when it is printable and no shortcut; false otherwise.
    bool add(const QKeyEvent& key);
    // The run so far, trimmed; the next key starts afresh.
    QString take();
    bool isEmpty() const { return m_run.isEmpty(); }

private:
    int m_gapMs;
    KeyPace m_pace;
    QString m_run;
};

} // namespace shop
