// The purchase entry's layout: the title row with the made-up barcode card and the web banner,
// the form and the supplier column, the purchase list and its four figure cards.
#include "stock/add.h"

#include "records/datarecherche.h"
#include "records/kistfourniseur.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "settings/preferencekeys.h"
#include "stock/stockwidgets.h"
#include "widgets/icons.h"
#include "widgets/listtable.h"
#include "widgets/navigator.h"
#include "widgets/suggestionfield.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {

using namespace Qt::StringLiterals;

namespace {

// Sized as a share of the window (0 leaves that side free).
QWidget* windowShare(QWidget* widget, double width, double height)
{
    // Only records the share as a dynamic property on the widget. The widget is returned so the
    // call can sit inside an append to m_windowSized, as it does for the banner and the list
    // stack.
    widget->setProperty("windowShare", QSizeF(width, height));
    return widget;
}

// The purchase list's rows: a seller who is not the admin sees each lot as the stock sign.
class PurchaseListModel : public ListModel
{
public:
    PurchaseListModel(QList<ListColumn> columns, bool admin, QObject* parent)
        : ListModel(std::move(columns), false, parent), m_admin(admin)
    {
    }
    // Column 1 is the product column. It keeps the base model's alignment, and every other column
    // is centred.
    QVariant data(const QModelIndex& index, int role) const override
    {
        // For a seller who is not the admin, the product cell holds an icon glyph instead of a
        // name. The glyph only reads as an icon in the icon font at 24 points.
        if (role == Qt::FontRole && !m_admin && index.column() == 1)
            return icons::font(24);
        if (role == Qt::TextAlignmentRole && index.column() != 1)
            return int(Qt::AlignCenter);
        return ListModel::data(index, role);
    }

private:
    // Fixed when the model is made. The model is built once in build(), so the admin flag it was
    // given holds for as long as the model lives.
    bool m_admin;
};

} // namespace

