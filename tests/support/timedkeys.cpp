#include "timedkeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

namespace shop::testing {

namespace {

// The text a key without one of its own carries when the system sends it.
QString systemText(Qt::Key key, const QString& text)
{
    if (!text.isEmpty())
        return text;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Space:
        return QStringLiteral(" ");
    default:
        return {};
    }
}

// A window a modal window other than it (or its own transient children) keeps from the keys.
bool blocked(QWindow* window)
{
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || modal == window)
        return false;
    for (QWindow* parent = modal->transientParent(); parent; parent = parent->transientParent()) {
        if (parent == window)
            return true;
    }
    return modal->modality() == Qt::ApplicationModal;
}

} // namespace

void TimedKeys::send(bool press, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers,
                     bool repeat, quint32 scanCode, quint32 virtualKey)
{
    // At ease, the program has handled what came before the key (a window that opened has
    // the keyboard) by the time the key comes.
    if (!m_stalled)
        QCoreApplication::processEvents();
    QWindow* window = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : m_fallback;
    if (window && !blocked(window)) {
        const bool shortcut = press && qt_sendShortcutOverrideEvent(window, ulong(m_now), key,
                                                                    modifiers, text, repeat);
        if (!shortcut) {
            QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, scanCode,
                            virtualKey, 0, text, repeat);
            event.setTimestamp(m_now);
            QCoreApplication::sendEvent(window, &event);
        }
    }
    if (!m_stalled)
        QCoreApplication::processEvents();
}

void TimedKeys::setStalled(bool stalled)
{
    QCoreApplication::processEvents();
    m_stalled = stalled;
}

void TimedKeys::press(Qt::Key key, const QString& text, int afterMs,
                      Qt::KeyboardModifiers modifiers, bool repeat, quint32 scanCode,
                      quint32 virtualKey)
{
    m_now += quint64(qMax(afterMs, 0));
    send(true, key, systemText(key, text), modifiers, repeat, scanCode, virtualKey);
}

void TimedKeys::release(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers,
                        quint32 scanCode, quint32 virtualKey)
{
    // A key comes up within the millisecond it went down: the stamp stays the press's.
    send(false, key, systemText(key, text), modifiers, false, scanCode, virtualKey);
}

void TimedKeys::click(Qt::Key key, const QString& text, int afterMs,
                      Qt::KeyboardModifiers modifiers)
{
    press(key, text, afterMs, modifiers);
    release(key, text, modifiers);
}

void TimedKeys::type(const QString& text, int gapMs)
{
    for (const QChar c : text)
        click(Qt::Key(QTest::asciiToKey(c.toLatin1())), QString(c), gapMs);
}

void TimedKeys::scan(const QString& code, End end, int afterMs, int gapMs)
{
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        click(Qt::Key(QTest::asciiToKey(c.toLatin1())), QString(c), i == 0 ? afterMs : gapMs);
    }
    switch (end) {
    case End::Return:
        click(Qt::Key_Return, {}, gapMs);
        break;
    case End::Keypad:
        click(Qt::Key_Enter, {}, gapMs, Qt::KeypadModifier);
        break;
    case End::CrLf:
        click(Qt::Key_Return, {}, gapMs);
        click(Qt::Key_Enter, QStringLiteral("\n"), gapMs, Qt::KeypadModifier);
        break;
    case End::Held:
        press(Qt::Key_Return, {}, gapMs);
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Return, {}, 30, {}, true);
        release(Qt::Key_Return, {});
        break;
    case End::None:
        break;
    }
}

void TimedKeys::answer(const QString& text)
{
    type(text);
    click(Qt::Key_Return);
}

void TimedKeys::tapControl(bool left, int afterMs)
{
    // X11's key codes and keysyms of the two Control keys.
    const quint32 scanCode = left ? 37 : 105;
    const quint32 keysym = left ? 0xffe3 : 0xffe4;
    press(Qt::Key_Control, {}, afterMs, {}, false, scanCode, keysym);
    release(Qt::Key_Control, {}, {}, scanCode, keysym);
}

} // namespace shop::testing
