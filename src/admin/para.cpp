/*
 * Builds the administrator's settings page from the kTiles table, in rows sized by kRowSizes, and
 * connects each of the ten tiles to a dialog, a screen push, an upload or the update check. On
 * construction it reads the shop name and phone from the preferences and starts two local server
 * reads; their rows are kept and later handed to UploadRun by the upload tiles. Dialogs come from
 * newDialog, which records the latest in m_dialog. The two shared line edits are lent to a dialog
 * and returned to the page when it finishes. resizeTiles derives every size from the window and
 * shrinks them until the tiles fit the scroll area's viewport.
 */
#include "admin/para.h"

#include "admin/updatecheck.h"
#include "admin/uploadrun.h"
#include "documents/myqr.h"
#include "records/localserver.h"
#include "records/numbers.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/dialogplacement.h"
#include "widgets/fonts.h"
#include "widgets/navigator.h"

#include <QDebug>
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {
namespace {

// picture is a resource path read as Latin-1; french and arabic are handed to Language::pick for
// the tile's label.
struct Tile {
    const char* picture;
    const char16_t* french;
    const char16_t* arabic;
};

// In reading order; the rows hold 4, 4 and 2 tiles.
constexpr Tile kTiles[] = {
    {":/image/clock.png", u"date de exp produit", u"تاريج إنتهاء الصلحية"},
    {":/image/stockage.png", u"Stock", u"تحديد كمية المنتوج"},
    {":/image/text.png", u"QR Code", u"QR Code"},
    {":/image/ventem.png", u"Ajouter produit", u"إضافة منتوج"},
    {":/image/appv.png", u"telecharger vente", u"إرسال المبيعات"},
    {":/image/appd.png", u"telecharger Stock", u"إرسال المخزون"},
    {":/image/themes.png", u"Theme", u"الألوان"},
    {":/image/langage.png", u"langage", u"الغة"},
    {":/image/barcode2.png", u"Code bar existe", u"باركود متواجد"},
    {":/image/update.png", u"Misa a jour", u"تحديث البرنامج"},
};
// The row sizes must add up to the number of kTiles entries (4 + 4 + 2 = 10), since the layout
// loop indexes kTiles by a running count across rows.
constexpr int kRowSizes[] = {4, 4, 2};

// Follows kTiles order, so each value indexes m_tiles directly; for example Labels is 8, the ninth
// tile, "Code bar existe".
enum TileIndex {
    Expiry,
    LowStock,
    QrCard,
    Kinds,
    SalesUpload,
    StockUpload,
    Theme,
    Langage,
    Labels,
    Update
};

// Does nothing when there is no navigator instance.
void pushScreen(const char* name)
{
    if (Navigator* nav = Navigator::instance())
        nav->push(QString::fromLatin1(name));
}

} // namespace

// The language is read once here; labels and dialog texts do not follow a later change while the
// page lives.
para::para(QWidget* parent)
    : QWidget(parent), m_language(Language::read(PreferenceStore::instance()))
{
    setObjectName(QStringLiteral("para"));
    setLayoutDirection(m_language.direction());
    registerFonts(); // the tile pictures are compiled in with the fonts

    // Both inputs belong to the page and stay hidden until a dialog borrows them.
    m_threshold = new QLineEdit(this);
    m_threshold->setObjectName(QStringLiteral("thresholdInput"));
    m_threshold->hide();
    m_kind = new QLineEdit(this);
    m_kind->setObjectName(QStringLiteral("kindInput"));
    m_kind->hide();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    m_top = new QWidget;
    column->addWidget(m_top);
    column->setSpacing(0);
    // next walks kTiles across all rows; a gap widget goes before every row but the first, so
    // three rows give two gaps.
    int next = 0;
    for (int count : kRowSizes) {
        if (next > 0) {
            m_gaps.append(new QWidget);
            column->addWidget(m_gaps.last());
        }
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        // A stretch on each side keeps the row's tiles centred, including the shorter last row.
        rowLayout->addStretch();
        for (int i = 0; i < count; ++i, ++next) {
            const Tile& tile = kTiles[next];
            auto* button = new QToolButton;
            // Names run tile0 to tile9 in reading order.
            button->setObjectName(QStringLiteral("tile%1").arg(next));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIcon(QIcon(QString::fromLatin1(tile.picture)));
            button->setText(m_language.pick(tile.french, tile.arabic));
            button->setAutoRaise(false);
            button->setStyleSheet(
                QStringLiteral("QToolButton { background: white; color: black; border: none; "
                               "border-radius: 12px; padding: 8px; }"
                               "QToolButton:pressed { background: #e0e0e0; }"));
            // The shadow is parented to its button, so it goes with it.
            auto* shadow = new QGraphicsDropShadowEffect(button);
            shadow->setBlurRadius(12);
            shadow->setOffset(0, 3);
            button->setGraphicsEffect(shadow);
            rowLayout->addWidget(button);
            m_tiles.append(button);
        }
        rowLayout->addStretch();
        column->addWidget(row);
        m_rows.append(row);
    }
    column->addStretch();

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    connect(m_tiles[Expiry], &QToolButton::clicked, this, [this] {
        thresholdDialog(
            m_language.pick(u"la date de exprimer", u"تاريج صلاحية المنتوج"),
            m_language.pick(u"enter le nombre de mois entre deux dates", u"عدد الأشهر بين تاريخين"),
            &para::adddate);
    });
    connect(m_tiles[LowStock], &QToolButton::clicked, this, [this] {
        const QString text =
            m_language.pick(u"le nembre de quantite qui rest ", u" تحديد كمية المنتوج المنبقية");
        thresholdDialog(text, text, &para::adddstock);
    });
    connect(m_tiles[QrCard], &QToolButton::clicked, this, &para::showQrCard);
    connect(m_tiles[Kinds], &QToolButton::clicked, this, &para::kindsDialog);
    connect(m_tiles[SalesUpload], &QToolButton::clicked, this, &para::uploadSales);
    connect(m_tiles[StockUpload], &QToolButton::clicked, this, &para::uploadStock);
    // The settings page's check also says when the program is up to date.
    connect(m_tiles[Update], &QToolButton::clicked, this,
            [this] { checkForUpdates(this, m_language, true); });
    connect(m_tiles[Theme], &QToolButton::clicked, this, [] { pushScreen("themee"); });
    connect(m_tiles[Langage], &QToolButton::clicked, this, &para::languageDialog);
    connect(m_tiles[Labels], &QToolButton::clicked, this, [] { pushScreen("barr"); });
    // Sized once now from the window's current size; resizeEvent repeats this on each resize.
    resizeTiles();

    const PreferenceStore& store = PreferenceStore::instance();
    m_shop = store.text(QLatin1String(keys::boutique)).value_or(QString());
    m_phone = store.text(QLatin1String(keys::telephone)).value_or(QString());
    // Both reads answer asynchronously; until each arrives, its upload tile does nothing.
    getvente();
    getstock();
    // An upload that ended while the seller was on another screen tells its counts here.
    QMetaObject::invokeMethod(
        this, [this] { uploads::UploadRun::showKeptEnds(this); }, Qt::QueuedConnection);
}

void para::getvente()
{
    // On failure only a warning is logged and m_salesIn stays false, so the sales upload stays
    // disabled; there is no retry.
    LocalServer::read(QStringLiteral("venteh.php"), this, [this](const ReadResult& answer) {
        if (!answer.ok()) {
            qWarning().noquote() << "venteh.php not loaded:" << answer.error;
            return;
        }
        // The rows are kept as read; uploads use this copy, not a fresh read.
        test = answer.rows;
        m_salesIn = true;
    });
}

void para::getstock()
{
    LocalServer::read(QStringLiteral("vented.php"), this, [this](const ReadResult& answer) {
        if (!answer.ok()) {
            qWarning().noquote() << "vented.php not loaded:" << answer.error;
            return;
        }
        test1 = answer.rows;
        m_stockIn = true;
    });
}

void para::uploadSales()
{
    // A press before the sales rows arrived is ignored without a message.
    if (!m_salesIn)
        return;
    // The phone is captured by value, so the mapping does not read the page after it is built.
    const QString phone = m_phone;
    upload(QStringLiteral("vente"), test,
           [phone](const ServerRow& line) { return uploads::saleDocument(line, phone); });
}

void para::uploadStock()
{
    if (!m_stockIn)
        return;
    const QString phone = m_phone, shop = m_shop;
    upload(QStringLiteral("stock"), test1, [phone, shop](const ServerRow& lot) {
        // The stock document is wrapped so this lambda returns std::optional<CloudDocument>.
        return std::optional<CloudDocument>(uploads::stockDocument(lot, phone, shop));
    });
}

void para::upload(const QString& collection, const QList<ServerRow>& rows,
                  uploads::Uploader::Mapping mapping)
{
    uploads::UploadRun* run =
        uploads::UploadRun::start(this, collection, rows, std::move(mapping), m_language);
    // When start gives back null, nothing is connected and uploadEnded is not emitted for this
    // press.
    if (run)
        connect(run, &uploads::UploadRun::finished, this, &para::uploadEnded);
}

void para::adddate(qint64 months)
{
    // Stored as a whole number under the date key; no range check is made here.
    PreferenceStore::instance().setWhole(QLatin1String(keys::date), months);
}

void para::adddstock(qint64 quantity)
{
    PreferenceStore::instance().setWhole(QLatin1String(keys::stock), quantity);
}

void para::addListt()
{
    // The stored list, read now: a press before any copy of it was read cannot drop kinds.
    PreferenceStore& store = PreferenceStore::instance();
    // A missing list reads as empty; the new kind is appended even if already present.
    QStringList choix = store.list(QLatin1String(keys::choix)).value_or(QStringList());
    choix.append(m_kind->text());
    store.setList(QLatin1String(keys::choix), choix);
}

QDialog* para::newDialog(const QString& title)
{
    auto* dialog = new QDialog(this);
    // The dialog deletes itself when closed, and the QPointer m_dialog then reads null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    dialog->setLayoutDirection(m_language.direction());
    auto* layout = new QVBoxLayout(dialog);
    // An empty title gives no heading, so the input is the dialog's first widget.
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title);
        heading->setWordWrap(true);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
    }
    m_dialog = dialog;
    return dialog;
}

