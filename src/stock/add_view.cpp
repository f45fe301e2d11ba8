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
#include "widgets/navigator.h"
#include "widgets/suggestionfield.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {

using namespace Qt::StringLiterals;

namespace {

// Sized as a share of the window (0 leaves that side free).
QWidget* windowShare(QWidget* widget, double width, double height)
{
    widget->setProperty("windowShare", QSizeF(width, height));
    return widget;
}

// A heading or a cell of the purchase list: centred in its column with a margin each side, so
// that neighbouring texts never run into each other (a right-to-left text would otherwise
// hug the edge next to its neighbour's text).
QLabel* cell(const QString& text, int stretch = 1)
{
    auto* label = new QLabel(text);
    label->setProperty("stretch", stretch);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

} // namespace

void add::build()
{
    const QColor accent = m_colour.colour();
    // White texts on the theme colour, or black where white would not read on it.
    const QString buttonStyle =
        u"QPushButton { background: rgba(%1, %2, %3, %4); color: %5; padding: 8px;"
        u" border-radius: 6px; }"_s.arg(accent.red())
            .arg(accent.green())
            .arg(accent.blue())
            .arg(accent.alpha());

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);

    // 1. Title row: title, made-up barcode card, web banner.
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(t(u"Ajouter produit"_s, u"إضافة منتجات'"_s));
    title->setObjectName(u"title"_s);
    QFont titleFont(u"Oswald"_s);
    titleFont.setPointSize(24);
    title->setFont(titleFont);
    titleRow->addWidget(title);
    titleRow->addStretch();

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
    redrawMadeUpCard();

    auto* web = new QFrame;
    web->setObjectName(u"webBanner"_s);
    web->setFrameShape(QFrame::StyledPanel);
    auto* webLayout = new QVBoxLayout(web);
    webLayout->setContentsMargins(0, 0, 0, 0);
    if (Navigator* nav = Navigator::instance(); nav && nav->hasScreen(u"banner"_s)) {
        if (QWidget* banner = nav->create(u"banner"_s))
            webLayout->addWidget(banner);
    }
    m_windowSized << windowShare(web, 0.3, 0.13);
    titleRow->addWidget(web);
    column->addLayout(titleRow);

    // 2 and 3. The form and the supplier column.
    auto* formRow = new QHBoxLayout;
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
    QFont big = m_ajouter->font();
    big.setPointSize(20);
    m_ajouter->setFont(big);
    for (QPushButton* button : {m_ajouterFournisseur, m_autreFacture, m_ajouter})
        buttons->addWidget(button);
    followInk(this, accent, [this, buttonStyle](const QColor& ink) {
        m_ajouterFournisseur->setIcon(icons::icon(u"add_shopping_cart"_s, ink));
        for (QPushButton* button : {m_ajouterFournisseur, m_autreFacture, m_ajouter})
            button->setStyleSheet(buttonStyle.arg(ink.name()));
    });
    connect(m_ajouterFournisseur, &QPushButton::clicked, this, &add::supplierDialog);
    connect(m_autreFacture, &QPushButton::clicked, this, &add::autreFacture);
    connect(m_ajouter, &QPushButton::clicked, this, &add::ajouter);
    column->addLayout(buttons);

