#include "widgets/figurecard.h"

#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace shop {

FigureCard::FigureCard(const QString& caption, const QString& icon, const QColor& iconColour,
                       const QColor& fill, QWidget* parent)
    : QFrame(parent), m_caption(new QLabel), m_figure(new QLabel)
{
    setObjectName(QStringLiteral("figureCard"));
    setStyleSheet(QStringLiteral("#figureCard { background: rgba(%1, %2, %3, %4);"
                                 " border-radius: 10px; }")
                      .arg(fill.red())
                      .arg(fill.green())
                      .arg(fill.blue())
                      .arg(fill.alpha()));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_caption->setText(caption);
    m_caption->setObjectName(QStringLiteral("caption"));
    top->addWidget(m_caption, 1);
    // A card made without caption and icon is its figure alone.
    if (caption.isEmpty() && icon.isEmpty())
        m_caption->hide();
    if (!icon.isEmpty()) {
        auto* glyph = new QLabel(icons::glyph(icon));
        glyph->setFont(icons::font(22));
        followInk(this, fill, [glyph, iconColour, fill](const QColor&) {
            glyph->setStyleSheet(
                QStringLiteral("color: %1;").arg(readableOn(iconColour, fill, 3.0).name()));
        });
        top->addWidget(glyph);
    }
    layout->addLayout(top);
    m_figure->setObjectName(QStringLiteral("figure"));
    QFont big = m_figure->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    m_figure->setFont(big);
    layout->addWidget(m_figure);
}

void FigureCard::setFigure(const QString& figure)
{
    m_text = figure;
    // Blanks that end an inner line are laid out past the start of the next one, which in a
    // right-to-left card pushes that line's first letter out of the card: they are not shown.
    static const QRegularExpression blanksBeforeBreak(QStringLiteral("[ \\t]+\\n"));
    m_figure->setText(QString(figure).replace(blanksBeforeBreak, QStringLiteral("\n")));
}

void FigureCard::setWordWrap(bool wrap)
{
    m_figure->setWordWrap(wrap);
}

void FigureCard::setCaption(const QString& caption)
{
    m_caption->setText(caption);
    if (!caption.isEmpty())
        m_caption->setVisible(true);
}

QString FigureCard::caption() const
{
    return m_caption->text();
}

QString FigureCard::figure() const
{
    return m_text;
}

} // namespace shop
