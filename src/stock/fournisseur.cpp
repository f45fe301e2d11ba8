/*
 * Shows the lots of one product as a supplier sees them, using two lists read from the local
 * server: every lot (vented.php into test) and every sale line (venteh.php into testd). When a
 * suggestion is picked, the lots are filtered by barcode into nom_de_produit and the sale lines by
 * the supplier's number into produitreste. The table is rebuilt from nom_de_produit, and tapping a
 * row computes that lot's figures over produitreste through purchase::supplierFigures. Editing
 * posts modproduit.php and emptying sales posts supproduit.php. loadedLists is emitted each time a
 * load completes while both loads have succeeded at least once.
 */
#include "stock/fournisseur.h"

#include "platform/questionseam.h"
#include "records/kistfourniseur.h"
#include "records/localserver.h"
#include "records/numberformat.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "stock/stockwidgets.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/language.h"
#include "widgets/suggestionfield.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSuppliers, "shop.suppliers")

namespace shop {

using namespace Qt::StringLiterals;

fournisseur::fournisseur(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"fournisseur"_s);
    // The shop type is read once here; redrawTable compares it with values::shopCosmetics to
    // choose the label style passed to showLotLabel, and a missing preference gives an empty text.
    m_typedeboutique = PreferenceStore::instance()
                           .text(QString::fromLatin1(keys::typedeboutique))
                           .value_or(QString());
    // Every caption below goes through l.pick, so the language and its layout direction must be
    // set before any widget is built.
    m_language = Language::read(PreferenceStore::instance());
    setLayoutDirection(m_language.direction());
    const Language& l = m_language;

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* searchBox = new QVBoxLayout;
    m_search = new SuggestionField;
    m_search->setObjectName(u"search"_s);
    m_search->setPlaceholderText(l.pick(u"le Nom  du produit", u"اسم المنتج"));
    m_search->addAction(icons::icon(u"search"_s), QLineEdit::LeadingPosition);
    m_search->setSource(supplierSuggestions(true));
    // The suggestion carries the barcode and the supplier's number as a two-item string list; any
    // other shape is ignored, so pick is never called with a partial pair.
    connect(m_search, &SuggestionField::picked, this, [this](const QVariant& value) {
        const QStringList picked = value.toStringList();
        if (picked.size() == 2)
            pick(picked[0], picked[1]);
    });
    searchBox->addWidget(m_search);
    searchBox->addWidget(new QLabel(l.pick(u"Le Nom du produit ", u"اسم المنتج")));
    top->addLayout(searchBox, 1);
    m_vider = new QPushButton(l.pick(u"Vider la case des ventes", u"إفراغ خانة المبيعات"));
    m_vider->setObjectName(u"vider"_s);
    connect(m_vider, &QPushButton::clicked, this, &fournisseur::vider);
    top->addWidget(m_vider);
    layout->addLayout(top);

    // Nine columns: eight text columns from the lot's fields and a ninth holding the operation
    // buttons that redrawTable places.
    m_table = new QTableWidget(0, 9);
    m_table->setObjectName(u"lots"_s);
    m_table->setHorizontalHeaderLabels(
        {l.pick(u"Produit:", u"المنتج:"), l.pick(u"Prix :", u"السعر:"),
         l.pick(u"Prix G:", u"سعر الجملة:"), l.pick(u"Bènèfice:", u"الربح:"),
         l.pick(u"Fournisseur:", u"المورد:"), l.pick(u"D/Stock:", u"ت/المخزون:"),
         l.pick(u" D/exp:", u"ت/الانتهاء:"), l.pick(u"Stock:", u"المخزون:"),
         l.pick(u"Opèration:", u"العملية:")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) { tapRow(row); });
    layout->addWidget(m_table, 1);
    // Shown until vented.php has loaded; redrawTable toggles it from m_lotsIn.
    m_missing = new QLabel(l.pick(u"actve votre exmp ou wapserveur", u"شغل الخادم المحلي"));
    m_missing->setObjectName(u"missing"_s);
    layout->addWidget(m_missing);

