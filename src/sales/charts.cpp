#include "sales/charts.h"

#include "records/clock.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "widgets/fonts.h"
#include "widgets/language.h"
#include "widgets/theme.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QValueAxis>

Q_LOGGING_CATEGORY(lcCharts, "shop.charts")

namespace shop {

namespace {

// The frame the chart library gives an axis label: the text laid out as rich text with half a
// pixel of margin on each side. Measured the same way, what fits here fits there.
QSizeF labelFrame(const QFont& font, const QString& text)
{
    QGraphicsTextItem item;
    item.document()->setDocumentMargin(0.5);
    item.setFont(font);
    item.setHtml(text);
    return item.boundingRect().size();
}

// The gap the library keeps between an axis label and its neighbours, on each side.
constexpr qreal kLabelPadding = 4;

} // namespace

SalesChart::SalesChart(const char* script, BarRule rule, QList<dash::salery>& saldata,
                       const QColor& colour, int captionSize, QWidget* parent)
    : QWidget(parent), m_script(QString::fromLatin1(script)), m_rule(rule), m_saldata(saldata),
      m_series(new QBarSeries), m_set(new QBarSet(QStringLiteral("salry"))),
      m_categories(new QCategoryAxis), m_values(new QValueAxis)
{
    m_series->setName(QStringLiteral("salry"));
    m_series->setObjectName(QStringLiteral("salry"));
    if (colour.isValid())
        m_set->setColor(colour);
    m_series->append(m_set);

    // Time runs the way the screen reads: in Arabic the first month or day stands at the
    // right, under the amounts' axis, as every row of the right-to-left dashboard does.
    const bool rightToLeft =
        Language::read(PreferenceStore::instance()).direction() == Qt::RightToLeft;
    auto* chart = new QChart;
    chart->addSeries(m_series);
    chart->addAxis(m_categories, Qt::AlignBottom);
    chart->addAxis(m_values, rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    m_categories->setReverse(rightToLeft);
    m_series->attachAxis(m_categories);
    m_series->attachAxis(m_values);
    m_values->setLabelFormat(QStringLiteral("%.0f"));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(300);
    chart->setBackgroundRoundness(12);
    chart->setMargins(QMargins(4, 4, 4, 4));

    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    // The chart lies on its panel's ground and writes in the theme's ink, by night as by day.
    followTheme(this, [chart, view, this] {
        const QPalette palette = QGuiApplication::palette();
        const QColor ground = palette.color(QPalette::Base);
        const QColor ink = palette.color(QPalette::Text);
        chart->setBackgroundBrush(ground);
        view->setBackgroundBrush(ground);
        for (QAbstractAxis* axis :
             {static_cast<QAbstractAxis*>(m_categories), static_cast<QAbstractAxis*>(m_values)}) {
            axis->setLabelsBrush(ink);
            axis->setLinePenColor(palette.color(QPalette::Mid));
            // Grid lines a quarter of the way from the ground to the ink: seen, never loud.
            QColor faint = ink;
            faint.setAlphaF(0.25);
            axis->setGridLineColor(shownOver(faint, ground));
        }
    });
    // The captions in the program's condensed face: 31 day numbers fit under bars a third
    // narrower than the chart's default face needs, at a size that stays readable.
    registerFonts();
    QFont captions(QStringLiteral("Oswald"));
    captions.setPixelSize(captionSize);
    m_captionSize = captionSize;
    m_categories->setLabelsFont(captions);
    // Every caption shows whole, on its bar; no line runs up through the bars.
    m_categories->setTruncateLabels(false);
    m_categories->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_categories->setGridLineVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) { fitLabels(plot); });

    redraw();
    getdata();
}

QStringList SalesChart::categories() const
{
    QStringList shown;
    for (qsizetype i = 0; i < m_labels.size(); ++i)
        shown << (i % m_step == 0 ? m_labels.at(i) : QString());
    return shown;
}

void SalesChart::placeCaptions(int step)
{
    m_step = step;
    for (const QString& label : m_categories->categoriesLabels())
        m_categories->remove(label);
    // Bar i stands at i: each caption's category ends on its bar, where it is written.
    m_categories->setStartValue(-0.5);
    for (qsizetype i = 0; i < m_labels.size(); i += step)
        m_categories->append(m_labels.at(i), qreal(i));
    m_categories->setRange(-0.5, qMax(qreal(m_labels.size()) - 0.5, qreal(0.5)));
}

QList<qint64> SalesChart::amounts() const
{
    QList<qint64> out;
    for (int i = 0; i < m_set->count(); ++i)
        out << qint64(m_set->at(i));
    return out;
}

void SalesChart::getdata()
{
    LocalServer::read(m_script, this, [this](const ReadResult& answer) {
        if (answer.ok()) {
            calcule(answer.rows);
            redraw();
        } else {
            qCWarning(lcCharts).noquote() << m_script << answer.error;
        }
        emit computed();
    });
}

