// The counter's composition: labels, the scan and type-ahead fields with the search-type
// switches, the cart table, the button row, the totals banner and the web banner. Each piece
// takes its share of W and H, the width and height the counter is given: the whole window when
// it fills it, the page beside the menu when the home screen shows it.
#include "counter/enter.h"

#include "counter/cartmodel.h"
#include "counter/carttable.h"
#include "counter/counterview.h"
#include "counter/returns.h"
#include "counter/salebanner.h"
#include "counter/screenshares.h"
#include "records/datarecherche.h"
#include "widgets/icons.h"
#include "widgets/keyboardhome.h"
#include "widgets/navigator.h"
#include "widgets/scrollcolumn.h"
#include "widgets/suggestionfield.h"
#include "widgets/switch.h"
#include "widgets/theme.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {

void enter::build()
{
    // Parented to this counter; buildEntryRow and buildButtonRow find it again through
    // ScreenShares::of(this), so it must exist before they run.
    auto* shares = new ScreenShares(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new QFrame;
    card->setFrameShape(QFrame::StyledPanel);
    // scrollingColumn places the card inside outer and returns the column every piece below is
    // added to.
    QVBoxLayout* column = scrollingColumn(outer, card);
    column->setSpacing(0);

    // The two shares are of W and of H: 0.01 of an H of 900 px is a 9 px gap.
    column->addWidget(shares->gap(0, 0.01));
    // The labels above the fields, each over the field it names.
    auto* labels = new QHBoxLayout;
    labels->setSpacing(0);
    labels->addWidget(shares->gap(0.02, 0));
    // A positive fw fixes the label to that share of W; 0 leaves it at its natural width.
    const auto label = [&](const char16_t* fr, const char16_t* ar, double fw) {
        auto* text = shares->textSized(new QLabel(m_language.pick(fr, ar)), 0.015);
        labels->addWidget(fw > 0 ? shares->sized(text, fw, 0) : text);
    };
    // 0.34 covers the scan box of 0.3 plus the 0.04 gap after it, so the next label starts over
    // the search field; 0.305 likewise covers the search box of 0.3 and its 0.005 gap.
    label(u"Scanner Code Bar :", u"امسح الباركود ضوئيًا", 0.34);
    label(u"La Recherche Manuel :", u"بحث يدوي", 0.305);
    label(u"Type de Recherche :", u"", 0);
    labels->addStretch();
    column->addLayout(labels);
    column->addWidget(shares->gap(0, 0.005));
    column->addWidget(buildEntryRow());
    column->addWidget(shares->gap(0, 0.01));

    m_model = new CartModel(m_language, this);
    m_model->setHeaderColour(m_colour.colour());
    // The table is told whether the shop sells clothing, like the tickets, when it is built.
    m_table = new CartTable(m_model, m_language, clothing());
    // Each edit made in the table goes to the counter's own handler: plus, minus, remove, price,
    // size, warranty and credit.
    connect(m_table, &CartTable::plus, this, &enter::plus);
    connect(m_table, &CartTable::minus, this, &enter::minus);
    connect(m_table, &CartTable::remove, this, &enter::supprimer);
    connect(m_table, &CartTable::price, this, &enter::modifier);
    connect(m_table, &CartTable::size, this, &enter::modifierTaille);
    connect(m_table, &CartTable::warranty, this, &enter::garantie);
    connect(m_table, &CartTable::credit, this, &enter::creditLine);
    m_table->setFrameShape(QFrame::NoFrame);
    // The cart table takes 43 % of H, the largest share of any piece.
    column->addWidget(shares->sized(m_table, 0, 0.43));

    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("divider"));
    // A one-pixel black rule between the table and the buttons.
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: black;"));
    column->addWidget(divider);
    column->addWidget(shares->gap(0, 0.02));
    column->addWidget(buildButtonRow());
    column->addWidget(shares->gap(0, 0.005));

    m_banner = sale::totalsBanner(m_colour.colour(), 50);
    elevate(m_banner, 10);
    // 90 % of W and 13 % of H, centred: on a 1600 × 900 counter that is 1440 × 117.
    column->addWidget(shares->sized(m_banner, 0.9, 0.13), 0, Qt::AlignHCenter);

    // The vendor's web banner in a deep-orange box.
    auto* web = new QFrame;
    web->setObjectName(QStringLiteral("webBanner"));
    // The box's own texts (the banner's notice while no page shows) in the ink of its colour.
    const QColor webColour(0xff5722);
    // %1 is the orange itself and %2 is inkOn's colour for it; the rules are scoped by object
    // name, so other frames are unaffected.
    web->setStyleSheet(
        QStringLiteral("#webBanner { background: %1; } #webBanner QLabel { color: %2; }")
            .arg(webColour.name(), inkOn(webColour).name()));
    auto* webLayout = new QVBoxLayout(web);
    webLayout->setContentsMargins(0, 0, 0, 0);
    // The banner screen is added only when a Navigator exists and knows "banner"; otherwise the
    // orange box stays empty.
    if (Navigator* nav = Navigator::instance(); nav && nav->hasScreen(QStringLiteral("banner"))) {
        if (QWidget* banner = nav->create(QStringLiteral("banner")))
            webLayout->addWidget(banner);
    }
    elevate(web, 5);
    column->addWidget(shares->gap(0, 0.01));
    // 40 % of W and 14 % of H, centred under the totals.
    column->addWidget(shares->sized(web, 0.4, 0.14), 0, Qt::AlignHCenter);
    column->addStretch();
}

