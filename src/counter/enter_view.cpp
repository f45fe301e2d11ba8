// The counter's composition: labels, the scan and type-ahead fields with the search-type
// switches, the cart table, the button row, the totals banner and the web banner.
#include "counter/enter.h"

#include "widgets/navigator.h"
#include "widgets/suggestionfield.h"
#include "counter/cartmodel.h"
#include "counter/carttable.h"
#include "counter/suggestionrows.h"
#include "records/datarecherche.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {
namespace {

QString pickText(const Language& language, const char16_t* fr, const char16_t* ar)
{
    return language.pick(QString::fromUtf16(fr), QString::fromUtf16(ar));
}

QLineEdit* outlinedField(QLineEdit* field)
{
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid black; border-radius: 4px; padding: 6px; }"));
    return field;
}

} // namespace

void enter::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* card = new QFrame;
    card->setFrameShape(QFrame::StyledPanel);
    scroll->setWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(8);

    // Labels above the fields.
    auto* labels = new QHBoxLayout;
    labels->addWidget(
        new QLabel(pickText(m_language, u"Scanner Code Bar :", u"امسح الباركود ضوئيًا")), 3);
    labels->addWidget(new QLabel(pickText(m_language, u"La Recherche Manuel :", u"بحث يدوي")), 3);
    labels->addWidget(new QLabel(pickText(m_language, u"Type de Recherche :", u"")), 1);
    column->addLayout(labels);
    column->addWidget(buildEntryRow());

    m_model = new CartModel(m_language, this);
    QColor heading = m_colour.colour();
    heading.setAlpha(76);
    m_model->setHeaderColour(heading);
    m_table = new CartTable(m_model, m_language, clothing());
    connect(m_table, &CartTable::plus, this, &enter::plus);
    connect(m_table, &CartTable::minus, this, &enter::minus);
    connect(m_table, &CartTable::remove, this, &enter::supprimer);
    connect(m_table, &CartTable::price, this, &enter::modifier);
    connect(m_table, &CartTable::size, this, &enter::modifierTaille);
    connect(m_table, &CartTable::warranty, this, &enter::garantie);
    connect(m_table, &CartTable::credit, this, [this] { focusScan(); });
    column->addWidget(m_table, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: black;"));
    column->addWidget(divider);
    column->addWidget(buildButtonRow());

    m_banner = new QLabel;
    m_banner->setObjectName(QStringLiteral("totals"));
    m_banner->setAlignment(Qt::AlignCenter);
    const QColor colour = m_colour.colour();
    m_banner->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); color: white;"
                       " border-radius: 20px; font-family: 'Share Tech Mono';"
                       " font-size: 50px; padding: 8px; }")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue())
            .arg(colour.alpha()));
    column->addWidget(m_banner, 0, Qt::AlignHCenter);

    if (Navigator* nav = Navigator::instance(); nav && nav->hasScreen(QStringLiteral("banner"))) {
        if (QWidget* banner = nav->create(QStringLiteral("banner"))) {
            banner->setMinimumHeight(120);
            column->addWidget(banner, 0, Qt::AlignHCenter);
        }
    }
}