void SalesChart::calcule(const QList<ServerRow>& jour)
{
    dash::Partial<QList<dash::salery>> bars = m_rule(jour, Clock::today());
    if (!bars.ok())
        qCWarning(lcCharts).noquote() << m_script << bars.error;
    m_saldata = std::move(bars.value);
}

void SalesChart::redraw()
{
    QStringList labels;
    QList<qreal> heights;
    qint64 highest = 0;
    qint64 lowest = 0;
    for (const dash::salery& bar : m_saldata) {
        labels << bar.label;
        heights << qreal(bar.amount);
        highest = qMax(highest, bar.amount);
        lowest = qMin(lowest, bar.amount);
    }
    if (labels != m_labels) {
        m_labels = labels;
        placeCaptions(m_step);
    }
    if (m_set->count() == heights.size()) {
        for (qsizetype i = 0; i < heights.size(); ++i)
            m_set->replace(int(i), heights[i]);
    } else {
        m_set->remove(0, m_set->count());
        m_set->append(heights);
    }
    m_highest = highest;
    m_lowest = lowest;
    applyRange();
    // The first bars often come after the first layout, and an empty period leaves the plot
    // area as it was: no change of it would fit the new captions.
    fitLabels(m_series->chart()->plotArea());
}

void SalesChart::applyRange()
{
    // Each tick a whole number of dinars, also in an empty period; the nice round values may
    // take more ticks than asked, then fewer are asked. A day whose returns exceed its takings
    // has its bar below the axis: the range reaches down to it.
    const qreal top = qMax(qreal(m_ticks - 1), qreal(m_highest));
    const qreal bottom = qreal(qMin<qint64>(0, m_lowest));
    for (int ticks = m_ticks; ticks >= 2; --ticks) {
        m_values->setTickCount(ticks);
        m_values->setRange(bottom, top);
        m_values->applyNiceNumbers();
        if (m_values->tickCount() <= m_ticks)
            break;
    }
}

void SalesChart::fitLabels(const QRectF& plot)
{
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    fitCaptions(plot);
    fitValues(plot);
}

void SalesChart::fitCaptions(const QRectF& plot)
{
    if (m_labels.isEmpty())
        return;
    // The captions take the largest size up to their own, down to a readable one, that keeps
    // the widest within its bar's room; past that they go under every other bar, every third
    // ..., so that each shows whole with a gap to the next.
    const qreal room = plot.width() / qreal(m_labels.size());
    QFont font = m_categories->labelsFont();
    font.setPixelSize(m_captionSize);
    QString widest;
    qreal widestWidth = -1;
    for (const QString& label : std::as_const(m_labels)) {
        const qreal width = labelFrame(font, label).width();
        if (width > widestWidth) {
            widest = label;
            widestWidth = width;
        }
    }
    int size = m_captionSize;
    for (; size > kSmallestCaption; --size) {
        font.setPixelSize(size);
        if (labelFrame(font, widest).width() < room)
            break;
    }
    font.setPixelSize(size);
    const qreal need = labelFrame(font, widest).width() + kLabelPadding;
    int step = 1;
    while (step < m_labels.size() && step * room < need)
        ++step;
    if (m_categories->labelsFont().pixelSize() != size)
        m_categories->setLabelsFont(font);
    if (step != m_step)
        placeCaptions(step);
}

void SalesChart::fitValues(const QRectF& plot)
{
    // The axis shares the plot's height among its ticks and writes "..." for every label
    // whose height, with its padding above and below, exceeds its share: a short box takes
    // fewer ticks.
    const qreal share =
        labelFrame(m_values->labelsFont(), QStringLiteral("0")).height() + 2 * kLabelPadding;
    const int ticks = qBound(2, int(plot.height() / share), kMostTicks);
    if (ticks == m_ticks)
        return;
    m_ticks = ticks;
    applyRange();
}

// Both charts read every sale line and keep their period's: a return of this month or year
// pairs with its sold line wherever it lies, as the dashboard and the sales history pair it.
yearcharts::yearcharts(QWidget* parent)
    : SalesChart("venteh.php", &dash::yearBars, saldata(), QColor(), 11, parent)
{
    setObjectName(QStringLiteral("yearcharts"));
}

QList<dash::salery>& yearcharts::saldata()
{
    static QList<dash::salery> bars;
    return bars;
}

moischarts::moischarts(QWidget* parent)
    : SalesChart("venteh.php", &dash::monthBars, saldata(), QColor(33, 150, 243), kSmallestText,
                 parent)
{
    setObjectName(QStringLiteral("moischarts"));
}

QList<dash::salery>& moischarts::saldata()
{
    static QList<dash::salery> bars;
    return bars;
}

} // namespace shop
