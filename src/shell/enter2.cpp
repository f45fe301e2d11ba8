/*
 * Builds the home page: a scrollable animated backdrop carrying eight tiles in two rows, each a
 * picture button above a label, sized from the screen. The shop name and the administrator flag
 * are read from the preference store once, at construction. Every tile click goes through open(),
 * which pushes a screen on the Navigator. Tiles without a screen do nothing, the counter tile
 * always opens the sales counter with the shop name, and gated tiles send anyone who is not an
 * administrator there as well.
 */
#include "enter2.h"

#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "shell/screensize.h"
#include "widgets/backdrop.h"
#include "widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {
namespace {

// One entry of the home grid; the label doubles as the button's object name, which is what tile()
// looks up.
struct Tile {
    const char* label;
    const char* picture;
    const char* screen; // empty: the tile opens nothing
    bool gated;         // administrators only; anyone else gets the sales counter
};

// Name of the sales counter screen; open() sends the shop name along only to this screen.
constexpr char kCounter[] = "enter";

// In reading order: two rows of four.
constexpr Tile kTiles[2][4] = {
    {{"historique", ":/image/history.png", "historique", true},
     {"Ajouter produit", ":/image/addpackage.png", "add", false},
     {"La caisse", ":/image/sale.png", kCounter, false},
     {"Dettes de clients", ":/image/loan.png", "cridi", false}},
    {{"List de clients", ":/image/client.png", "ckientachat", false},
     {"Statistique", ":/image/monitoring.png", "", false},
     {"Utilisateur", ":/image/programmer.png", "opp", true},
     {"Fournisseur", ":/image/truck.png", "", false}},
};

// Gaps between the tiles of each row, as fractions of the screen width.
constexpr double kGaps[2][3] = {{0.05, 0.05, 0.025}, {0.05, 0.05, 0.05}};

// Returns the container and hands the button out through `button` so the caller can connect it.
// The icon side is 9 % of the screen width, so 1920 pixels give 173.
QWidget* tileWidget(const Tile& tile, QToolButton** button)
{
    const QSize screen = screenSize();
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(tile.label));
    const int side = qRound(screen.width() * 0.09);
    b->setIcon(QIcon(QString::fromLatin1(tile.picture)));
    b->setIconSize(QSize(side, side));
    b->setStyleSheet(QStringLiteral("QToolButton { background: rgba(255,255,255,61); border: none;"
                                    " border-radius: 8px; padding: 8px; }"
                                    "QToolButton:pressed { background: rgba(255,255,255,120); }"));
    layout->addWidget(b, 0, Qt::AlignHCenter);
    auto* label = new QLabel(QString::fromLatin1(tile.label));
    QFont font = label->font();
    font.setPixelSize(30);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(label, 0, Qt::AlignHCenter);
    *button = b;
    return box;
}

} // namespace

enter2::enter2(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("enter2"));
    getboutique();
    getmotdepass();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_backdrop = new Backdrop(QStringLiteral(":/image/PALIMOR.gif"));
    m_backdrop->setAutoFillBackground(true);
    QPalette black = m_backdrop->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_backdrop->setPalette(black);
    scroll->setWidget(m_backdrop);
    layout->addWidget(scroll);

    const QSize screen = screenSize();
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    // Rows stand 7 % of the screen height apart, so a 1080-pixel screen gives 76 pixels.
    columnLayout->setSpacing(qRound(screen.height() * 0.07));
    for (int r = 0; r < 2; ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        for (int c = 0; c < 4; ++c) {
            QToolButton* button = nullptr;
            row->addWidget(tileWidget(kTiles[r][c], &button));
            // Three gaps between four tiles; the last gap of the first row is half the width of
            // the others.
            if (c < 3)
                row->addSpacing(qRound(screen.width() * kGaps[r][c]));
            const Tile& tile = kTiles[r][c];
            // The reference points into the constexpr kTiles, which lasts the whole run, so the
            // lambda reads the tile at click time.
            connect(button, &QToolButton::clicked, this,
                    [this, &tile] { open(QString::fromLatin1(tile.screen), tile.gated); });
        }
        // Stretches on both sides centre the row's tiles.
        row->insertStretch(0);
        row->addStretch();
        columnLayout->addLayout(row);
    }
    // The tiles centred across the page: their French labels at 30 pixels make the rows wider
    // than the room right of a column 22 % in, which pushed the last tiles past the edge.
    // The page fills the window and scrolls only when the window is too small for the tiles.
    m_backdrop->place(column, QRectF(0, 0.30, 1, 0));
    const QSize tiles = column->sizeHint();
    // The minimum height leaves the tiles 65 % of the page, so a 500-pixel column asks for 769
    // pixels; below the minimum size the scroll area scrolls.
    m_backdrop->setMinimumSize(tiles.width(), qRound(tiles.height() / 0.65));
}

void enter2::getboutique()
{
    m_boutique =
        PreferenceStore::instance().text(QLatin1String(keys::boutique)).value_or(QString());
}

void enter2::getmotdepass()
{
    m_motdepass =
        PreferenceStore::instance().text(QLatin1String(keys::motdepass)).value_or(QString());
}

QToolButton* enter2::tile(const QString& label) const
{
    return findChild<QToolButton*>(label);
}

void enter2::open(const QString& screen, bool gated)
{
    Navigator* nav = Navigator::instance();
    // The Statistique and Fournisseur tiles have an empty screen and end here.
    if (!nav || screen.isEmpty())
        return;
    // Any value other than "yes", an unset preference included, counts as not being an
    // administrator.
    const bool admin = m_motdepass == QLatin1String(values::yes);
    // The counter gets the shop name and the back flag; every other screen gets only the back
    // flag.
    if (screen == QLatin1String(kCounter) || (gated && !admin))
        nav->push(QLatin1String(kCounter),
                  {{QStringLiteral("nomboutique"), m_boutique}, {QStringLiteral("back"), true}});
    else
        nav->push(screen, {{QStringLiteral("back"), true}});
}

} // namespace shop
