#include "sales/charts.h"

#include "records/clock.h"
#include "records/localserver.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QValueAxis>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcCharts, "shop.charts")

namespace shop {

SalesChart::SalesChart(const char* script, BarRule rule, QList<dash::salery>& saldata,
                       const QColor& colour, int captionSize, QWidget* parent)
    : QWidget(parent), m_script(QString::fromLatin1(script)), m_rule(rule), m_saldata(saldata),
      m_series(new QBarSeries), m_set(new QBarSet(QStringLiteral("salry"))),
      m_categories(new QBarCategoryAxis), m_values(new QValueAxis)
{
    m_series->setName(QStringLiteral("salry"));
    m_series->setObjectName(QStringLiteral("salry"));
    if (colour.isValid())
        m_set->setColor(colour);
    m_series->append(m_set);

    auto* chart = new QChart;
    chart->addSeries(m_series);
    chart->addAxis(m_categories, Qt::AlignBottom);
    chart->addAxis(m_values, Qt::AlignLeft);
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
    view->setBackgroundBrush(Qt::white);
    QFont captions = m_categories->labelsFont();
    captions.setPixelSize(captionSize);
    m_captionSize = captionSize;
    m_categories->setLabelsFont(captions);
    // Every caption shows whole: a day's two digits are barely wider than its bar.
    m_categories->setTruncateLabels(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) { fitCaptions(plot); });

    redraw();
    getdata();
}

QStringList SalesChart::categories() const
{
    return m_categories->categories();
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
    for (const dash::salery& bar : m_saldata) {
        labels << bar.label;
        heights << qreal(bar.amount);
        highest = qMax(highest, bar.amount);
    }
    m_categories->setCategories(labels);
    if (m_set->count() == heights.size()) {
        for (qsizetype i = 0; i < heights.size(); ++i)
            m_set->replace(int(i), heights[i]);
    } else {
        m_set->remove(0, m_set->count());
        m_set->append(heights);
    }
    m_values->setRange(0, qMax<qreal>(1, qreal(highest)));
    m_values->applyNiceNumbers();
}

void SalesChart::fitCaptions(const QRectF& plot)
{
    const QStringList labels = m_categories->categories();
    if (labels.isEmpty() || plot.width() <= 0)
        return;
    // The axis hides a caption at either end whose text frame is wider than its bar's room,
    // as the last day's is once a wide value axis has narrowed the bars: the captions take the
    // largest size up to their own that keeps the widest of them within its room.
    const qreal room = plot.width() / qreal(labels.size());
    QString widest;
    QFont font = m_categories->labelsFont();
    for (const QString& label : labels) {
        if (QFontMetricsF(font).horizontalAdvance(label) > QFontMetricsF(font).horizontalAdvance(widest))
            widest = label;
    }
    int size = m_captionSize;
    for (; size > kSmallestCaption; --size) {
        font.setPixelSize(size);
        // The axis measures a caption with a pixel of margin on either side.
        if (QFontMetricsF(font).horizontalAdvance(widest) + 2 < room)
            break;
    }
    if (font.pixelSize() != size)
        font.setPixelSize(size);
    if (m_categories->labelsFont().pixelSize() != size)
        m_categories->setLabelsFont(font);
}

yearcharts::yearcharts(QWidget* parent)
    : SalesChart("year.php", &dash::yearBars, saldata(), QColor(), 11, parent)
{
    setObjectName(QStringLiteral("yearcharts"));
}

QList<dash::salery>& yearcharts::saldata()
{
    static QList<dash::salery> bars;
    return bars;
}

moischarts::moischarts(QWidget* parent)
    // A month's 31 captions fit under their bars only in a small face.
    : SalesChart("mois.php", &dash::monthBars, saldata(), QColor(33, 150, 243), 8, parent)
{
    setObjectName(QStringLiteral("moischarts"));
}

QList<dash::salery>& moischarts::saldata()
{
    static QList<dash::salery> bars;
    return bars;
}

} // namespace shop