// Builds the whole page once, from top to bottom. The list and the figure cards are drawn with
// whatever data is already held, and redrawList and redrawFigures refresh them later.
void add::build()
{
    // buttonStyle fills only %1 to %4 here, from the accent colour. %5, the text colour, is filled
    // each time followInk reports the ink to use.
    const QColor accent = m_colour.colour();
    // White texts on the theme colour, or black where white would not read on it.
    const QString buttonStyle =
        u"QPushButton { background: rgba(%1, %2, %3, %4); color: %5; padding: 8px;"
        u" border-radius: 6px; }"_s.arg(accent.red())
            .arg(accent.green())
            .arg(accent.blue())
            .arg(accent.alpha());

    // Everything goes into body, and body is put in a scroll area at the end, so the whole page
    // scrolls when the window is too short.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);

    // 1. Title row: title, made-up barcode card, web banner.
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(t(u"Ajouter produit"_s, u"إضافة منتجات"_s));
    title->setObjectName(u"title"_s);
    QFont titleFont(u"Oswald"_s);
    titleFont.setPointSize(24);
    title->setFont(titleFont);
    titleRow->addWidget(title);
    titleRow->addStretch();

    // The card is a flat push button so a click anywhere on it makes up a barcode. The title and
    // barcode inside it pass mouse events through so their clicks still reach the button.
    m_madeUpCard = new QPushButton;
    m_madeUpCard->setObjectName(u"madeUpCard"_s);
    m_madeUpCard->setFlat(true);
    m_madeUpCard->setMinimumSize(220, 90);
    auto* cardLayout = new QVBoxLayout(m_madeUpCard);
    m_madeUpTitle = new QLabel;
    m_madeUpTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_madeUpCode = new BarcodeView;
    m_madeUpCode->setAttribute(Qt::WA_TransparentForMouseEvents);
    windowShare(m_madeUpCode, 0.14, 0.06);
    m_windowSized << m_madeUpCode;
    // The pencil takes its own clicks, so it needs its own connection to makeUpBarcode.
    auto* pencil = new QToolButton;
    pencil->setObjectName(u"pencil"_s);
    pencil->setIcon(icons::icon(u"edit"_s, Qt::red));
    pencil->setAutoRaise(true);
    auto* cardTop = new QHBoxLayout;
    cardTop->addWidget(m_madeUpTitle, 1);
    cardTop->addWidget(pencil);
    cardLayout->addLayout(cardTop);
    cardLayout->addWidget(m_madeUpCode, 0, Qt::AlignHCenter);
    connect(m_madeUpCard, &QPushButton::clicked, this, &add::makeUpBarcode);
    connect(pencil, &QToolButton::clicked, this, &add::makeUpBarcode);
    titleRow->addWidget(m_madeUpCard);
    // Called only after the title and code widgets exist, since it fills them.
    redrawMadeUpCard();

    auto* web = new QFrame;
    web->setObjectName(u"webBanner"_s);
    web->setFrameShape(QFrame::StyledPanel);
    auto* webLayout = new QVBoxLayout(web);
    webLayout->setContentsMargins(0, 0, 0, 0);
    // The banner is added only when a navigator exists and knows a "banner" screen. Otherwise the
    // frame stays empty but keeps its share of the window.
    if (Navigator* nav = Navigator::instance(); nav && nav->hasScreen(u"banner"_s)) {
        if (QWidget* banner = nav->create(u"banner"_s))
            webLayout->addWidget(banner);
    }
    m_windowSized << windowShare(web, 0.3, 0.13);
    titleRow->addWidget(web);
    column->addLayout(titleRow);

    // 2 and 3. The form and the supplier column.
    auto* formRow = new QHBoxLayout;
    // Both halves stretch by 1, so the form and the supplier column split the row evenly.
    formRow->addWidget(buildForm(), 1);
    formRow->addSpacing(20);
    formRow->addWidget(buildSupplierColumn(), 1);
    column->addLayout(formRow);

    auto* buttons = new QHBoxLayout;
    m_ajouterFournisseur = new QPushButton(t(u"Ajouter Fourniseur"_s, u"إضافة المورد"_s));
    m_ajouterFournisseur->setObjectName(u"ajouterFournisseur"_s);
    m_autreFacture = new QPushButton(t(u"autre Facture"_s, u"فاتورة جديد"_s));
    m_autreFacture->setObjectName(u"autreFacture"_s);
    m_ajouter = new QPushButton(t(u"ajouter"_s, u"إضافة"_s));
    m_ajouter->setObjectName(u"ajouter"_s);
    // Starts from the button's own font so only the size changes.
    QFont big = m_ajouter->font();
    big.setPointSize(20);
    m_ajouter->setFont(big);
    for (QPushButton* button : {m_ajouterFournisseur, m_autreFacture, m_ajouter})
        buttons->addWidget(button);
    // Runs with the current ink and again whenever it changes. Each run recolours the cart icon
    // and restyles all three buttons with the ink's name as the text colour.
    followInk(this, accent, [this, buttonStyle](const QColor& ink) {
        m_ajouterFournisseur->setIcon(icons::icon(u"add_shopping_cart"_s, ink));
        for (QPushButton* button : {m_ajouterFournisseur, m_autreFacture, m_ajouter})
            button->setStyleSheet(buttonStyle.arg(ink.name()));
    });
    connect(m_ajouterFournisseur, &QPushButton::clicked, this, &add::supplierDialog);
    connect(m_autreFacture, &QPushButton::clicked, this, &add::autreFacture);
    // ajouter checks the form and opens the print-quantity dialog only when no field fails.
    connect(m_ajouter, &QPushButton::clicked, this, &add::ajouter);
    column->addLayout(buttons);

    // 4 and 5. The purchase list, as every list: the product keeps its usual length whole,
    // the figures the room of their widest value, each value under its heading.
    const auto divider = [] {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(u"background: black; color: black;"_s);
        line->setFixedHeight(2);
        return line;
    };
    // Admin is decided once here. It controls which columns show values and whether rows get a
    // menu.
    const bool admin = m_motdepass == QLatin1String(values::yes);
    // A non-admin gets an empty cell. A value that does not parse is shown as typed, so "1500"
    // becomes formatMoney(1500) followed by "DA", while "abc" stays "abc".
    const auto money = [admin](const QString& key) {
        return [admin, key](const ServerRow& lot, int) -> QString {
            if (!admin)
                return {};
            const QString text = lot.value(key);
            const Result<double> value = parseReal(text);
            return value ? formatMoney(*value) + u"DA"_s : text;
        };
    };
    // Like money, but the admin sees the raw text with no formatting.
    const auto text = [admin](const QString& key) {
        return
            [admin, key](const ServerRow& lot, int) { return admin ? lot.value(key) : QString(); };
    };
    QList<ListColumn> columns{
        // The lot's state: green while it is the active one, red otherwise.
        {QString(), [](const ServerRow&, int) { return QString(); }, 1,
         [admin](const ServerRow& lot) {
             if (!admin)
                 return QColor();
             // Only that exact text counts as the active lot. Any other value, an empty one
             // included, paints the cell red.
             return lot.value(u"etat") == u"treu" ? QColor(0x4c, 0xaf, 0x50)
                                                  : QColor(0xf4, 0x43, 0x36);
         },
         true},
        // A seller who is not the admin sees that a lot was entered, not what it holds.
        {t(u"Produit:"_s, u"إسم المنتوج"_s),
         [admin](const ServerRow& lot, int) {
             // For the admin, the name is prefixed with a space. Anyone else gets the inventory
             // glyph, which the model draws in the icon font.
             return admin ? u" "_s + lot.value(u"nomproduit") : icons::glyph(u"inventory"_s);
         },
         2,
         {},
         false,
         false,
         false,
         true},
        {t(u"Prix :"_s, u"س.الإجمالي"_s), money(u"prixt"_s), 1, {}, true},
        {t(u"Prix G:"_s, u"س. بالجملة"_s), money(u"prixg"_s), 1, {}, true},
        {t(u"m.Prix G:"_s, u"م.س بالجملة"_s), money(u"prixg2"_s), 1, {}, true},
        {t(u"Prix GT:"_s, u"س.بالجملة.ك"_s),
         [admin](const ServerRow& lot, int) -> QString {
             // Prix GT is prixg times qtac, so 200 and 15 give formatMoney(3000) followed by "DA".
             // If either value fails to parse, the cell is left empty.
             const Result<double> prixg = parseReal(lot.value(u"prixg"));
             const Result<double> qtac = parseReal(lot.value(u"qtac"));
             return admin && prixg && qtac ? formatMoney(*prixg * *qtac) + u"DA"_s : QString();
         },
         1,
         {},
         true},
        {t(u"Bènèfice:"_s, u"الربح"_s), money(u"priixbini"_s), 1, {}, true},
        {t(u"M.Bènèfice:"_s, u"م.الربح"_s), money(u"prixbini2"_s), 1, {}, true},
        // The supplier keeps a usual name's room, as the product does.
        {t(u"Fournisseur:"_s, u"البائع"_s),
         text(u"nomfornuseur"_s),
         1,
         {},
         false,
         false,
         false,
         true},
        {t(u"date d'exp:"_s, u" تاريخ ن.ص"_s), text(u"exp"_s), 1, {}, true},
        {t(u"Stock:"_s, u"المخزون"_s), text(u"qtac"_s), 1, {}, true},
        {t(u"Stock.T:"_s, u"المخزون .ك"_s), text(u"stock"_s), 1, {}, true},
        // A ⋮ under its heading, no wider.
        {t(u"Opèration:"_s, u"الإعدادات"_s),
         [](const ServerRow&, int) { return QString(); },
         1,
         {},
         false,
         false,
         false,
         false,
         {},
         true},
    };
    // Parented to this page, so it is deleted with the page.
    m_listModel = new PurchaseListModel(std::move(columns), admin, this);
    m_listTable = new ListTable(m_listModel);
    m_listTable->setObjectName(u"purchaseList"_s);
    // Rows are as tall as the larger of the text line plus 10 and the 24-point icon font, so glyph
    // rows are not clipped.
    m_listTable->verticalHeader()->setDefaultSectionSize(
        std::max(m_listTable->fontMetrics().height() + 10, QFontMetrics(icons::font(24)).height()));
    // Page 0 is the hourglass and page 1 is the table. redrawList switches to the table once the
    // list has arrived.
    m_listStack = new QStackedWidget;
    auto* waiting = new QLabel(icons::glyph(u"hourglass_empty"_s));
    waiting->setFont(icons::font(24));
    waiting->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(waiting);
    m_listStack->addWidget(m_listTable);
    m_windowSized << windowShare(m_listStack, 0, 0.25);
    column->addWidget(m_listStack);
    column->addWidget(divider());
    redrawList();

    // 6. The four figures.
    const QColor fill(int(m_colour.red & 0xff), int(m_colour.green & 0xff),
                      int(m_colour.blue & 0xff), alphaByte(200));
    // The four cards are made in this order and appended to m_figures in the same order.
    auto* cards = new QHBoxLayout;
    const QList<std::pair<QString, bool>> captions{
        {t(u" Totale des factures"_s, u"إجمالي الفواتير"_s), true},
        {t(u"Nombre des produits"_s, u"عدد من المنتجات"_s), false},
        {t(u" Totale seul facture"_s, u"إجمالي الفاتورة"_s), true},
        {t(u"Nombre des produits "_s, u"عدد من المنتجات"_s), false}};
    for (const auto& [caption, isMoney] : captions) {
        // A true flag in a caption gives a money card: attach_money icon in dark green. The other
        // two get shopping_basket in red.
        auto* card = new FigureCard(caption, isMoney ? u"attach_money"_s : u"shopping_basket"_s,
                                    isMoney ? QColor(Qt::darkGreen) : QColor(Qt::red), fill);
        m_figures << card;
        cards->addWidget(card);
    }
    column->addLayout(cards);
    column->addStretch();
    redrawFigures();

    // setWidgetResizable lets body grow to the scroll area's width, so only vertical scrolling is
    // needed.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    // The page itself holds just the scroll area, with no margins.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

// Lays out the six entry fields, each with a label line above it. The fields are registered in
// m_messages in the order ajouter walks them.
QWidget* add::buildForm()
{
    auto* form = new QWidget;
    form->setObjectName(u"form"_s);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    // The member pointer is taken by reference so each call assigns the member directly. digits
    // turns on the whole-number check for quantity and prices.
    const auto field = [this, layout](QLineEdit*& edit, const QString& name, const QString& label,
                                      bool digits, const QString& icon = {}) {
        edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setPlaceholderText(label);
        if (!icon.isEmpty())
            edit->addAction(icons::icon(icon), QLineEdit::LeadingPosition);
        auto* message = new QLabel;
        message->setObjectName(name + u"Message"_s);
        followReadableText(message, QColor(0xd32f2f));
        message->hide();
        if (digits)
            wholeNumberField(edit, message, wholeNumberMessage());
        // The refusal stands on the label's line, at its far end: the form never moves when
        // it shows (a click aimed at a field would land on what moved into its place).
        auto* caption = new QHBoxLayout;
        caption->addWidget(new QLabel(label));
        caption->addStretch(1);
        caption->addWidget(message);
        auto* line = new QWidget;
        line->setLayout(caption);
        caption->setContentsMargins(0, 0, 0, 0);
        // The line is kept at least as tall as the message, so showing a message never makes the
        // line taller.
        line->setMinimumHeight(std::max(line->sizeHint().height(), message->sizeHint().height()));
        layout->addWidget(line);
        layout->addWidget(edit);
        // ajouter looks up each field in these pairs to find the label where its refusal is
        // written.
        m_messages.append({edit, message});
    };
    field(m_codebar, u"codebar"_s, t(u"code bar de produit"_s, u"الباركود المنتج"_s), false,
          u"qr_code_scanner"_s);
    field(m_nom, u"nomproduit"_s, t(u"le Nom  du produit"_s, u"اسم المنتج"_s), false);
    field(m_qt, u"qt"_s, t(u"la quantitè du produit"_s, u"كمية المنتج"_s), true);
    field(m_prixg, u"prixg"_s, t(u"le prix sans benefice"_s, u"السعر بدون فائدة"_s), true);
    field(m_prixt, u"prixt"_s, t(u"le prix avec benefice"_s, u"السعر مع فائدة"_s), true);
    field(m_prixt2, u"prixt2"_s, t(u"le prix avec réduction"_s, u"السعر مع التخفيض"_s), true);
    // Only what the user types is looked up; texts the screen writes are not.
    connect(m_codebar, &QLineEdit::textEdited, this, &add::lookupBarcode);
    return form;
}

// Builds the column beside the form: a catalogue search that fills the barcode, a read-only mirror
// of the barcode, the chosen supplier and the supplier search, plus an expiry picker for cosmetics
// shops.
QWidget* add::buildSupplierColumn()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);

    m_catalogueSearch = new SuggestionField;
    m_catalogueSearch->setObjectName(u"catalogueSearch"_s);
    m_catalogueSearch->setPlaceholderText(t(u"le Nom  du produit"_s, u"اسم المنتج"_s));
    m_catalogueSearch->addAction(icons::icon(u"search"_s), QLineEdit::LeadingPosition);
    // Each search text queries getuser. A suggestion shows the product name with "codebar / time"
    // under it and carries the barcode as its value.
    m_catalogueSearch->setSource([](const QString& text, QObject* context,
                                    SuggestionField::Answer answer) {
        datarecherche::userrApi::getuser(
            text, context, [answer](const datarecherche::userrApi::Answer& found) {
                QList<Suggestion> rows;
                if (found) {
                    for (const datarecherche::userr& product : *found)
                        rows.append({product.nomproduit, product.codebar + u" / "_s + product.time,
                                     product.codebar});
                }
                // Always answered, even when the lookup failed, so the field then receives an
                // empty list.
                answer(rows);
            });
    });
    // setText does not emit textEdited, so the barcode lookup is started here by hand.
    connect(m_catalogueSearch, &SuggestionField::picked, this, [this](const QVariant& value) {
        m_codebar->setText(value.toString());
        lookupBarcode(value.toString());
    });
    layout->addWidget(m_catalogueSearch);

    // Follows m_codebar through textChanged, so it also mirrors barcodes the screen writes, not
    // just typed ones.
    m_codebarCopy = new QLineEdit;
    m_codebarCopy->setObjectName(u"codebarCopy"_s);
    m_codebarCopy->setReadOnly(true);
    m_codebarCopy->setPlaceholderText(t(u"code bar de produit"_s, u"الباركود المنتج"_s));
    connect(m_codebar, &QLineEdit::textChanged, m_codebarCopy, &QLineEdit::setText);
    layout->addWidget(new QLabel(t(u"code bar de produit"_s, u"الباركود المنتج"_s)));
    layout->addWidget(m_codebarCopy);

    // Read-only. It changes only when a supplier is picked from the search below.
    m_fournisseur = new QLineEdit;
    m_fournisseur->setObjectName(u"fournisseur"_s);
    m_fournisseur->setReadOnly(true);
    m_fournisseur->setPlaceholderText(t(u"Fourniseur"_s, u"لمورد"_s));
    m_fournisseur->addAction(icons::icon(u"person"_s), QLineEdit::LeadingPosition);
    layout->addWidget(new QLabel(t(u"Fourniseur"_s, u"لمورد"_s)));
    layout->addWidget(m_fournisseur);

    m_supplierSearch = new SuggestionField;
    m_supplierSearch->setObjectName(u"supplierSearch"_s);
    m_supplierSearch->setPlaceholderText(t(u"le Nom  du fournisseur"_s, u"اسم المورد"_s));
    m_supplierSearch->addAction(icons::icon(u"search"_s), QLineEdit::LeadingPosition);
    m_supplierSearch->setSource(supplierSuggestions(false));
    // The picked name is kept in m_supplierName as well as shown in the field.
    connect(m_supplierSearch, &SuggestionField::picked, this, [this](const QVariant& value) {
        m_supplierName = value.toString();
        m_fournisseur->setText(m_supplierName);
    });
    layout->addWidget(m_supplierSearch);

    // Only cosmetics shops get the expiry row. The save code tests m_exp before reading it.
    if (m_typedeboutique == QLatin1String(values::shopCosmetics)) {
        auto* row = new QHBoxLayout;
        m_exp = new QLineEdit;
        m_exp->setObjectName(u"exp"_s);
        // Typing is blocked; a day is set through pickDay from the calendar button.
        m_exp->setReadOnly(true);
        m_exp->setPlaceholderText(u"date d expiration"_s);
        auto* calendar = new QToolButton;
        calendar->setObjectName(u"calendar"_s);
        calendar->setIcon(icons::icon(u"date_range"_s));
        connect(calendar, &QToolButton::clicked, this, &add::pickDay);
        row->addWidget(m_exp, 1);
        row->addWidget(calendar);
        layout->addWidget(new QLabel(u"date d expiration"_s));
        layout->addLayout(row);
        layout->addWidget(new QLabel(u"date d expiration "_s));
    }
    layout->addStretch();
    return box;
}

