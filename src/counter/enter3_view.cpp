// The second counter's composition and its app bar. W and H below are the window's width and
// height; the counter's dialog is 80 % of W wide and 90 % of H high, so a share of W or H is
// laid as that share of the counter's own size divided by 0.8 or 0.9.
#include "counter/enter3.h"

#include "counter/cartmodel.h"
#include "counter/carttable.h"
#include "counter/counterview.h"
#include "counter/salebanner.h"
#include "counter/screenshares.h"
#include "platform/questionseam.h"
#include "records/alertrules.h"
#include "records/clientrow.h"
#include "records/clock.h"
#include "records/salerecord.h"
#include "settings/preferencekeys.h"
#include "widgets/addclientdialog.h"
#include "widgets/appbar.h"
#include "widgets/countbadge.h"
#include "widgets/counterprompt.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/keyboardhome.h"
#include "widgets/navigator.h"
#include "widgets/scrollcolumn.h"
#include "widgets/suggestionfield.h"
#include "widgets/theme.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace shop {
namespace {

constexpr double kW = 1 / 0.8; // a share of W, as a share of the counter's width
constexpr double kH = 1 / 0.9; // a share of H, as a share of the counter's height

QLabel* sizedLabel(const QString& text, int pixels)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

} // namespace

void enter3::build()
{
    auto* shares = new ScreenShares(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());
    QVBoxLayout* column = scrollingColumn(outer, new QWidget);
    column->setSpacing(0);

    // Each label after its gap: the second one 24 % of W after the end of the first.
    auto* labels = new QHBoxLayout;
    labels->setSpacing(0);
    labels->addWidget(shares->gap(0.02 * kW, 0));
    labels->addWidget(
        sizedLabel(m_language.pick(u"Scanner Code Bar :", u"امسح الباركود ضوئيًا"), 22));
    labels->addWidget(shares->gap(0.24 * kW, 0));
    QLabel* manual = sizedLabel(m_language.pick(u"La Recherche Manuel :", u"بحث يدوي"), 22);
    manual->setObjectName(QStringLiteral("manualLabel"));
    labels->addWidget(manual);
    labels->addStretch();
    column->addLayout(labels);
    column->addWidget(shares->gap(0, 0.005 * kH));

    auto* entry = new QHBoxLayout;
    entry->setSpacing(0);
    entry->addWidget(shares->gap(0.02 * kW, 0));
    auto* scanBox = shares->sized(new QWidget, 0.3 * kW, 0);
    auto* scanColumn = new QVBoxLayout(scanBox);
    scanColumn->setContentsMargins(0, 0, 0, 0);
    m_scan = outlinedField(new QLineEdit, 7);
    // Every way back to the counter gives the keys to the scan field.
    setKeyboardHome(m_scan);
    m_scan->setObjectName(QStringLiteral("scan"));
    m_scan->setMaxLength(250);
    m_scan->setPlaceholderText(
        m_language.pick(u"Entez Code Bar Du Produit", u"أدخل الرمز الشريطي للمنتج"));
    m_scan->addAction(icons::icon(QStringLiteral("qr_code_scanner")), QLineEdit::LeadingPosition);
    connect(m_scan, &QLineEdit::textChanged, this, &enter3::scanChanged);
    connect(m_scan, &QLineEdit::returnPressed, this, &enter3::scanEntered);
    scanColumn->addWidget(m_scan);
    m_scanLine = new QLabel;
    m_scanLine->setObjectName(QStringLiteral("scanLine"));
    showScanLine(m_scanLine, m_language, false);
    scanColumn->addWidget(m_scanLine);
    entry->addWidget(scanBox, 0, Qt::AlignTop);
    entry->addWidget(shares->gap(0.07 * kW, 0));

    m_search =
        productSearch(m_language, 7, this, [this](const QString& codebar) { pick(codebar); });
    entry->addWidget(shares->sized(m_search, 0.31 * kW, 0), 0, Qt::AlignTop);
    entry->addStretch();
    column->addLayout(entry);
    column->addWidget(shares->gap(0, 0.005 * kH));

    m_model = new CartModel(m_language, this);
    m_model->setSecondCounter();
    m_model->setHeaderColour(m_colour.colour());
    m_table = new CartTable(m_model, m_language, clothing(), nullptr, false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setRowDividers(5, QColor(0, 0, 0, 138)); // black at 54 %
    m_table->setEmptyPicture(QPixmap(QStringLiteral(":/image/sale.png")));
    shares->add([this](int w, int) {
        // The picture 8 % of W wide, at its own proportions.
        QLabel* picture = m_table->emptyPicture();
        const QSize size = picture->pixmap().size();
        const int width = qRound(w * 0.08 * kW);
        if (!size.isEmpty())
            picture->setFixedSize(width, width * size.height() / size.width());
    });
    // The second counter's lines show no payment.
    m_table->setColumnHidden(CartModel::Paid, true);
    shares->add([this](int w, int) {
        const auto cell = [&](int index, double share) {
            m_table->setColumnWidth(index, qRound(w * share * kW));
        };
        cell(CartModel::Product, 0.17);
        cell(CartModel::Price, 0.15);
        cell(CartModel::Amount, 0.18);
        cell(CartModel::Quantity, 0.15); // its 10 %, and the gap of 5 % after it
    });
    m_table->horizontalHeader()->setStretchLastSection(true);
    connect(m_table, &CartTable::plus, this, &enter3::ajouterqt);
    connect(m_table, &CartTable::minus, this, &enter3::retirerqt);
    connect(m_table, &CartTable::remove, this, &enter3::supprimerligne);
    connect(m_table, &CartTable::price, this, &enter3::modifierprix);
    connect(m_table, &CartTable::size, this, &enter3::modifiertaille);
    connect(m_table, &CartTable::credit, this, &enter3::creditLine);
    // A tap on the line outside its buttons opens the quantity dialog.
    connect(m_table, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { modifierqt(index.row()); });
    column->addWidget(shares->sized(m_table, 0, 0.41 * kH));
    column->addWidget(shares->gap(0, 0.008 * kH));
    column->addWidget(buildButtonRow());
    column->addWidget(shares->gap(0, 0.02 * kH));

    m_banner = sale::totalsBanner(m_colour.colour(), 35);
    elevate(m_banner, 10);
    column->addWidget(shares->sized(m_banner, 0.77 * kW, 0.09 * kH), 0, Qt::AlignHCenter);
    column->addStretch();
}

QWidget* enter3::buildButtonRow()
{
    const CounterAction actions[] = {
        {"vente", u"Vente", u"بيع", "point_of_sale", QColor(0xffb300),
         [this] { command(CounterCommand::RecordPrint); }},
        {"venteA4", u"Vente A4", u"بيعA4", "print", QColor(0xf4511e),
         [this] { command(CounterCommand::RecordPrint); }},
        {"retour", u"Retour un  produit", u"إعادة منتوج", "restore", QColor(0x43a047),
         [this] { returnDialog(returns::Quantity::One); }},
        {"retourDate", u"retour un produit  avec date", u"إرجاع المنتج مع التاريخ", "date_range",
         QColor(0x6d4c41), [this] { bonReturn(); }},
        {"probleme", u"Problème", u"عيب في المنتوج", "sync_problem", QColor(0x00897b),
         [this] { defectDialog(); }},
        {"venteClient", u"Vente Cleint", u"الزباء", "account_circle", QColor(0x1e88e5),
         [this] { venteClient(); }},
        {"manuel", u"Manuellemrnt", u"إضافة يدوية", "playlist_add", QColor(0x5e35b1),
         [this] { manualEntry(); }},
    };
    ScreenShares* shares = ScreenShares::of(this);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    for (const CounterAction& action : actions) {
        // The first counter's buttons: a white icon of 3 % of W on its coloured box.
        layout->addWidget(
            counterButton(shares, m_language, action, 0.03 * kW, [this] { focusScan(); }));
    }
    layout->addStretch();
    return row;
}

// --- the app bar ---------------------------------------------------------------------------

QWidget* enter3::buildAppBar()
{
    auto* appBar = new QWidget;
    appBar->setObjectName(QStringLiteral("appBar"));
    appBar->setAttribute(Qt::WA_StyledBackground);
    appBar->setStyleSheet(QStringLiteral("#appBar { background: rgba(%1, %2, %3, %4); }")
                              .arg(m_colour.colour().red())
                              .arg(m_colour.colour().green())
                              .arg(m_colour.colour().blue())
                              .arg(m_colour.colour().alpha()));
    auto* places = new QHBoxLayout(appBar);
    // The back arrow closes the counter's dialog; the first counter is there again.
    places->addWidget(makeBackButton([this] {
        if (window() != this)
            window()->close();
    }));
    places->addStretch();
    const auto place = [&](const char* name, const char* icon, const QString& tip,
                           std::function<void()> run) {
        auto* button = new QToolButton;
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("glyph", QString::fromLatin1(icon));
        button->setIconSize(QSize(28, 28));
        button->setFixedSize(40, 40);
        button->setAutoRaise(true);
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, run = std::move(run)] {
            focusScan();
            run();
        });
        places->addWidget(button);
        m_places.insert(button->objectName(), button);
        return button;
    };
    const QString remark = m_language.pick(u"Remarque", u"تعليق");
    place("logout", "logout", {}, [this] { pushOver(QStringLiteral("enter2")); });
    place("recall", "qr_code_scanner",
          m_language.pick(u"Recupiration des bons", u"تحصيل القسائم الشراء"), [this] { recall(); });
    // A badge at the top-start corner of its place: the top right on a right-to-left screen.
    const auto badge = [this](QToolButton* button) {
        auto* count = new CountBadge(button);
        if (layoutDirection() == Qt::RightToLeft)
            count->move(button->width() - CountBadge::kSize, 0);
        return count;
    };
    m_stockBadge = badge(place("stockAlerts", "notifications", remark,
                               [this] { pushOver(QStringLiteral("notifc")); }));
    place("addClient", "person_add", m_language.pick(u"Ajouter Cleint", u"أضف الزبون"),
          [this] { addClient(); });
    if (m_typedeboutique == QLatin1String(values::shopPhone)) {
        place("repairs", "handyman", m_language.pick(u"Rèparation", u"تصليح"),
              [this] { pushOver(QStringLiteral("riparatione")); });
    }
    if (m_typedeboutique == QLatin1String(values::shopCosmetics)) {
        m_expiryBadge = badge(place("expiryAlerts", "timer", remark,
                                    [this] { pushOver(QStringLiteral("notifc1")); }));
    }
    // White icons on the theme colour, black ones where white would not show on it (a light
    // pick, or the see-through bar over the light window); again when the theme changes.
    followInk(appBar, m_colour.colour(), [appBar, fill = m_colour.colour()](const QColor&) {
        const QColor ink = keptOrInk(Qt::white, fill, 3.0);
        for (QToolButton* button : appBar->findChildren<QToolButton*>()) {
            const QString glyph = button->property("glyph").toString();
            if (button->objectName() == u"back")
                setBackArrowInk(button, ink);
            else if (!glyph.isEmpty())
                button->setIcon(icons::icon(glyph, ink));
        }
    });
    return appBar;
}