    auto* figures = new QGridLayout;
    // Four figure labels in a two-by-two grid, index i at row i / 2 and column i % 2, so label 3
    // sits at row 1, column 1; redrawFigures addresses them by these indices.
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel;
        label->setObjectName(u"figure%1"_s.arg(i));
        QFont f = label->font();
        f.setPointSize(f.pointSize() + 3);
        label->setFont(f);
        m_figureLabels << label;
        figures->addWidget(label, i / 2, i % 2);
    }
    layout->addLayout(figures);
    // Drawn once with zeroed figures and an empty table so the captions and the missing-server
    // notice appear before any answer arrives.
    redrawFigures(true);
    redrawTable();

    // Both loads start together and may finish in either order; each sets its own flag, and
    // whichever completes second emits loadedLists.
    gedata();
    gedaata();
}

void fournisseur::gedata()
{
    // On failure the held list, its flag and the table are left as they were, so a failed reload
    // keeps the earlier rows.
    LocalServer::read(u"vented.php"_s, this, [this](const ReadResult& answer) {
        if (!answer.ok()) {
            qCWarning(lcSuppliers).noquote() << "vented.php not loaded:" << answer.error;
            return;
        }
        // Replaces the whole lot list, but nom_de_produit is not refiltered here, so the table
        // keeps showing the previous pick until the next one.
        test = answer.rows;
        m_lotsIn = true;
        redrawTable();
        if (listsLoaded())
            emit loadedLists();
    });
}

void fournisseur::gedaata()
{
    LocalServer::read(u"venteh.php"_s, this, [this](const ReadResult& answer) {
        if (!answer.ok()) {
            qCWarning(lcSuppliers).noquote() << "venteh.php not loaded:" << answer.error;
            return;
        }
        // Sale lines draw nothing by themselves; they are read only when pick filters them.
        testd = answer.rows;
        m_salesIn = true;
        if (listsLoaded())
            emit loadedLists();
    });
}

void fournisseur::pick(const QString& codebar, const QString& numfornuseur)
{
    // The reloads serve the next pick; this one uses the lists as they stand.
    const QList<ServerRow> lots = test;
    const QList<ServerRow> lines = testd;
    gedata();
    gedaata();
    nom_de_produit.clear();
    produitreste.clear();
    // Figures are reset so the labels show zeros until a row of the new product is tapped.
    m_figures = {};
    m_picked = codebar;
    // Sale lines are chosen by the supplier's number, not the barcode; supplierFigures later
    // narrows them to one lot by id.
    for (const ServerRow& line : lines) {
        if (line.value(u"numfornuseur") == numfornuseur)
            produitreste.append(line);
    }
    for (const ServerRow& lot : lots) {
        if (lot.value(u"codebar") == codebar)
            nom_de_produit.append(lot);
    }
    redrawTable();
    redrawFigures(true);
}

void fournisseur::tapRow(int row)
{
    if (row < 0 || row >= nom_de_produit.size())
        return;
    const ServerRow& lot = nom_de_produit.at(row);
    m_figures = {};
    m_selectedId = lot.value(u"id");
    // Example: stock 10 and three matching lines, one of them a return, give sold 2 and remaining
    // 8, with total and profit summed from the two kept lines.
    const Result<purchase::SupplierFigures> figures = purchase::supplierFigures(produitreste, lot);
    // A stored number that does not read leaves the figures zeroed and shows "…" in place of each
    // value.
    if (!figures) {
        qCWarning(lcSuppliers).noquote()
            << "figures of lot" << m_selectedId << ':' << figures.error();
        redrawFigures(false);
        return;
    }
    m_figures = *figures;
    redrawFigures(true);
}

