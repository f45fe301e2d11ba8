/*
 * Draws a word that fills up with black liquid, and a dialog that shows that word with an optional
 * note and an ok button. LiquidText is driven by two animations. m_fill moves m_level from 0 to 1
 * once. m_wave moves m_phase from 0 to 1 again and again, and each change repaints the widget.
 * When the fill ends, the wave stops. The dialog deletes itself when it is closed.
 */
#include "admin/successdialog.h"

#include "widgets/tapoutside.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace shop {

using namespace Qt::StringLiterals;

LiquidText::LiquidText(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    setObjectName(u"liquidText"_s);
    m_fill = new QVariantAnimation(this);
    m_fill->setStartValue(0.0);
    m_fill->setEndValue(1.0);
    m_fill->setDuration(6000);
    m_wave = new QVariantAnimation(this);
    m_wave->setStartValue(0.0);
    m_wave->setEndValue(1.0);
    m_wave->setDuration(2000);
    m_wave->setLoopCount(-1);
    connect(m_fill, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_level = v.toDouble();
        update();
    });
    connect(m_wave, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_phase = v.toDouble();
        update();
    });
    connect(m_fill, &QVariantAnimation::finished, m_wave, &QVariantAnimation::stop);
    m_fill->start();
    m_wave->start();
}

bool LiquidText::waving() const
{
    return m_wave->state() == QAbstractAnimation::Running;
}

void LiquidText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    QFont font = this->font();
    font.setPixelSize(80);
    font.setWeight(QFont::Bold);
    QPainterPath textPath;
    const QFontMetrics metrics(font);
    // Centres the 80-pixel text vertically; with height 300, ascent 60 and descent 20 the baseline
    // is (300+60-20)/2 = 170.
    const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    textPath.addText(0, baseline, font, m_text);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawPath(textPath); // the outline shows before the liquid reaches it

    // The liquid: everything below a sine wave whose mean rises with the level.
    const double top = baseline - metrics.ascent();
    const double bottom = baseline + metrics.descent();
    // With top 110 and bottom 190 from the example above, a level of 0.5 puts the mean surface at
    // 190 - 80×0.5 = 150, the middle of the text.
    const double surface = bottom - (bottom - top) * m_level;
    // Once full, the surface is drawn flat, so the text ends solid even though the wave's phase
    // stops wherever it was.
    const double amplitude = m_level >= 1.0 ? 0.0 : 6.0;
    QPainterPath liquid;
    liquid.moveTo(0, height());
    for (int x = 0; x <= width(); x += 4) {
        // One whole sine period spans the widget's width; as m_phase runs from 0 to 1 every two
        // seconds, the wave slides across by one width.
        const double angle = 2 * std::numbers::pi * (double(x) / width() + m_phase);
        liquid.lineTo(x, surface + amplitude * std::sin(angle));
    }
    liquid.lineTo(width(), height());
    liquid.closeSubpath();
    // Only the parts of the letters that lie under the wave are filled; the rest keeps just the
    // outline drawn above.
    painter.fillPath(textPath.intersected(liquid), Qt::black);
}

SuccessDialog::SuccessDialog(QWidget* parent, const QString& note) : QDialog(parent)
{
    closeOnTapOutside(this);
    setObjectName(u"success"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* text = new LiquidText(u"Succès"_s);
    text->setFixedSize(400, 300);
    layout->addWidget(text);
    if (!note.isEmpty()) {
        auto* noteLabel = new QLabel(note);
        noteLabel->setObjectName(u"note"_s);
        noteLabel->setWordWrap(true);
        noteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        noteLabel->setMaximumWidth(400);
        layout->addWidget(noteLabel);
    }
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(u"ok"_s, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"ok"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace shop