QWidget* enter::buildEntryRow()
{
    // Uses the ScreenShares that build() created.
    ScreenShares* shares = ScreenShares::of(this);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(shares->gap(0.02, 0));

    // The scan field under its own label, with the example (or the empty-field message) under it.
    auto* scanColumn = new QVBoxLayout;
    scanColumn->setContentsMargins(0, 0, 0, 0);
    scanColumn->setSpacing(2);
    const QString scanLabel =
        m_language.pick(u"Entez Code Bar Du Produit", u"أدخل الرمز الشريطي للمنتج");
    auto* scanTitle = new QLabel(scanLabel);
    scanTitle->setObjectName(QStringLiteral("scanLabel"));
    scanColumn->addWidget(scanTitle);
    m_scan = outlinedField(new QLineEdit, 4);
    // Every way back to the counter gives the keys to the scan field.
    setKeyboardHome(m_scan);
    m_scan->setObjectName(QStringLiteral("scan"));
    // Scanned codes longer than 250 characters are cut off.
    m_scan->setMaxLength(250);
    m_scan->setPlaceholderText(scanLabel);
    m_scan->setAccessibleName(scanLabel);
    // The label's buddy is the scan field, so activating the label moves focus to the field.
    scanTitle->setBuddy(m_scan);
    m_scan->addAction(icons::icon(QStringLiteral("qr_code_scanner")), QLineEdit::LeadingPosition);
    scanColumn->addWidget(m_scan);
    m_scanLine = new QLabel;
    m_scanLine->setObjectName(QStringLiteral("scanLine"));
    scanColumn->addWidget(m_scanLine);
    scanColumn->addStretch();
    showScanMessage(false);
    // The scan box is 30 % of W; its width comes from the box, not from the field.
    auto* scanBox = shares->sized(new QWidget, 0.3, 0);
    scanBox->setLayout(scanColumn);
    layout->addWidget(scanBox);
    layout->addWidget(shares->gap(0.04, 0));

    auto* searchColumn = new QVBoxLayout;
    searchColumn->setContentsMargins(0, 0, 0, 0);
    searchColumn->setSpacing(2);
    searchColumn->addWidget(new QLabel(QStringLiteral(" "))); // level with the scan field's label
    // A suggestion the seller picks is passed on as a codebar to pick().
    m_search =
        productSearch(m_language, 4, this, [this](const QString& codebar) { pick(codebar); });
    searchColumn->addWidget(m_search);
    searchColumn->addWidget(new QLabel(m_language.pick(u"le Nom  du produit", u"اسم المنتج")));
    searchColumn->addStretch();
    auto* searchBox = shares->sized(new QWidget, 0.3, 0);
    searchBox->setLayout(searchColumn);
    layout->addWidget(searchBox);
    layout->addWidget(shares->gap(0.005, 0));

    // The two search-type switches, one above the other.
    auto* switches = shares->sized(new QWidget, 0, 0.1);
    auto* switchColumn = new QVBoxLayout(switches);
    switchColumn->setContentsMargins(0, 0, 0, 0);
    const auto makeSwitch = [&](const char* name, const char16_t* fr, const char16_t* ar) {
        auto* toggle = shares->textSized(new Switch(m_language.pick(fr, ar)), 0.012);
        toggle->setObjectName(QString::fromLatin1(name));
        // The switches never take focus, so clicking one leaves the keys where focusScan puts
        // them.
        toggle->setFocusPolicy(Qt::NoFocus);
        switchColumn->addWidget(toggle);
        return toggle;
    };
    m_nameSwitch = makeSwitch("nameSwitch", u" Avec Le Nom", u" إسم المنتج");
    m_priceSwitch = makeSwitch("priceSwitch", u" Avec Le Prix  ", u" سعر المنتج ");
    // Either switch, flipped either way, selects its own search.
    connect(m_nameSwitch, &QCheckBox::clicked, this, [this] {
        selectSearch(true);
        focusScan();
    });
    connect(m_priceSwitch, &QCheckBox::clicked, this, [this] {
        selectSearch(false);
        focusScan();
    });
    layout->addWidget(switches);
    layout->addStretch();
    return row;
}