    // 4 and 5. The purchase list: its headings and its rows in one grid, so that each value
    // stands under its heading whatever its width.
    const auto divider = [] {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(u"background: black; color: black;"_s);
        line->setFixedHeight(2);
        return line;
    };
    m_listTitles = QStringList{
        t(u"Produit:"_s, u"إسم المنتوج"_s),     t(u"Prix :"_s, u"س.الإجمالي"_s),
        t(u"Prix G:"_s, u"س. بالجملة"_s),       t(u"m.Prix G:"_s, u"م.س بالجملة"_s),
        t(u"Prix GT:"_s, u"س.بالجملة.ك"_s),     t(u"Bènèfice:"_s, u"الربح"_s),
        t(u"M.Bènèfice:"_s, u"م.الربح"_s),      t(u"Fournisseur:"_s, u"البائع"_s),
        t(u"date d'exp:"_s, u" تاريخ ن.ص"_s),   t(u"Stock:"_s, u"المخزون"_s),
        t(u"Stock.T:"_s, u"المخزون .ك"_s),      t(u"Opèration:"_s, u"الإعدادات"_s)};
    m_listBody = new QWidget;
    m_listBody->setObjectName(u"purchaseList"_s);
    auto* listScroll = new QScrollArea;
    listScroll->setWidgetResizable(true);
    listScroll->setWidget(m_listBody);
    m_windowSized << windowShare(listScroll, 0, 0.25);
    column->addWidget(listScroll);
    column->addWidget(divider());
    redrawList();

    // 6. The four figures.
    const QColor fill(int(m_colour.red & 0xff), int(m_colour.green & 0xff),
                      int(m_colour.blue & 0xff), alphaByte(200));
    auto* cards = new QHBoxLayout;
    const QList<std::pair<QString, bool>> captions{
        {t(u" Totale des factures"_s, u"إجمالي الفواتير"_s), true},
        {t(u"Nombre des produits"_s, u"عدد من المنتجات"_s), false},
        {t(u" Totale seul facture"_s, u"إجمالي الفاتورة"_s), true},
        {t(u"Nombre des produits "_s, u"عدد من المنتجات"_s), false}};
    for (const auto& [caption, money] : captions) {
        auto* card = new FigureCard(caption, money ? u"attach_money"_s : u"shopping_basket"_s,
                                    money ? QColor(Qt::darkGreen) : QColor(Qt::red), fill);
        m_figures << card;
        cards->addWidget(card);
    }
    column->addLayout(cards);
    column->addStretch();
    redrawFigures();

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

QWidget* add::buildForm()
{
    auto* form = new QWidget;
    form->setObjectName(u"form"_s);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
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
        layout->addWidget(new QLabel(label));
        layout->addWidget(edit);
        layout->addWidget(message);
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

QWidget* add::buildSupplierColumn()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);

    m_catalogueSearch = new SuggestionField;
    m_catalogueSearch->setObjectName(u"catalogueSearch"_s);
    m_catalogueSearch->setPlaceholderText(t(u"le Nom  du produit"_s, u"اسم المنتج"_s));
    m_catalogueSearch->addAction(icons::icon(u"search"_s), QLineEdit::LeadingPosition);
    m_catalogueSearch->setSource(
        [](const QString& text, QObject* context, SuggestionField::Answer answer) {
            datarecherche::userrApi::getuser(
                text, context, [answer](const datarecherche::userrApi::Answer& found) {
                    QList<Suggestion> rows;
                    if (found) {
                        for (const datarecherche::userr& product : *found)
                            rows.append({product.nomproduit,
                                         product.codebar + u" / "_s + product.time,
                                         product.codebar});
                    }
                    answer(rows);
                });
        });
    connect(m_catalogueSearch, &SuggestionField::picked, this, [this](const QVariant& value) {
        m_codebar->setText(value.toString());
        lookupBarcode(value.toString());
    });
    layout->addWidget(m_catalogueSearch);

    m_codebarCopy = new QLineEdit;
    m_codebarCopy->setObjectName(u"codebarCopy"_s);
    m_codebarCopy->setReadOnly(true);
    m_codebarCopy->setPlaceholderText(t(u"code bar de produit"_s, u"الباركود المنتج"_s));
    connect(m_codebar, &QLineEdit::textChanged, m_codebarCopy, &QLineEdit::setText);
    layout->addWidget(new QLabel(t(u"code bar de produit"_s, u"الباركود المنتج"_s)));
    layout->addWidget(m_codebarCopy);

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
    connect(m_supplierSearch, &SuggestionField::picked, this, [this](const QVariant& value) {
        m_supplierName = value.toString();
        m_fournisseur->setText(m_supplierName);
    });
    layout->addWidget(m_supplierSearch);