// Null until build() has run.
QTableView* add::purchaseList() const
{
    return m_listTable;
}

// Returns early before build(). Otherwise it shows the hourglass until the list arrives, then
// hands the rows to the model. Menus are added only for the admin.
void add::redrawList()
{
    if (!m_listTable)
        return;
    m_listStack->setCurrentIndex(m_listArrived ? 1 : 0);
    m_listModel->setRows(m_listRows);
    if (m_motdepass != QLatin1String(values::yes))
        return;
    // Each row's menu acts on the lot it was made for, wherever the row moves afterwards.
    const int menuColumn = m_listModel->columnCount() - 1;
    for (int i = 0; i < m_listRows.size(); ++i) {
        // The row is copied into the lambda, so the menu keeps acting on that lot even if
        // m_listRows changes later.
        const ServerRow lot = m_listRows.at(i);
        auto* menu = new QToolButton;
        menu->setObjectName(u"rowMenu"_s);
        menu->setIcon(icons::icon(u"more_vert"_s));
        menu->setAutoRaise(true);
        connect(menu, &QToolButton::clicked, this, [this, lot, menu] { showListMenu(lot, menu); });
        // The button in the middle of its cell, as small as its icon.
        auto* cell = new QWidget;
        auto* centred = new QHBoxLayout(cell);
        centred->setContentsMargins(0, 0, 0, 0);
        centred->addWidget(menu, 0, Qt::AlignCenter);
        // Index widgets are set again for every row on each redraw.
        m_listTable->setIndexWidget(m_listModel->index(i, menuColumn), cell);
    }
}

} // namespace shop