QPushButton* para::addButton(QDialog* dialog, const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    // Appended below whatever the dialog's layout already holds.
    dialog->layout()->addWidget(button);
    return button;
}

// The page's inputs outlive the dialogs that show them: their text stays for the next one.
QPushButton* para::addInputAndButton(QDialog* dialog, QLineEdit* input, const QString& text,
                                     const QString& name)
{
    // Adding the input to the dialog's layout reparents it into the dialog; the finished handler
    // moves it back to the page before the dialog is deleted, so the input and its text survive.
    dialog->layout()->addWidget(input);
    input->show();
    connect(dialog, &QDialog::finished, this, [this, input] {
        input->hide();
        input->setParent(this);
    });
    return addButton(dialog, text, name);
}

void para::thresholdDialog(const QString& title, const QString& label,
                           const std::function<void(qint64)>& store)
{
    QDialog* dialog = newDialog(title);
    dialog->layout()->addWidget(new QLabel(label));
    m_threshold->setPlaceholderText(label);
    QPushButton* ok = addInputAndButton(dialog, m_threshold, m_language.pick(u"ok", u"نعم"),
                                        QStringLiteral("ok"));
    // The dialog is the context, so this connection ends with the dialog.
    connect(ok, &QPushButton::clicked, dialog, [this, dialog, store] {
        // Surrounding blanks are forgiven; anything else that is not a whole number keeps
        // the dialog open with its text.
        const Result<qint64> value = parseWhole(m_threshold->text().trimmed());
        if (!value) {
            qDebug().noquote() << "threshold not stored:" << value.error();
            return;
        }
        store(*value);
        // Cleared only after a successful store, so the next threshold dialog starts empty.
        m_threshold->clear();
        dialog->accept();
    });
    openDialog(dialog);
}