    if (m_typedeboutique == QLatin1String(values::shopCosmetics)) {
        auto* row = new QHBoxLayout;
        m_exp = new QLineEdit;
        m_exp->setObjectName(u"exp"_s);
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

void add::redrawList()
{
    if (!m_listBody)
        return;
    // The grid is made again: a grid keeps the rows it once had.
    delete m_listBody->layout();
    qDeleteAll(m_listBody->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    m_listLayout = new QGridLayout(m_listBody);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setHorizontalSpacing(0);

    // Columns: the state dot, the product (twice as wide as the others), ten values, the menu.
    constexpr int kMenuColumn = 12;
    for (int c = 1; c <= kMenuColumn; ++c)
        m_listLayout->setColumnStretch(c, c == 1 ? 2 : 1);
    for (int i = 0; i < m_listTitles.size(); ++i) {
        QLabel* label = cell(m_listTitles.at(i));
        QFont f = label->font();
        f.setPointSize(12);
        f.setBold(true);
        label->setFont(f);
        if (i == 0)
            m_listLayout->addWidget(label, 0, 0, 1, 2);
        else
            m_listLayout->addWidget(label, 0, i + 1);
    }
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"background: black; color: black;"_s);
    line->setFixedHeight(2);
    m_listLayout->addWidget(line, 1, 0, 1, kMenuColumn + 1);
    int next = 2;

    const auto sign = [](const QString& icon) {
        auto* label = new QLabel(icons::glyph(icon));
        label->setFont(icons::font(24));
        return label;
    };
    const bool admin = m_motdepass == QLatin1String(values::yes);
    const auto money = [](const QString& text) {
        const Result<double> value = parseReal(text);
        return value ? formatMoney(*value) + u"DA"_s : text;
    };
    if (!m_listArrived) {
        m_listLayout->addWidget(sign(u"hourglass_empty"_s), next++, 0, 1, kMenuColumn + 1);
    } else {
        for (int i = 0; i < m_listRows.size(); ++i, ++next) {
            const ServerRow& lot = m_listRows.at(i);
            if (!admin) {
                m_listLayout->addWidget(sign(u"inventory"_s), next, 0, 1, kMenuColumn + 1);
                continue;
            }
            auto* dot = new QLabel(u"●"_s);
            dot->setStyleSheet(lot.value(u"etat") == u"treu" ? u"color: green;"_s : u"color: red;"_s);
            m_listLayout->addWidget(dot, next, 0);
            m_listLayout->addWidget(cell(u" "_s + lot.value(u"nomproduit")), next, 1);
            const Result<double> prixg = parseReal(lot.value(u"prixg"));
            const Result<double> qtac = parseReal(lot.value(u"qtac"));
            int c = 2;
            for (const QString& text :
                 {money(lot.value(u"prixt")), money(lot.value(u"prixg")), money(lot.value(u"prixg2")),
                  prixg && qtac ? formatMoney(*prixg * *qtac) + u"DA"_s : QString(),
                  money(lot.value(u"priixbini")), money(lot.value(u"prixbini2")),
                  lot.value(u"nomfornuseur"), lot.value(u"exp"), lot.value(u"qtac"),
                  lot.value(u"stock")})
                m_listLayout->addWidget(cell(text), next, c++);
            auto* menu = new QToolButton;
            menu->setObjectName(u"rowMenu"_s);
            menu->setIcon(icons::icon(u"more_vert"_s));
            menu->setAutoRaise(true);
            connect(menu, &QToolButton::clicked, this,
                    [this, lot, menu] { showListMenu(lot, menu); });
            m_listLayout->addWidget(menu, next, kMenuColumn, Qt::AlignCenter);
        }
    }
    m_listLayout->setRowStretch(next, 1);
}

} // namespace shop