QToolButton* enter3::appBarPlace(const QString& name) const
{
    return m_places.value(name);
}

void enter3::pushOver(const QString& name)
{
    Navigator* nav = Navigator::instance();
    if (!nav || !nav->hasScreen(name))
        return;
    const QPointer<QWidget> beneath = nav->current();
    if (!nav->push(name))
        return;
    QWidget* host = window();
    if (host == this)
        return; // not shown in a dialog
    // The dialog would stand over the pushed screen: it steps aside, and comes back with the
    // same cart once the screens pushed over it are closed.
    host->hide();
    const QPointer<QWidget> dialog(host);
    auto back = std::make_shared<QMetaObject::Connection>();
    *back = connect(nav, &Navigator::currentChanged, this,
                    [this, beneath, dialog, back](QWidget* current) {
                        if (beneath && current != beneath)
                            return;
                        disconnect(*back);
                        if (!dialog)
                            return;
                        if (!beneath) {
                            dialog->close(); // the screen it stood over is gone
                            return;
                        }
                        dialog->show(); // placed when it first opened
                        focusScan();
                    });
}

void enter3::calcule()
{
    // Each run starts from empty lists, so that a product is counted once however often the
    // sale lines arrive. The badge counts every sale line of a product (the scan's last-piece
    // warning counts only those of its active lot).
    reste.clear();
    reste2.clear();
    reste2 = alerts::expiredBack(test, Clock::now().date(), m_months);
    reste = alerts::lastPiece(test, alerts::soldCounts(test, datavente));
    for (qsizetype i = 0; i < reste2.size(); ++i) {
        QuestionSeam::ask(
            this,
            {QString(),
             m_language.pick(u"Certains produits ont expiré", u"هناك بعض المنتجات إنتهت صلاحياتها"),
             {m_language.pick(u"ok", u"نعم")}},
            [](int) {});
    }
    showBadges();
}

