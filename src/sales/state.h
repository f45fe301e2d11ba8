#pragma once

#include "sales/dashboardstate.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace shop {

class PercentBar;

// The statistics dashboard: cards with the figures of DashboardState, two large cards with
// the year and month charts and their percent bars, and the web banner. It only displays;
// every size is a share of the screen's width w and height h.
class state : public QWidget
{
    Q_OBJECT
public:
    explicit state(QWidget* parent = nullptr);

    const DashboardState& figures() const { return *m_state; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A text of the screen: its French and Arabic forms, or a rule that writes it from the
    // figures, and its pixel size as a share of w (0 for a fixed size). A figure's share is
    // its caption's: it takes the figures' type scale over it.
    struct Text {
        QLabel* label;
        std::function<QString(const DashboardFigures&, const Language&)> write;
        double size;
        bool figure = false;
    };
    struct Sized {
        QWidget* widget;
        double fw;     // width as a share of w
        double fh;     // height as a share of h
        double hw = 0; // height as a share of w
    };

    QLabel* text(const char16_t* french, const char16_t* arabic, double size);
    QLabel* value(const char* name, double size,
                  std::function<QString(const DashboardFigures&, const Language&)> write);
    // A figure under a caption of `captionSize` (a share of w): never smaller than it.
    QLabel* figure(const char* name, double captionSize,
                   std::function<QString(const DashboardFigures&, const Language&)> write);
    // A product's name on one line, cut with "…" where its card ends.
    QLabel* name(const char* name, double size,
                 std::function<QString(const DashboardFigures&, const Language&)> write);
    QWidget* card(QWidget* content, double fw, double fh);
    QWidget* gap(double fw, double fh);
    QWidget* smallCard(const char16_t* french, const char16_t* arabic, double titleSize,
                       QList<std::pair<const char*, const char*>> icons, QList<QWidget*> lines,
                       double fw, double fh);
    QWidget* largeCard(bool year);
    PercentBar* bar(const char* name, const QColor& colour,
                    std::function<std::pair<double, double>(const DashboardFigures&)> figures,
                    const QString& separator);
    void build();
    void redraw();
    Language language() const;

    DashboardState* m_state;
    QList<Text> m_texts;
    QList<Sized> m_sized;
    QList<std::pair<PercentBar*, std::function<void(PercentBar*, const DashboardFigures&)>>> m_bars;
};

} // namespace shop