QWidget* enter::buildEntryRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* scanColumn = new QVBoxLayout;
    m_scan = outlinedField(new QLineEdit);
    m_scan->setObjectName(QStringLiteral("scan"));
    m_scan->setMaxLength(250);
    m_scan->setPlaceholderText(
        pickText(m_language, u"Entez Code Bar Du Produit", u"أدخل الرمز الشريطي للمنتج"));
    m_scan->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                      QLineEdit::LeadingPosition);
    scanColumn->addWidget(m_scan);
    m_scanLine = new QLabel;
    m_scanLine->setObjectName(QStringLiteral("scanLine"));
    scanColumn->addWidget(m_scanLine);
    showScanMessage(false);
    layout->addLayout(scanColumn, 3);

    auto* searchColumn = new QVBoxLayout;
    m_search = new SuggestionField;
    outlinedField(m_search);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(pickText(m_language, u"le Nom  du produit", u"اسم المنتج"));
    m_search->addAction(style()->standardIcon(QStyle::SP_FileDialogStart),
                        QLineEdit::LeadingPosition);
    const Language language = m_language;
    m_search->setSource(
        [language](const QString& text, QObject* context, SuggestionField::Answer answer) {
            datarecherche::userrApi::getuser(
                text, context, [language, answer](const datarecherche::userrApi::Answer& found) {
                    QList<Suggestion> rows;
                    if (found) {
                        for (const datarecherche::userr& product : *found)
                            rows.append({suggestionTitle(product, language),
                                         suggestionSubtitle(product, language), product.codebar});
                    }
                    answer(rows);
                });
        });
    connect(m_search, &SuggestionField::picked, this,
            [this](const QVariant& codebar) { pick(codebar.toString()); });
    searchColumn->addWidget(m_search);
    searchColumn->addWidget(new QLabel(pickText(m_language, u"le Nom  du produit", u"اسم المنتج")));
    layout->addLayout(searchColumn, 3);

    auto* switches = new QVBoxLayout;
    m_nameSwitch = new QCheckBox(pickText(m_language, u" Avec Le Nom", u" إسم المنتج"));
    m_nameSwitch->setObjectName(QStringLiteral("nameSwitch"));
    m_priceSwitch = new QCheckBox(pickText(m_language, u" Avec Le Prix  ", u" سعر المنتج "));
    m_priceSwitch->setObjectName(QStringLiteral("priceSwitch"));
    for (QCheckBox* box : {m_nameSwitch, m_priceSwitch})
        box->setFocusPolicy(Qt::NoFocus);
    // Either switch, flipped either way, selects its own search.
    connect(m_nameSwitch, &QCheckBox::clicked, this, [this] {
        selectSearch(true);
        focusScan();
    });
    connect(m_priceSwitch, &QCheckBox::clicked, this, [this] {
        selectSearch(false);
        focusScan();
    });
    switches->addWidget(m_nameSwitch);
    switches->addWidget(m_priceSwitch);
    layout->addLayout(switches, 1);
    return row;
}

QWidget* enter::buildButtonRow()
{
    struct Action {
        const char* name;
        const char16_t* french;
        const char16_t* arabic;
        const char16_t* glyph;
        QColor colour;
        std::function<void()> run;
    };
    const bool phoneShop = m_typedeboutique == QLatin1String("telphone");
    const QList<Action> actions{
        {"vente", u"Vente", u"بيع", u"$", QColor(0xffb300),
         [this] { command(CounterCommand::RecordPrint); }},
        {"retour", u"Retour un  produit", u"إعادة منتوج", u"↺", QColor(0x43a047), {}},
        {"retourDate",
         u"retour un produit  avec date",
         u"إرجاع المنتج مع التاريخ",
         u"⌛",
         QColor(0x6d4c41),
         {}},
        {"probleme", u"Problème", u"عيب في المنتوج", u"⚠", QColor(0x00897b), {}},
        {"reparation", u"Rèparation", u"تصليح", u"⚒", QColor(0xf4511e),
         [this] {
             if (Navigator* nav = Navigator::instance();
                 nav && nav->hasScreen(QStringLiteral("reparation2"))) {
                 if (QDialog* dialog = nav->showAsDialog(QStringLiteral("reparation2")))
                     dialog->resize(int(window()->width() * 0.45), int(window()->height() * 0.8));
             }
         }},
        {"venteClient", u"Vente Cleint", u"الزباء", u"☺", QColor(0x1e88e5), {}},
        {"manuel", u"Manuellemrnt", u"إضافة يدوية", u"✚", QColor(0x5e35b1), {}},
        {"venteRapide", u"vente rapide", u"البيع السريع", u"⚡", QColor(0xe53935),
         [this] { quickSale(); }},
    };

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addStretch();
    for (const Action& action : actions) {
        const QString name = QString::fromLatin1(action.name);
        if (name == u"reparation" && !phoneShop) {
            layout->addWidget(new QLabel);
            continue;
        }
        auto* button = new QToolButton;
        button->setObjectName(name);
        button->setText(QString::fromUtf16(action.glyph));
        button->setToolTip(pickText(m_language, action.french, action.arabic));
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(56, 56);
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white;"
                                             " border-radius: 28px; font-size: 24px; }")
                                  .arg(action.colour.name()));
        connect(button, &QToolButton::clicked, this, [this, run = action.run] {
            focusScan();
            if (run)
                run();
        });
        if (name == u"reparation")
            m_repair = button;
        layout->addWidget(button);
        layout->addStretch();
    }
    return row;
}

} // namespace shop
