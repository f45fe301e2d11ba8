#include "theme.h"

#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace shop {
namespace {

const QColor kDeepPurple(0x67, 0x3A, 0xB7);
const QColor kAmber(0xFF, 0xC1, 0x07);

ThemeMode modeFromNumber(int n, ThemeMode fallback)
{
    switch (n) {
    case 0:
        return ThemeMode::Light;
    case 1:
        return ThemeMode::Dark;
    case 2:
        return ThemeMode::System;
    default:
        return fallback;
    }
}

// The program's style: Fusion, with a text field's edge drawn in a grey that stands out 3 : 1
// from the page it lies on (Fusion draws it a shade of the page, lost on the night theme's
// near-black page and faint on the day's near-white one).
class FieldEdgeStyle : public QProxyStyle
{
public:
    FieldEdgeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
        setObjectName(QStringLiteral("fieldEdges"));
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // A check box's edge too: Fusion's is a shade of the page, lost at night. Its mark and
        // fill stay Fusion's; the edge is drawn over in the field's grey.
        if (element == PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(fieldEdge(option->palette.color(QPalette::Window)));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -1.5, -1.5));
            painter->restore();
            return;
        }
        // The focused field keeps Fusion's highlighted edge.
        if (element != PE_FrameLineEdit || (option->state & State_HasFocus)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(fieldEdge(option->palette.color(QPalette::Window)));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
    }
};

} // namespace

QColor fieldEdge(const QColor& page)
{
    // The grey nearest the page's own lightness that stands 3 : 1 from it (a little more, so
    // that a page a shade off the palette's keeps it).
    const bool darkPage = page.lightness() < 128;
    for (int level = page.lightness(); level >= 0 && level <= 255; level += darkPage ? 1 : -1) {
        const QColor grey(level, level, level);
        if (contrastRatio(grey, page) >= 3.3)
            return grey;
    }
    return darkPage ? QColor(Qt::white) : QColor(Qt::black);
}

QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
    p.setColor(QPalette::WindowText, QColor(0x21, 0x21, 0x21));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xED, 0xE7, 0xF6));
    p.setColor(QPalette::Text, QColor(0x21, 0x21, 0x21));
    p.setColor(QPalette::Button, QColor(0xF3, 0xF0, 0xF8));
    p.setColor(QPalette::ButtonText, QColor(0x21, 0x21, 0x21));
    p.setColor(QPalette::ToolTipBase, Qt::white);
    p.setColor(QPalette::ToolTipText, QColor(0x21, 0x21, 0x21));
    p.setColor(QPalette::PlaceholderText, QColor(0x75, 0x75, 0x75));
    p.setColor(QPalette::Highlight, kDeepPurple);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, kDeepPurple);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9E, 0x9E, 0x9E));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9E, 0x9E, 0x9E));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9E, 0x9E, 0x9E));
    return p;
}

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x1C, 0x1B, 0x1F));
    p.setColor(QPalette::WindowText, QColor(0xE6, 0xE1, 0xE5));
    p.setColor(QPalette::Base, QColor(0x12, 0x12, 0x12));
    p.setColor(QPalette::AlternateBase, QColor(0x2B, 0x29, 0x30));
    p.setColor(QPalette::Text, QColor(0xE6, 0xE1, 0xE5));
    p.setColor(QPalette::Button, QColor(0x2B, 0x29, 0x30));
    p.setColor(QPalette::ButtonText, QColor(0xE6, 0xE1, 0xE5));
    p.setColor(QPalette::ToolTipBase, QColor(0x2B, 0x29, 0x30));
    p.setColor(QPalette::ToolTipText, QColor(0xE6, 0xE1, 0xE5));
    p.setColor(QPalette::PlaceholderText, QColor(0x93, 0x8F, 0x99));
    p.setColor(QPalette::Highlight, kAmber);
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Link, kAmber);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x75, 0x75, 0x75));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x75, 0x75, 0x75));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x75, 0x75, 0x75));
    return p;
}