QWidget* fournisseur::editRow(int row)
{
    if (row < 0 || row >= nom_de_produit.size())
        return nullptr;
    const ServerRow& lot = nom_de_produit.at(row);
    m_editedBarcode = lot.value(u"codebar");
    m_selectedId = lot.value(u"id");
    const Language& l = m_language;
    // The five entries are prefilled from the lot, and each field's edits are mirrored back into
    // them by index, so the submit handler reads m_entries rather than the dialog.
    m_entries = {lot.value(u"nomproduit"), lot.value(u"prixg"), lot.value(u"prixt"),
                 lot.value(u"stock"), lot.value(u"prixt2")};
    auto* dialog =
        new FormPrompt(this, l.pick(u"modifier produit", u"تعديل المنتج"),
                       {{l.pick(u"Nom", u"الاسم"), m_entries[0]},
                        {l.pick(u"le prix son benefice", u"السعر بدون ربح"), m_entries[1]},
                        {l.pick(u"le prix avec benefice", u"السعر مع الربح"), m_entries[2]},
                        {l.pick(u"Stock", u"المخزون"), m_entries[3]},
                        {l.pick(u"prix réduction", u"سعر التخفيض"), m_entries[4]}},
                       l.pick(u"ajouter", u"إضافة"));
    dialog->setObjectName(u"editDialog"_s);
    for (int i = 0; i < 5; ++i) {
        connect(dialog->field(i), &QLineEdit::textChanged, this,
                [this, i](const QString& text) { m_entries[i] = text; });
    }
    connect(dialog, &FormPrompt::submitted, this, [this, dialog] {
        // Prices that are not whole numbers would break every reader of the lot.
        const Result<FormFields> form =
            purchase::supplierEditForm({m_editedBarcode, m_selectedId, m_entries[0], m_entries[1],
                                        m_entries[2], m_entries[3], m_entries[4]});
        // Message slot 4 shows the check's text; it is cleared on a valid form before the write
        // starts.
        if (!form) {
            dialog->showMessage(4, form.error());
            return;
        }
        dialog->showMessage(4, {});
        LocalServer::write(
            u"modproduit.php"_s, *form, LocalServer::newWriteKey(), dialog,
            [this, dialog](const WriteResult& done) {
                if (!done.ok) {
                    qCWarning(lcSuppliers).noquote() << "modproduit.php failed:" << done.error;
                    dialog->showMessage(4, m_language.pick(u"Le serveur local n'a pas enregistré "
                                                           u"la modification.",
                                                           u"لم يسجل الخادم المحلي التعديل."));
                    return;
                }
                // Only after the server confirms are these entries and the selected id cleared and
                // the dialog closed; on failure the dialog stays open with the typed values.
                m_entries[0].clear();
                m_entries[1].clear();
                m_entries[2].clear();
                m_selectedId.clear();
                dialog->accept();
            });
    });
    openDialog(dialog);
    return dialog;
}

void fournisseur::deleteRow(int row)
{
    if (row < 0 || row >= nom_de_produit.size())
        return;
    // A copy rather than a reference, because nom_de_produit itself is handed to deleteLot
    // alongside the row.
    const ServerRow lot = nom_de_produit.at(row);
    deleteLot(this, nom_de_produit, lot, [](bool) {});
}

void fournisseur::vider()
{
    const Language& l = m_language;
    const QString title = l.pick(u"Remarque", u"ملاحظة");
    const QString question =
        l.pick(u"vous etre sur de Vider leur vente ", u"هل أنت متأكد من إفراغ مبيعاته؟");
    // "Vide" is m_picked's starting value, meaning no product has been picked yet; the notice then
    // offers only Annuler and posts nothing.
    if (m_picked == u"Vide") {
        QuestionSeam::ask(this, {title, question, {l.pick(u"Annuler", u"إلغاء")}}, [](int) {});
        return;
    }
    // Emptying a product's whole sales history asks first.
    const QString codebar = m_picked;
    QuestionSeam::ask(
        this, {title, question, {l.pick(u"Vider", u"إفراغ"), l.pick(u"Annuler", u"إلغاء")}},
        [this, codebar](int answer) {
            // Answer 0 is the first button, Vider; Annuler or any other answer posts nothing.
            if (answer != 0)
                return;
            // cri2
            LocalServer::write(u"supproduit.php"_s, {{u"nom"_s, codebar}},
                               LocalServer::newWriteKey(), this, [](const WriteResult& done) {
                                   if (!done.ok)
                                       qCWarning(lcSuppliers).noquote()
                                           << "supproduit.php failed:" << done.error;
                               });
        });
}

