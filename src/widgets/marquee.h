#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace shop {

// One line of text that scrolls to the left, round after round, while it is shown: each round
// moves it by its own width and a blank, speeding up at the start and slowing down at the end,
// then pauses before the next one. Vertically centred, left to right whatever the screen's
// direction, no fading edges.
class Marquee : public QWidget
{
    Q_OBJECT
public:
    struct Timing {
        double velocity = 50;      // logical pixels per second between the two ramps
        double blankSpace = 20;    // between the end of one pass and the start of the next
        double startPadding = 10;  // where the text starts, in from the edge
        int accelerationMs = 3000; // linear rise of the speed
        int decelerationMs = 500;  // ease-out fall of the speed
        int pauseMs = 5000;        // after each round
    };

    explicit Marquee(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }

    // How far the text has moved msIntoRun after the start, for a round of `distance` pixels
    // (the text's width and the blank space).
    static double offsetAt(const Timing& timing, double distance, qint64 msIntoRun);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double roundDistance() const;

    QString m_text;
    Timing m_timing;
    QElapsedTimer m_clock;
    QTimer m_frames;
};

} // namespace shop
