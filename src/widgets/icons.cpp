/*
 * Maps icon names to characters of an icon font and draws those characters as icons. codepoints()
 * reads a list of names and hex code points from the resources once and builds a lookup table;
 * codepoint, glyph, font and icon all read it. icon() wraps the glyph in GlyphEngine, which draws
 * it as centred text and keeps its renders in QPixmapCache. An unknown name gives an empty glyph,
 * and icon() then warns and returns a null icon.
 */
#include "widgets/icons.h"

#include "widgets/fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>

using namespace Qt::StringLiterals;

namespace shop::icons {
namespace {

// "name hex" per line, made from the font's own stylesheet.
const QHash<QString, char32_t>& codepoints()
{
    // A function-local static, so it is built once on the first call. If the file cannot be
    // opened, the table stays empty and every lookup fails.
    static const QHash<QString, char32_t> table = [] {
        // registerFonts initialises the compiled-in assets resource before this file is opened,
        // and registers the font files.
        registerFonts();
        QHash<QString, char32_t> t;
        QFile file(u":/fonts/MaterialIcons-Regular.codepoints"_s);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("icons: the codepoint list is missing");
            return t;
        }
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            // Worked example: "x 2a" gives space 1 and code 42. A line with no space gives -1, and
            // space > 0 rejects it, as it rejects a blank line. A later duplicate name replaces
            // the earlier one.
            const qsizetype space = line.indexOf(' ');
            bool ok = false;
            const uint code = line.mid(space + 1).toUInt(&ok, 16);
            if (space > 0 && ok)
                t.insert(QString::fromLatin1(line.left(space)), char32_t(code));
        }
        return t;
    }();
    return table;
}

class GlyphEngine : public QIconEngine
{
public:
    GlyphEngine(QString text, QColor colour, QColor selected)
        : m_text(std::move(text)), m_colour(colour), m_selected(selected)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Disabled keeps the same colour at 38% opacity.
        QColor c = ink(mode);
        if (mode == QIcon::Disabled)
            c.setAlphaF(0.38f);
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setPen(c);
        // The glyph is sized to the rect's shorter side so it fits: a 24x16 rect draws it at 16
        // pixels.
        painter->setFont(font(qMin(rect.width(), rect.height())));
        painter->drawText(rect, Qt::AlignCenter, m_text);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // The key holds the resolved colour, so a change of palette or colour renders a new pixmap
        // rather than reusing a stale one. The scale keeps high-DPI renders apart.
        const QString key = u"shop-icon:%1:%2:%3:%4x%5@%6"_s.arg(m_text)
                                .arg(mode)
                                .arg(ink(mode).rgba())
                                .arg(size.width())
                                .arg(size.height())
                                .arg(scale);
        QPixmap pm;
        if (QPixmapCache::find(key, &pm))
            return pm;
        // At scale 2, a 16x16 request makes a 32x32-pixel buffer, and paint() still draws into a
        // logical 16x16 rect.
        pm = QPixmap(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        // The painter is ended before the pixmap is cached and returned.
        p.end();
        QPixmapCache::insert(key, pm);
        return pm;
    }

    QIconEngine* clone() const override { return new GlyphEngine(m_text, m_colour, m_selected); }

private:
    // The colour painted: the theme's text colour when the icon was given none.
    QColor ink(QIcon::Mode mode) const
    {
        // The selected colour is returned as given. The other modes read the application palette
        // on every call, so uncoloured icons follow theme changes.
        if (mode == QIcon::Selected)
            return m_selected;
        return m_colour.isValid() ? m_colour : QGuiApplication::palette().color(QPalette::Text);
    }

    QString m_text;
    QColor m_colour;
    QColor m_selected;
};

} // namespace

QStringList usedNames()
{
    // A fixed list of names, grouped by the screens that use them, returned as written.
    return {u"more_horiz"_s, u"calendar_today"_s, u"smartphone"_s, u"delete"_s, u"edit"_s,
            u"info"_s, u"arrow_back"_s, u"arrow_forward"_s, u"account_circle"_s, u"clear"_s,
            u"upload_file"_s, u"download"_s, u"build"_s, u"people"_s, u"person_search"_s,
            u"local_shipping"_s, u"person"_s, u"lock"_s, u"visibility"_s, u"visibility_off"_s,
            u"dangerous"_s, u"search_off"_s, u"search"_s, u"qr_code_scanner"_s, u"point_of_sale"_s,
            u"inventory"_s, u"credit_card"_s, u"hourglass_empty"_s, u"phone"_s,
            // the counter's fields and buttons
            u"restore"_s, u"date_range"_s, u"sync_problem"_s, u"handyman"_s, u"account_circle"_s,
            u"playlist_add"_s, u"shopping_basket"_s, u"print"_s,
            // the second counter's app bar
            u"logout"_s, u"notifications"_s, u"timer"_s,
            // the home screen's side menu
            u"add_shopping_cart"_s, u"account_balance_wallet"_s, u"dashboard"_s, u"people"_s,
            u"manage_accounts"_s, u"history"_s, u"person_add"_s, u"add_business"_s, u"settings"_s,
            // the purchase entry and the suppliers' products
            u"edit"_s, u"attach_money"_s, u"more_vert"_s, u"delete"_s, u"qr_code"_s,
            // the cart lines' operations
            u"file_copy"_s,
            // the dashboard's cards
            u"storage"_s, u"arrow_downward"_s, u"arrow_upward"_s, u"payments"_s,
            u"production_quantity_limits"_s,
            // the stock screen
            u"info"_s,
            // the home's today's sales
            u"signal_cellular_alt"_s, u"clear"_s,
            // the sales history
            u"event"_s,
            // the credit accounts
            u"money"_s, u"change_circle"_s,
            // the home app bar, the alert pages, the add-client dialog and the repair list
            u"logout"_s, u"notifications"_s, u"timer"_s, u"shopping_cart"_s, u"arrow_back"_s,
            u"cabin"_s, u"event_note"_s,
            // the manual label screen's fields
            u"content_paste"_s};
}

std::optional<char32_t> codepoint(const QString& name)
{
    const auto it = codepoints().constFind(name);
    if (it == codepoints().constEnd())
        return std::nullopt;
    return *it;
}

QFont font(int pixelSize)
{
    codepoints(); // registers the font on first use
    // Reads the table first, so the fonts are registered before this family is asked for.
    QFont f{QString::fromLatin1(kFamily)};
    // A size of zero or below becomes 1.
    f.setPixelSize(qMax(1, pixelSize));
    // Without font merging, a character missing from this family is not drawn from another font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QString glyph(const QString& name)
{
    const auto code = codepoint(name);
    if (!code)
        return {};
    const char32_t c = *code;
    // fromUcs4 turns a code point above U+FFFF into a surrogate pair, so the string may hold two
    // UTF-16 units.
    return QString::fromUcs4(&c, 1);
}

QIcon icon(const QString& name, const QColor& colour, const QColor& selected)
{
    const QString text = glyph(name);
    if (text.isEmpty()) {
        qWarning("icons: no icon named %s", qUtf8Printable(name));
        return {};
    }
    // The QIcon owns the engine and copies it through clone().
    return QIcon(new GlyphEngine(text, colour, selected));
}

} // namespace shop::icons
