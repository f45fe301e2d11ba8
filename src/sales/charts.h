#pragma once

#include "records/serverrow.h"
#include "sales/bars.h"
#include "widgets/listtable.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QCategoryAxis;
class QBarSeries;
class QBarSet;
class QValueAxis;

namespace shop {

// A bar chart of the sales amounts of the current period, in a white box with rounded
// corners. It loads its own sale lines once, when it is made, and turns them into bars; each
// computation replaces the bars of its chart class, which outlive the chart, so that until its
// own computation a chart shows what the previous one of its class left. A failed load keeps
// them (console only). Qt Charts draws square bars.
class SalesChart : public QWidget
{
    Q_OBJECT
public:
    using BarRule = dash::Partial<QList<dash::salery>> (*)(const QList<ServerRow>&, const QDate&);

    // The bar series, "salry", and the caption under each bar: empty under a bar that has
    // none (every other one, or fewer, when the bars are narrower than a readable caption).
    QBarSeries* series() const { return m_series; }
    QStringList categories() const;
    QList<qint64> amounts() const;

signals:
    // The loaded lines were turned into bars (or a failed load left them as they were).
    void computed();

protected:
    // `colour` invalid: the series' default colour. The captions under the bars are
    // `captionSize` pixels high.
    SalesChart(const char* script, BarRule rule, QList<dash::salery>& saldata, const QColor& colour,
               int captionSize, QWidget* parent);

private:
    void getdata();
    void calcule(const QList<ServerRow>& jour);
    void redraw();
    // Fits both axes' labels to the plot area: run on each change of the plot area and on new
    // bars, whose captions and range change the labels while the plot area may stay put.
    void fitLabels(const QRectF& plot);
    // Captions in a readable size when the bars narrow (a wide value axis, a small box): down
    // to kSmallestCaption, then under every other bar, every third ..., each one whole.
    void fitCaptions(const QRectF& plot);
    // Writes the captions of every step-th bar, from the first, onto the axis.
    void placeCaptions(int step);
    // Keeps every value label whole when the plot is low (a short box).
    void fitValues(const QRectF& plot);
    void applyRange();
    static constexpr int kSmallestCaption = kSmallestText;
    static constexpr int kMostTicks = 5;

    QString m_script;
    int m_captionSize = 0;
    BarRule m_rule;
    QList<dash::salery>& m_saldata;
    QBarSeries* m_series;
    QBarSet* m_set;
    // A value axis under the bars (bar i at i) whose captions sit on the bars they name.
    QCategoryAxis* m_categories;
    QStringList m_labels;
    int m_step = 1;
    QValueAxis* m_values;
    qint64 m_highest = 0;
    qint64 m_lowest = 0; // 0, or the lowest bar below it
    // The most value labels the plot's height holds.
    int m_ticks = kMostTicks;
};

// One bar per month of the current year, in the series' default colour.
class yearcharts : public SalesChart
{
    Q_OBJECT
public:
    explicit yearcharts(QWidget* parent = nullptr);
    static QList<dash::salery>& saldata();
};

// One bar per day of the current month, always 31, in blue.
class moischarts : public SalesChart
{
    Q_OBJECT
public:
    explicit moischarts(QWidget* parent = nullptr);
    static QList<dash::salery>& saldata();
};

} // namespace shop
