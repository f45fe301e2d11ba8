#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>
#include <span>

class QKeyEvent;
class QWidget;

namespace shop {

// What a key of the counter starts.
enum class CounterCommand {
    Scan,           // Enter: reload the catalogue, then scan the scan field's text
    RecordAndClear, // F1: record the cart (size "NO"), then empty it; no ticket
    ReturnDialog,   // F3: the return of a sold line by its barcode
    ClientSale,     // F4: the client sale by phone
    RecordPreview,  // F5: record the cart, then show the ticket preview
    SecondCounter,  // F6: the second counter in a dialog
    RecordPrint,    // Right Ctrl: record the cart and print the roll ticket
    RecordKeep,     // Left Ctrl: record the cart and leave it as it is
};

// Which of the two Control keys a key event comes from, when the system tells.
enum class KeySide { Any, Left, Right };

// When a key's command runs: on its first key-down, or on a tap (the key went down and came
// back up with no other key pressed meanwhile). The Control keys act on a tap so that a
// shortcut such as Ctrl+C in the scan field never records the sale.
enum class KeyTrigger { Press, Tap };

struct KeyBinding {
    int key;
    KeySide side;
    CounterCommand command;
    KeyTrigger trigger = KeyTrigger::Press;
};

// The counter's key map, in one place. F2 is deliberately absent: it does nothing.
inline constexpr KeyBinding kCounterKeys[] = {
    {Qt::Key_Return, KeySide::Any, CounterCommand::Scan},
    {Qt::Key_Enter, KeySide::Any, CounterCommand::Scan},
    {Qt::Key_F1, KeySide::Any, CounterCommand::RecordAndClear},
    {Qt::Key_F3, KeySide::Any, CounterCommand::ReturnDialog},
    {Qt::Key_F4, KeySide::Any, CounterCommand::ClientSale},
    {Qt::Key_F5, KeySide::Any, CounterCommand::RecordPreview},
    {Qt::Key_F6, KeySide::Any, CounterCommand::SecondCounter},
    {Qt::Key_Control, KeySide::Right, CounterCommand::RecordPrint, KeyTrigger::Tap},
    {Qt::Key_Control, KeySide::Left, CounterCommand::RecordKeep, KeyTrigger::Tap},
};

// The second counter's map: the first's without Enter (its scan field acts on every change)
// and without F6 (it opens no third counter).
inline constexpr KeyBinding kSecondCounterKeys[] = {
    {Qt::Key_F1, KeySide::Any, CounterCommand::RecordAndClear},
    {Qt::Key_F3, KeySide::Any, CounterCommand::ReturnDialog},
    {Qt::Key_F4, KeySide::Any, CounterCommand::ClientSale},
    {Qt::Key_F5, KeySide::Any, CounterCommand::RecordPreview},
    {Qt::Key_Control, KeySide::Right, CounterCommand::RecordPrint, KeyTrigger::Tap},
    {Qt::Key_Control, KeySide::Left, CounterCommand::RecordKeep, KeyTrigger::Tap},
};

using KeyTable = std::span<const KeyBinding>;

// The binding of a key in a table, or null when the key does nothing.
const KeyBinding* bindingFor(int key, KeySide side, KeyTable table = kCounterKeys);
std::optional<CounterCommand> commandFor(int key, KeySide side, KeyTable table = kCounterKeys);

// The side of a Control key event, from the native codes of X11/Wayland keysyms, Windows
// scan codes and macOS virtual keys; Any when the platform gives none.
KeySide sideOf(const QKeyEvent& event);

// Once per press: a command runs on the first key-down of its key only, never on its
// auto-repeat, and never while another key is held down (a shortcut such as Alt+F4, or a
// Control still held when the next key comes). A tap is a key that went down with no other
// key held and came up with no other key pressed while it was down. Keys are told apart by
// their native scan code too, so the two Control keys are two keys.
class KeyGate
{
public:
    struct Key {
        int key = 0;
        quint32 scanCode = 0;
        bool operator==(const Key&) const = default;
    };

    // A key went down; answers whether a command acting on the press may run.
    bool press(Key key, bool autoRepeat);
    // A key came up; answers whether it was a tap.
    bool release(Key key, bool autoRepeat);
    // Forget every held key (the window lost the keyboard, so releases may never come).
    void clear() { m_held.clear(); }
    bool anyHeld() const { return !m_held.isEmpty(); }

private:
    struct Held {
        Key key;
        bool alone; // nothing else was held or pressed since it went down
    };
    QList<Held> m_held;
};

// Listens to the keys of one screen: every key event meant for the screen or a widget inside
// it (its own window, so not the screen's dialogs) goes through the gate, and a mapped key
// that passes runs the handler and goes no further. Releases are seen wherever they land,
// so a key released over a dialog is not left held.
class CounterKeys : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(CounterCommand)>;
    CounterKeys(QWidget* screen, Handler handler, KeyTable table = kCounterKeys);
    ~CounterKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inScreen(QObject* watched) const;

    QPointer<QWidget> m_screen;
    Handler m_handler;
    KeyTable m_table;
    KeyGate m_gate;
    // The event being passed up from a widget to its parents: it is gated only once.
    const QEvent* m_lastEvent = nullptr;
    QPointer<QObject> m_lastReceiver;
};

} // namespace shop