void applyTheme(bool dark)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (QApplication::style()->objectName() != QLatin1String("fieldEdges"))
        QApplication::setStyle(new FieldEdgeStyle);
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
    // A widget with a style sheet of its own has its palette fixed from the theme shown when
    // the sheet was applied, and passes it on to its children: fields, cards and bars would
    // keep the other theme's text or ground. Applying each sheet again reads the new theme.
    const QList<QWidget*> widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        if (!widget->styleSheet().isEmpty()) {
            widget->setPalette(QPalette());
            widget->setStyleSheet(widget->styleSheet());
        }
    }
}

namespace {

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor shownOver(const QColor& fill, const QColor& under)
{
    const double a = fill.alphaF();
    const auto mix = [a](int top, int bottom) { return qRound(top * a + bottom * (1 - a)); };
    return QColor(mix(fill.red(), under.red()), mix(fill.green(), under.green()),
                  mix(fill.blue(), under.blue()));
}

QColor inkOn(const QColor& fill)
{
    const QColor ground = shownOver(fill, QGuiApplication::palette().color(QPalette::Window));
    return contrastRatio(Qt::white, ground) >= contrastRatio(Qt::black, ground) ? QColor(Qt::white)
                                                                                : QColor(Qt::black);
}

QColor readableOn(const QColor& wanted, const QColor& fill, double ratio)
{
    const QColor ground = shownOver(fill, QGuiApplication::palette().color(QPalette::Window));
    const QColor opaque(wanted.red(), wanted.green(), wanted.blue());
    const int target = inkOn(fill) == QColor(Qt::black) ? 0 : 255;
    QColor c = opaque;
    for (int step = 1; step <= 20 && contrastRatio(c, ground) < ratio; ++step) {
        const double t = step / 20.0;
        const auto towards = [&](int from) { return qRound(from + (target - from) * t); };
        c = QColor(towards(opaque.red()), towards(opaque.green()), towards(opaque.blue()));
    }
    return c;
}

namespace {

// Runs its task again, with the colour `key` gives, when a palette change (the theme) makes
// that colour another than at the last run; a task that restyles its host causes no second run.
class PaletteFollower : public QObject
{
public:
    PaletteFollower(QWidget* host, std::function<QColor()> key,
                    std::function<void(const QColor&)> apply)
        : QObject(host), m_key(std::move(key)), m_apply(std::move(apply))
    {
        host->installEventFilter(this);
        refresh();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange ||
            event->type() == QEvent::PaletteChange)
            refresh();
        return QObject::eventFilter(watched, event);
    }

private:
    void refresh()
    {
        const QColor now = m_key();
        if (now == m_last)
            return;
        m_last = now;
        m_apply(now);
    }

    std::function<QColor()> m_key;
    std::function<void(const QColor&)> m_apply;
    QColor m_last;
};

} // namespace

void followInk(QWidget* host, const QColor& fill, std::function<void(const QColor& ink)> apply)
{
    new PaletteFollower(
        host, [fill] { return inkOn(fill); }, std::move(apply));
}

void followTheme(QWidget* host, std::function<void()> apply)
{
    new PaletteFollower(
        host, [] { return QGuiApplication::palette().color(QPalette::Window); },
        [apply = std::move(apply)](const QColor&) { apply(); });
}

QColor keptOrInk(const QColor& wanted, const QColor& fill, double ratio)
{
    const QColor ground = shownOver(fill, QGuiApplication::palette().color(QPalette::Window));
    if (wanted.isValid() && contrastRatio(shownOver(wanted, ground), ground) + 1e-9 >= ratio)
        return wanted;
    return inkOn(fill);
}

QString filledButtonSheet(const QColor& fill, const QColor& wanted, const QString& more)
{
    // Without a border of its own the style draws its raised button, lightened from the fill,
    // and the ink would be worked out for a colour that is not shown.
    // The keyboard's focus shows as a ring in the ink, drawn where the fill's own border
    // was: a filled button otherwise looks the same focused or not.
    const QString ink = keptOrInk(wanted, fill).name();
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid %1; %3 }"
                          " QPushButton:focus { border-color: %2; }")
        .arg(fill.name(), ink, more);
}

void fillLineEdit(QLineEdit* field, const QColor& fill, const QString& more)
{
    // The ink goes in the palette: a style sheet's colour would also draw the hint, at half
    // strength, too faint on a light fill.
    const QColor ink = inkOn(fill);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; %2 }").arg(fill.name(), more));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, ink);
    QColor hint = ink;
    hint.setAlphaF(0.7);
    palette.setColor(QPalette::PlaceholderText, hint);
    field->setPalette(palette);
}