QWidget* enter::buildButtonRow()
{
    ScreenShares* shares = ScreenShares::of(this);
    // Only this exact type string counts as a phone shop, and only phone shops get the repair
    // button.
    const bool phoneShop = m_typedeboutique == QLatin1String("telphone");
    const QList<CounterAction> actions{
        {"vente", u"Vente", u"بيع", "point_of_sale", QColor(0xffb300),
         [this] { command(CounterCommand::RecordPrint); }},
        {"retour", u"Retour un  produit", u"إعادة منتوج", "restore", QColor(0x43a047),
         [this] { m_returns->openReturn(returns::Quantity::One); }},
        {"retourDate", u"retour un produit  avec date", u"إرجاع المنتج مع التاريخ", "date_range",
         QColor(0x6d4c41), [this] { m_returns->openBon(); }},
        {"probleme", u"Problème", u"عيب في المنتوج", "sync_problem", QColor(0x00897b),
         [this] { m_returns->openDefect(); }},
        {"reparation", u"Rèparation", u"تصليح", "handyman", QColor(0xf4511e),
         [this] {
             // The repair screen opens only when a Navigator has one registered; otherwise the
             // button does nothing.
             if (Navigator* nav = Navigator::instance();
                 nav && nav->hasScreen(QStringLiteral("reparation2"))) {
                 if (QDialog* dialog = nav->showAsDialog(QStringLiteral("reparation2"))) {
                     // 45 % by 80 % of the window.
                     dialog->resize(int(window()->width() * 0.45), int(window()->height() * 0.8));
                     // Grown after showing: centred again, so its "ajouter" stays on screen.
                     dialog->move(window()->geometry().center() - dialog->rect().center());
                 }
             }
         }},
        {"venteClient", u"Vente Cleint", u"الزباء", "account_circle", QColor(0x1e88e5),
         [this] { venteClient(); }},
        {"manuel", u"Manuellemrnt", u"إضافة يدوية", "playlist_add", QColor(0x5e35b1),
         [this] { manualEntry(); }},
        {"venteRapide", u"vente rapide", u"البيع السريع", "shopping_basket", QColor(0xe53935),
         [this] { quickSale(); }},
    };

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(shares->gap(0.02, 0));
    for (const CounterAction& action : actions) {
        const QString name = QString::fromLatin1(action.name);
        // For other shops an empty label and the usual gap are added instead of the button.
        if (name == u"reparation" && !phoneShop) {
            layout->addWidget(new QLabel);
            layout->addWidget(shares->gap(0.02, 0));
            continue;
        }
        // A white icon of 3 % of W on its coloured box.
        QToolButton* button =
            counterButton(shares, m_language, action, 0.03, [this] { focusScan(); });
        // m_repair is assigned only in phone shops.
        if (name == u"reparation")
            m_repair = button;
        layout->addWidget(button);
        layout->addWidget(shares->gap(0.02, 0));
    }
    layout->addStretch();
    return row;
}

} // namespace shop
