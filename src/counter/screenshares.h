#pragma once

#include <QObject>
#include <QSize>

#include <functional>
#include <vector>

class QColor;
class QToolButton;
class QWidget;

namespace shop {

// A card's raised look: a soft shadow that grows with the elevation.
void elevate(QWidget* card, int elevation);

// Gives each piece of a counter its share of the counter's size (W wide, H high) whenever the
// counter is shown or resized: the whole window, the page beside the menu, or the dialog that
// holds the second counter.
class ScreenShares : public QObject
{
public:
    using Apply = std::function<void(int w, int h)>;

    explicit ScreenShares(QWidget* screen);

    // The shares of a screen, made before its rows.
    static ScreenShares* of(const QWidget* screen);

    // Runs `apply` with W and H (after each change of size).
    void add(Apply apply) { m_applies.push_back(std::move(apply)); }

    // A widget `fw` of W wide and `fh` of H high; 0 leaves that side free.
    template <class T> T* sized(T* widget, double fw, double fh)
    {
        add([this, widget, fw, fh](int w, int h) { setSize(widget, w, h, fw, fh); });
        return widget;
    }

    // Text of a pixel size of `fw` of W.
    template <class T> T* textSized(T* widget, double fw)
    {
        add([widget, fw](int w, int) { setTextSize(widget, w, fw); });
        return widget;
    }

    QWidget* gap(double fw, double fh);

    // A button of a counter's button row: a white icon of `fw` of W on a round box of its
    // colour, with its tooltip; it never takes the keyboard focus from the scan field.
    QToolButton* roundButton(const QString& name, const QString& icon, const QString& tip,
                             const QColor& colour, double fw);

    // A width, bounded by the room left inside the card's margins and beside the scroll bar,
    // so that the screen never scrolls sideways.
    int width(double share) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSize(QWidget* widget, int w, int h, double fw, double fh) const;
    static void setTextSize(QWidget* widget, int w, double fw);
    void apply();

    QWidget* m_screen;
    std::vector<Apply> m_applies;
    QSize m_applied;
};

} // namespace shop
