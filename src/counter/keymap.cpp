#include "counter/keymap.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace shop {
namespace {

// Native codes of the two Control keys.
constexpr quint32 kXControlLeft = 0xffe3; // X11 and Wayland keysyms
constexpr quint32 kXControlRight = 0xffe4;
#if defined(Q_OS_WIN)
constexpr quint32 kWinScanLeft = 0x1d; // Windows scan codes; the right key is extended
constexpr quint32 kWinScanRight = 0x11d;
#elif defined(Q_OS_MACOS)
constexpr quint32 kMacControlLeft = 0x3b; // macOS virtual key codes
constexpr quint32 kMacControlRight = 0x3e;
#endif

} // namespace

const KeyBinding* bindingFor(int key, KeySide side, KeyTable table)
{
    for (const KeyBinding& binding : table) {
        if (binding.key == key && (binding.side == KeySide::Any || binding.side == side))
            return &binding;
    }
    return nullptr;
}

std::optional<CounterCommand> commandFor(int key, KeySide side, KeyTable table)
{
    if (const KeyBinding* binding = bindingFor(key, side, table))
        return binding->command;
    return std::nullopt;
}

KeySide sideOf(const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Control)
        return KeySide::Any;
    const quint32 virtualKey = event.nativeVirtualKey();
    const quint32 scanCode = event.nativeScanCode();
#if defined(Q_OS_WIN)
    if (scanCode == kWinScanLeft)
        return KeySide::Left;
    if (scanCode == kWinScanRight)
        return KeySide::Right;
#elif defined(Q_OS_MACOS)
    if (virtualKey == kMacControlLeft)
        return KeySide::Left;
    if (virtualKey == kMacControlRight)
        return KeySide::Right;
#else
    if (virtualKey == kXControlLeft)
        return KeySide::Left;
    if (virtualKey == kXControlRight)
        return KeySide::Right;
#endif
    Q_UNUSED(virtualKey)
    Q_UNUSED(scanCode)
    return KeySide::Any;
}

bool KeyGate::press(Key key, bool autoRepeat)
{
    if (autoRepeat)
        return false;
    bool othersHeld = false;
    Held* same = nullptr;
    for (Held& held : m_held) {
        if (held.key == key) {
            same = &held;
        } else {
            othersHeld = true;
            held.alone = false; // a shortcut, not a tap
        }
    }
    if (same)
        same->alone = same->alone && !othersHeld; // a press whose release was lost
    else
        m_held.append({key, !othersHeld});
    return !othersHeld;
}

bool KeyGate::release(Key key, bool autoRepeat)
{
    if (autoRepeat)
        return false;
    const auto it = std::find_if(m_held.begin(), m_held.end(),
                                 [&](const Held& held) { return held.key == key; });
    if (it == m_held.end())
        return false;
    const bool tap = it->alone;
    m_held.erase(it);
    return tap;
}

CounterKeys::CounterKeys(QWidget* screen, Handler handler, KeyTable table)
    : QObject(screen), m_screen(screen), m_handler(std::move(handler)), m_table(table)
{
    qApp->installEventFilter(this);
}

CounterKeys::~CounterKeys()
{
    qApp->removeEventFilter(this);
}

bool CounterKeys::inScreen(QObject* watched) const
{
    if (!m_screen || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    return widget == m_screen || m_screen->isAncestorOf(widget);
}

bool CounterKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyRelease: {
        // Seen by whatever widget it lands on (the window hands it to its focus widget); a
        // release passed up to the parents is no longer held, so only its first delivery can
        // be a tap.
        if (!watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tap = m_gate.release({key->key(), key->nativeScanCode()}, key->isAutoRepeat());
        const KeyBinding* binding = bindingFor(key->key(), sideOf(*key), m_table);
        if (!tap || !binding || binding->trigger != KeyTrigger::Tap || !inScreen(watched))
            return false;
        m_handler(binding->command);
        return true;
    }
    case QEvent::ApplicationStateChange:
        if (qApp->applicationState() != Qt::ApplicationActive)
            m_gate.clear();
        return false;
    case QEvent::WindowDeactivate:
    case QEvent::WindowActivate: // what was held while another window had the keys is unknown
        if (m_screen && watched == m_screen->window())
            m_gate.clear();
        return false;
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    if (!inScreen(watched))
        return false;
    // A key event that a widget did not take is offered to its parents, each time through
    // this filter: only its first delivery counts.
    if (event == m_lastEvent && m_lastReceiver && watched != m_lastReceiver &&
        static_cast<QWidget*>(watched)->isAncestorOf(
            static_cast<QWidget*>(m_lastReceiver.data()))) {
        m_lastReceiver = watched;
        return false;
    }
    m_lastEvent = event;
    m_lastReceiver = watched;

    const auto* key = static_cast<QKeyEvent*>(event);
    const bool first = m_gate.press({key->key(), key->nativeScanCode()}, key->isAutoRepeat());
    const KeyBinding* binding = bindingFor(key->key(), sideOf(*key), m_table);
    if (!binding)
        return false;
    if (first && binding->trigger == KeyTrigger::Press) {
        m_handler(binding->command);
        // The command opened a modal dialog (F3, F4, F6): the key's release now goes to a
        // window that the dialog blocks, where the system drops it, and the key would stay
        // held for good, every later key refused as a shortcut. Without a window manager the
        // window is not even deactivated to say so.
        if (QGuiApplication::modalWindow())
            m_gate.clear();
    }
    // A mapped key never reaches the fields, held or not.
    return true;
}

} // namespace shop