void para::kindsDialog()
{
    // No title, so no heading: the kinds input comes first.
    QDialog* dialog = newDialog(QString());
    QPushButton* add = addInputAndButton(
        dialog, m_kind, m_language.pick(u"Ajouter produit", u"إضافة منتوج"), QStringLiteral("add"));
    connect(add, &QPushButton::clicked, dialog, [this, dialog] {
        addListt();
        dialog->accept();
    });
    openDialog(dialog);
}

void para::languageDialog()
{
    Navigator* nav = Navigator::instance();
    // Without a navigator, or when it cannot create the "rd" screen, no dialog opens.
    QWidget* choice = nav ? nav->create(QStringLiteral("rd")) : nullptr;
    if (!choice)
        return;
    QDialog* dialog = newDialog(m_language.pick(u"CHANGER LA LANGE", u"تغير اللغة"));
    const QSize window = this->window()->size();
    // For example, a 1366 x 768 window gives 136 x 115, grown to the widget's size hint wherever
    // that is larger.
    choice->setFixedSize(QSize(int(window.width() * 0.10), int(window.height() * 0.15))
                             .expandedTo(choice->sizeHint()));
    dialog->layout()->addWidget(choice);
    QPushButton* ok = addButton(dialog, m_language.pick(u"ok", u"نعم"), QStringLiteral("ok"));
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    openDialog(dialog);
}