QString readableTextSheet(const QColor& wanted)
{
    return QStringLiteral("color: %1;").arg(readableOn(wanted, Qt::transparent).name());
}

void followReadableText(QWidget* widget, const QColor& wanted)
{
    followTheme(widget, [widget, wanted] { widget->setStyleSheet(readableTextSheet(wanted)); });
}

void followReadableButtonText(QAbstractButton* button, const QColor& wanted)
{
    followTheme(button, [button, wanted] {
        const QColor ground = QGuiApplication::palette().color(QPalette::Button);
        // The style's shades of the button, from the darkest to the lightest it paints.
        QColor shown = wanted;
        for (int pass = 0; pass < 2; ++pass)
            for (const QColor& shade : {ground.darker(110), ground, ground.lighter(200)})
                shown = readableOn(shown, shade);
        button->setStyleSheet(QStringLiteral("color: %1;").arg(shown.name()));
    });
}

bool paletteIsDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QPalette platformPalette()
{
    // Qt 6.4 offers no public query of the desktop's colour scheme (QStyleHints has none before
    // 6.5, and the platform theme is private). An application palette without any role of its
    // own resolves entirely to the platform's, so that palette is read with ours set aside.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    if (!QCoreApplication::testAttribute(Qt::AA_SetPalette))
        return QGuiApplication::palette();
    const QPalette ours = QGuiApplication::palette();
    QGuiApplication::setPalette(QPalette());
    const QPalette platform = QGuiApplication::palette();
    QGuiApplication::setPalette(ours);
    return platform;
}

namespace {
QPointer<ThemeSwitcher>& running_switcher()
{
    static QPointer<ThemeSwitcher> switcher;
    return switcher;
}
} // namespace

ThemeSwitcher* ThemeSwitcher::instance()
{
    return running_switcher();
}

void ThemeSwitcher::setInstance(ThemeSwitcher* switcher)
{
    running_switcher() = switcher;
}

ThemeSwitcher::ThemeSwitcher(PreferenceStore& store, ThemeMode initial, SystemIsDark systemIsDark,
                             QObject* parent)
    : QObject(parent), m_store(store), m_mode(initial), m_default(initial),
      m_systemIsDark(std::move(systemIsDark))
{
    const QString stored = m_store.text(QLatin1String(keys::themeMode)).value_or(QString());
    if (stored.isEmpty()) {
        save();
        return;
    }
    const QJsonObject state = QJsonDocument::fromJson(stored.toUtf8()).object();
    if (state.isEmpty())
        return; // unreadable state: keep the initial mode and leave the text as found
    m_mode = modeFromNumber(state.value(QLatin1String("theme_mode")).toInt(-1), m_mode);
    m_default = modeFromNumber(state.value(QLatin1String("default_theme_mode")).toInt(-1), m_mode);
}

bool ThemeSwitcher::isDark() const
{
    switch (m_mode) {
    case ThemeMode::Light:
        return false;
    case ThemeMode::Dark:
        return true;
    case ThemeMode::System:
        return m_systemIsDark && m_systemIsDark();
    }
    return false;
}

void ThemeSwitcher::toggle()
{
    switch (m_mode) {
    case ThemeMode::Light:
        m_mode = ThemeMode::Dark;
        break;
    case ThemeMode::Dark:
        m_mode = ThemeMode::System;
        break;
    case ThemeMode::System:
        m_mode = ThemeMode::Light;
        break;
    }
    save();
    emit themeChanged(isDark());
}

void ThemeSwitcher::systemAppearanceChanged()
{
    if (m_mode == ThemeMode::System)
        emit themeChanged(isDark());
}

void ThemeSwitcher::save()
{
    QJsonObject state;
    state.insert(QLatin1String("theme_mode"), static_cast<int>(m_mode));
    state.insert(QLatin1String("default_theme_mode"), static_cast<int>(m_default));
    m_store.setText(QLatin1String(keys::themeMode),
                    QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)));
}

} // namespace shop