void fournisseur::redrawTable()
{
    // The missing-server notice follows only the lot list, not the sale lines.
    m_missing->setVisible(!m_lotsIn);
    // Rows are rebuilt on each call; setItem and setCellWidget replace whatever the previous pass
    // left in each cell.
    m_table->setRowCount(int(nom_de_produit.size()));
    const bool cosmetics = m_typedeboutique == QLatin1String(values::shopCosmetics);
    for (int i = 0; i < nom_de_produit.size(); ++i) {
        const ServerRow& lot = nom_de_produit.at(i);
        // Eight texts for columns 0 to 7, with the three prices suffixed by DA; for example, prixt
        // 150 is shown as 150DA.
        const QStringList texts{lot.value(u"nomproduit"),
                                lot.value(u"prixt") + u"DA"_s,
                                lot.value(u"prixg") + u"DA"_s,
                                lot.value(u"priixbini") + u"DA"_s,
                                lot.value(u"nomfornuseur"),
                                lot.value(u"time"),
                                lot.value(u"exp"),
                                lot.value(u"stock")};
        for (int c = 0; c < texts.size(); ++c)
            m_table->setItem(i, c, new QTableWidgetItem(texts[c]));
        auto* ops = new QWidget;
        auto* opsLayout = new QHBoxLayout(ops);
        opsLayout->setContentsMargins(0, 0, 0, 0);
        const auto button = [ops, opsLayout](const QString& icon, const QString& tip,
                                             const QString& name) {
            auto* b = new QToolButton(ops);
            b->setObjectName(name);
            b->setIcon(icons::icon(icon));
            b->setToolTip(tip);
            b->setAutoRaise(true);
            opsLayout->addWidget(b);
            return b;
        };
        // The label button captures the lot by value, so it prints the row as drawn; the edit and
        // delete buttons capture only the index and read nom_de_produit when clicked.
        connect(button(u"qr_code"_s,
                       m_language.pick(u"code bar:", u"الباركود:") + lot.value(u"codebar"),
                       u"label"_s),
                &QToolButton::clicked, this, [this, lot, cosmetics] {
                    showLotLabel(this, lot.value(u"nomproduit"), lot.value(u"exp"),
                                 lot.value(u"codebar"), lot.value(u"prixt"), cosmetics);
                });
        connect(button(u"edit"_s, m_language.pick(u"Modifier", u"تعديل"), u"edit"_s),
                &QToolButton::clicked, this, [this, i] { editRow(i); });
        connect(button(u"delete"_s, m_language.pick(u"Supprimer", u"حذف"), u"delete"_s),
                &QToolButton::clicked, this, [this, i] { deleteRow(i); });
        // Column 8 holds the buttons' container instead of a text item.
        m_table->setCellWidget(i, 8, ops);
    }
}

void fournisseur::redrawFigures(bool ready)
{
    // With ready false, every value is replaced by "…" while the captions stay.
    const QString wait = ready ? QString() : u"…"_s;
    const Language& l = m_language;
    // Example: sold 2 shows "Quantité vendue:2"; total and profit go through formatReal and end
    // with DA.
    m_figureLabels[0]->setText(l.pick(u"Quantité vendue:", u"الكمية المباعة:") +
                               (ready ? formatWhole(m_figures.sold) : wait));
    m_figureLabels[1]->setText(l.pick(u"Quantité Rest: ", u"الكمية المتبقية: ") +
                               (ready ? formatWhole(m_figures.remaining) + u" "_s : wait));
    m_figureLabels[2]->setText(l.pick(u"Total vendue:", u"مجموع المبيعات:") +
                               (ready ? formatReal(m_figures.total) + u"DA"_s : wait));
    m_figureLabels[3]->setText(l.pick(u"Bènèfices: ", u"الأرباح: ") +
                               (ready ? formatReal(m_figures.profit) + u"DA "_s : wait));
}

} // namespace shop