void para::showQrCard()
{
    // m_dialog takes whatever showAsDialog returns for the QR card.
    if (Navigator* nav = Navigator::instance())
        m_dialog = nav->showAsDialog(new My_qr);
}

void para::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The base handler runs first, then the tiles are sized against the window's current size.
    resizeTiles();
}

// Sizes follow the window: pictures 12 % of its width, labels 2 %, tiles 3 % apart, the
// first row 5 % of its height down and the rows 10 % apart; all of it smaller, as much as it
// takes, where the page beside the menu cannot hold them (at 1366 x 768 it cannot), so that
// every tile shows whole without scrolling.
void para::resizeTiles()
{
    const QSize window = this->window()->size();
    // The room the scroll area could give its content without scroll bars.
    const QSize room = m_scroll->maximumViewportSize();
    double scale = 1.0;
    // At most eight rounds; if the last round still does not fit, its sizes stay and the page
    // scrolls.
    for (int round = 0; round < 8; ++round) {
        // Floors of 16 px for pictures and 8 px for labels, which can keep sizes from shrinking
        // further.
        const int picture = std::max(16, int(window.width() * 0.12 * scale));
        const int label = std::max(8, int(window.width() * 0.02 * scale));
        m_top->setFixedHeight(int(window.height() * 0.05 * scale));
        for (QWidget* row : m_rows)
            static_cast<QHBoxLayout*>(row->layout())
                ->setSpacing(int(window.width() * 0.03 * scale));
        for (QWidget* gap : m_gaps)
            gap->setFixedHeight(int(window.height() * 0.10 * scale));
        for (QToolButton* tile : m_tiles) {
            tile->setIconSize(QSize(picture, picture));
            QFont font = tile->font();
            font.setPixelSize(label);
            tile->setFont(font);
        }
        // Measured from the tiles themselves: the layouts learn their new sizes only later.
        const QMargins column = m_scroll->widget()->layout()->contentsMargins();
        // Starts from the column's margins plus the top spacer's height.
        QSize needed(0, column.top() + column.bottom() + m_top->maximumHeight());
        for (QWidget* row : m_rows) {
            auto* line = static_cast<QHBoxLayout*>(row->layout());
            const QMargins margins = line->contentsMargins();
            int width = margins.left() + margins.right();
            int height = 0;
            int count = 0;
            // Only the row's own tiles; the stretches are layout items, not widgets.
            for (QToolButton* tile : row->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
                // Spacing is added between tiles, not before the first.
                width += tile->sizeHint().width() + (count++ > 0 ? line->spacing() : 0);
                height = std::max(height, tile->sizeHint().height());
            }
            needed.setWidth(std::max(needed.width(), width + column.left() + column.right()));
            needed.rheight() += height + margins.top() + margins.bottom();
        }
        for (QWidget* gap : m_gaps)
            needed.rheight() += gap->maximumHeight();
        // An empty room, as before the page is shown, leaves the scale at 1.
        if (room.isEmpty() || (needed.width() <= room.width() && needed.height() <= room.height()))
            break;
        // For example, room 1000 x 600 and need 1250 x 500 give min(0.8, 1.2) = 0.8, so the scale
        // is multiplied by 0.76; the extra 0.95 leaves slack for rounding and the pixel floors.
        scale *= 0.95 * std::min(double(room.width()) / needed.width(),
                                 double(room.height()) / needed.height());
    }
}

} // namespace shop
