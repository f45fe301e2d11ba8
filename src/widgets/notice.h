#pragma once

#include <QFrame>

#include <functional>

class QHBoxLayout;
class QIcon;
class QLabel;
class QPushButton;
class QTimer;

namespace shop {

// A short notice laid over a screen that never takes the keyboard: the seller reads it while
// the keys go on to the screen's own field, so a barcode scanned right after it still reaches
// the cart. Its button closes it, a newer notice over the same screen takes its place, and it
// goes by itself after a while.
//
// It lies over the screen's own controls, and a click meant for it must never reach them: it
// does not go by itself while the pointer rests on it, and once gone by itself its place keeps
// taking clicks for a moment (nothing shown), so the click of a seller who aimed at its button
// as it went lands on nothing.
class Notice : public QFrame
{
    Q_OBJECT
public:
    // Shows the notice over `screen`, at the top and centred; returns it.
    static Notice* show(QWidget* screen, const QString& title, const QString& text,
                        const QString& button);

    // How long a notice shows (long enough to read twice), and how long its place then keeps
    // taking clicks (past a seller's reaction: a click aimed at the button as it went lands
    // within it).
    static constexpr int kShownMs = 8000;
    static constexpr int kGuardMs = 1500;
    // Other times, for tests.
    static void setTimes(int shownMs = kShownMs, int guardMs = kGuardMs);
    // How long a notice of `text` shows: the time above for a few lines, and more for each
    // line past them, so that a long one (a burst's returns) can be read to its end.
    static int shownFor(const QString& text);

    // Its text replaced while it shows: its time counts again from now, for the new length.
    // A notice gone by itself is left gone.
    void setText(const QString& text);

    QPushButton* button() const { return m_button; }
    // One more button, before the closing one, that does `action` and closes the notice. Like
    // the closing one it only answers a click: a scanner's Enter never presses it.
    QPushButton* addButton(const QString& text, std::function<void()> action);
    // An icon above the title, `size` pixels square.
    void setIcon(const QIcon& icon, int size);
    // Gone by itself: nothing shows, its place still takes clicks.
    bool guarding() const { return m_guarding; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Notice(QWidget* screen, const QString& title, const QString& text, const QString& button);
    void place();
    void expire();

    QPushButton* m_button = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QTimer* m_timer = nullptr;
    bool m_guarding = false;
};

} // namespace shop