void enter3::showBadges()
{
    // The badges spin for a turn of the event loop before they show their counts.
    m_stockBadge->showCountSoon(reste.size());
    if (m_expiryBadge)
        m_expiryBadge->showCountSoon(reste2.size());
}

void enter3::recall()
{
    auto* dialog = new CounterPrompt(
        this, QStringLiteral("recallDialog"), QString(),
        {{m_language.pick(u"enter le code bar de bon", u"أدخل الرمز الشريطي للقسيمة الشراء"),
          {},
          false}},
        QString());
    dialog->button()->hide();
    dialog->field()->setMinimumHeight(qRound(window()->height() * 0.1 / 0.9));
    connect(dialog->field(), &QLineEdit::textChanged, this, [this, dialog](const QString& typed) {
        recupiration.clear();
        m_recallTotal = 0.0;
        m_recallOwed = 0.0;
        recupe(typed);
        // No ticket is shown for the recalled bon.
        if (m_recallTotal > 0)
            dialog->close();
    });
    openDialog(dialog);
    dialog->field()->setFocus();
}

void enter3::recupe(const QString& numbon)
{
    // The next change searches the lists as they are then: a purchase or a credit recorded
    // since the counter opened is found at a later change.
    gedata2();
    getlistcridi();
    const sale::BonGathering bon = sale::gatherBon(ventelist2, cridilist, numbon);
    recupiration = bon.lines;
    m_recallTotal = bon.total;
    m_recallOwed = bon.credit;
}

void enter3::addClient()
{
    focusScan();
    auto* dialog = new AddClientDialog(*m_clientDraft, m_language, m_colour.colour(), this);
    dialog->setObjectName(QStringLiteral("addClient"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AddClientDialog::posted, this, [this](bool ok) {
        if (ok)
            focusScan();
    });
    openDialog(dialog);
}

} // namespace shop
