// The counter's line operations and the small dialogs of the scan and the pick.
#include "counter/enter.h"

#include "counter/cartrecording.h"
#include "counter/counterview.h"
#include "counter/creditdialog.h"
#include "records/bonnumber.h"
#include "records/cartrules.h"
#include "records/localserver.h"
#include "records/numbers.h"
#include "widgets/counterprompt.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/notice.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {

void enter::plus(int row)
{
    focusScan();
    // The row comes from a table signal and may be out of range once the cart has changed; such a
    // row is ignored.
    if (row < 0 || row >= nom_de_produit.size())
        return;
    // Refused only when no piece is left and the current quantity reads as a whole number; for
    // example, 0 pieces left with qt "3" brings up the line-full notice. An unreadable qt falls
    // through to raiseQuantity.
    if (cart::piecesLeft(nom_de_produit.at(row)) < 1 &&
        parseWhole(nom_de_produit.at(row).value(u"qt"))) {
        tellLineFull();
        return;
    }
    // A failed raise is only logged, and the table is redrawn either way.
    if (const Result<qint64> raised = cart::raiseQuantity(nom_de_produit[row]); !raised)
        qCWarning(lcCounter).noquote() << "quantity:" << raised.error();
    redraw();
}

void enter::minus(int row)
{
    focusScan();
    if (row < 0 || row >= nom_de_produit.size())
        return;
    // mayTakeOne decides, from the sale's own rules, whether this line may lose a piece; a refusal
    // returns with the cart untouched.
    if (!m_sale->mayTakeOne(nom_de_produit.at(row)))
        return;
    if (const Result<bool> lowered = cart::lowerQuantity(nom_de_produit, row); !lowered)
        qCWarning(lcCounter).noquote() << "quantity:" << lowered.error();
    redraw();
}

void enter::supprimer(int row)
{
    focusScan();
    if (row < 0 || row >= nom_de_produit.size())
        return;
    // Removing a line is checked as a change of its quantity to 0, so whatever blocks setting it
    // to 0 also blocks the removal.
    if (!m_sale->mayChangeQuantity(nom_de_produit.at(row), 0))
        return;
    nom_de_produit.removeAt(row);
    redraw();
}

void enter::modifier(int row)
{
    focusScan();
    if (row < 0 || row >= nom_de_produit.size())
        return;
    if (!m_sale->mayReprice(nom_de_produit.at(row)))
        return;
    // A line whose reduced price cannot be worked out gets no dialog; the seller is told the line
    // is unreadable.
    const Result<QString> offered = cart::offeredPrice(nom_de_produit.at(row));
    if (!offered) {
        qCWarning(lcCounter).noquote() << "reduced price:" << offered.error();
        tellSeller(unreadableLineTitle(m_language), unreadableLineText(m_language));
        return;
    }
    const QString label = m_language.pick(QStringLiteral("le prix avec benefice"),
                                          QStringLiteral("السعر مع الفائدة"));
    auto* dialog =
        new CounterPrompt(this, QStringLiteral("priceDialog"), label, {{label, *offered, true}},
                          m_language.pick(QStringLiteral("modifier"), QStringLiteral("تعديل")));
    dialog->guardScans(
        0, m_language,
        scanGuard(m_language.pick(QStringLiteral("un prix"), QStringLiteral("سعر"))));
    // The line is found again by its key when the price is submitted, not by row, because the cart
    // can change while the dialog is open. If the line is gone or may no longer be repriced, the
    // dialog just closes.
    const QString key = CartRecorder::lineKey(nom_de_produit.at(row));
    connect(dialog, &CounterPrompt::submitted, this, [this, dialog, key] {
        const qsizetype at = CartRecorder::findLine(nom_de_produit, key);
        if (at < 0 || !m_sale->mayReprice(nom_de_produit.at(at))) {
            dialog->close();
            return;
        }
        // Changed closes the dialog, Refused keeps it open with the reason shown under the field,
        // and Unchecked closes it and tells the seller the line cannot be checked.
        switch (cart::changePrice(nom_de_produit[at], dialog->text())) {
        case cart::PriceChange::Changed:
            // A later scan or pick of the product starts from the stored price again, while
            // this line keeps the new one.
            gedata();
            dialog->close();
            redraw();
            break;
        case cart::PriceChange::Refused:
            dialog->showMessage(
                priceRefusalMessage(nom_de_produit.at(at), dialog->text(), m_language));
            break;
        case cart::PriceChange::Unchecked:
            // The purchase price is no whole number: nothing to check the price against.
            dialog->close();
            tellSeller(unreadableLineTitle(m_language), unreadableLineText(m_language));
            break;
        }
        focusScan();
    });
    // The dialog is 40 % of the window's height, keeping its own width.
    dialog->resize(dialog->width(), int(window()->height() * 0.4));
    openDialog(dialog);
}

void enter::modifierTaille(int row)
{
    focusScan();
    if (row < 0 || row >= nom_de_produit.size() || !m_sale->mayReprice(nom_de_produit.at(row)))
        return;
    openLineSize(
        this, m_language, nom_de_produit, row, [this] { redraw(); },
        scanGuard(m_language.pick(u"une taille", u"مقاس")));
}

void enter::garantie(int row)
{
    focusScan();
    if (row < 0 || row >= nom_de_produit.size())
        return;
    // numbre runs before seedbon is read for the bon number printed on the certificate.
    numbre();
    // The line and the bon number are copied when the form opens; the certificate shows them even
    // if the cart changes before the form is submitted.
    const ServerRow line = nom_de_produit.at(row);
    const QString bon = bonNumber(seedbon).valueOr(QString());
    auto* form = new CounterPrompt(
        this, QStringLiteral("warrantyForm"),
        m_language.pick(QStringLiteral("Certificat de garantie"), QStringLiteral("شهادة الضمان")),
        {{m_language.pick(QStringLiteral("le nom du client"), QStringLiteral("الإسم الكامل ")),
          m_buyerName, false},
         {m_language.pick(QStringLiteral("l'adrasse du client"), QStringLiteral("العنوان")),
          m_buyerAddress, false},
         {m_language.pick(QStringLiteral("le numéro de téléphone"), QStringLiteral("رقم الهاتف")),
          m_buyerPhone, true}},
        m_language.pick(QStringLiteral("inprimer"), QStringLiteral("طباعة")));
    connect(form, &CounterPrompt::submitted, this, [this, form, line, bon] {
        // The three texts stay for the next warranty.
        m_buyerName = form->text(0);
        m_buyerAddress = form->text(1);
        m_buyerPhone = form->text(2);
        form->close();
        Navigator* nav = Navigator::instance();
        if (!nav || !nav->hasScreen(QStringLiteral("garanter"))) {
            qCWarning(lcCounter) << "no warranty certificate screen";
            return;
        }
        // The certificate screen is given the line's nomproduit and prixt values, the shop, the
        // bon number and the buyer's three texts.
        nav->showAsDialog(QStringLiteral("garanter"),
                          {{QStringLiteral("nomproduit"), line.value(u"nomproduit")},
                           {QStringLiteral("boutique"), m_boutique},
                           {QStringLiteral("prixt"), line.value(u"prixt")},
                           {QStringLiteral("numbon"), bon},
                           {QStringLiteral("nom"), m_buyerName},
                           {QStringLiteral("adrasse"), m_buyerAddress},
                           {QStringLiteral("telephone"), m_buyerPhone}});
    });
    form->resize(form->width(), int(window()->height() * 0.35));
    openDialog(form);
}

void enter::creditLine(int row)
{
    // The hooks link the credit dialog to the counter: it reads the bon number and the last credit
    // name through them, and reports each step back.
    CreditHooks hooks;
    hooks.name = m_creditName;
    hooks.bonNumber = [this] { return bonNumber(seedbon).valueOr(QString()); };
    hooks.focusScan = [this] { focusScan(); };
    hooks.unreadable = [this] {
        tellSeller(m_language.pick(QStringLiteral("Crédit impossible"),
                                   QStringLiteral("لا يمكن البيع بالدين")),
                   m_language.pick(QStringLiteral("Le prix ou la quantité de cette ligne n'est pas "
                                                  "un nombre entier."),
                                   QStringLiteral("سعر أو كمية هذا السطر ليس عددا صحيحا.")));
    };
    hooks.nameChanged = [this](const QString& name) { m_creditName = name; };
    // Each step adds its rise to the credit total, for example 1500 on top of 2000 gives 3500. A
    // step that carries a name makes it the credit name and clears the first name and phone kept
    // from before.
    hooks.step = [this](const CreditStep& step) {
        cridivente += double(step.rise);
        if (!step.name.isEmpty()) {
            nomcridi = step.name;
            prenomcridi = QString();
            m_creditPhone = QString();
        }
        redraw();
    };
    m_sale->openCredit(row, testt, hooks);
}

void enter::lastPieceWarning()
{
    // A notice, not a question: it takes no key, so the next code scanned reaches the cart.
    showRefusal(this, m_language,
                m_language.pick(QStringLiteral("Remarque!!"), QStringLiteral("ملاحظات")),
                m_language.pick(QStringLiteral("Il reste que une seul peice "),
                                QStringLiteral("بقي قطعة واحدة فقط")));
}

void enter::missingProduct(const QString& code)
{
    // A notice, not a question: it takes no key, so the next code scanned reaches the cart,
    // and it opens over the screen, never beneath a prompt still open. Adding the product is
    // a click on its button; a scanner's Enter never presses it.
    Notice* notice =
        Notice::show(this,
                     m_language.pick(QStringLiteral("ce produit n'existe pas "),
                                     QStringLiteral("هذا المنتوج غير موجود")),
                     code, m_language.pick(QStringLiteral("annuler"), QStringLiteral("إلغاء ")));
    // The icon is 5 % of the window's width, drawn in red.
    notice->setIcon(icons::icon(QStringLiteral("search_off"), Qt::red),
                    qRound(window()->width() * 0.05));
    notice->addButton(
        m_language.pick(QStringLiteral("Ajouter  le produit"), QStringLiteral("إضافة المنتوج ")),
        [this] {
            // The product entry, empty: the seller types the barcode again there.
            Navigator* nav = Navigator::instance();
            if (!nav || !nav->hasScreen(QStringLiteral("add"))) {
                qCWarning(lcCounter) << "no product entry screen";
                return;
            }
            // The product entry opens as a dialog 90 % of the window wide, keeping its own height.
            if (QDialog* dialog = nav->showAsDialog(QStringLiteral("add")))
                dialog->resize(int(window()->width() * 0.9), dialog->height());
        });
    // The unknown code is read in the notice: left in the field, a click there would make the
    // next scan run on from it.
}

void enter::sizePrompt(bool picked, const QString& product,
                       std::function<void(const QString& size)> chosen)
{
    openSizePrompt(
        this, m_language, picked, product,
        [this, chosen = std::move(chosen)](const QString& size) {
            // The keys go back to the scan field before the chosen size is applied, so a scan made
            // right after the prompt reaches the cart.
            focusScan();
            chosen(size);
        },
        scanGuard(m_language.pick(QStringLiteral("une taille"), QStringLiteral("مقاس"))));
}

void enter::quantityPrompt(const QString& key)
{
    openQuantityPrompt(
        this, m_language, m_language.pick(QStringLiteral("oki"), QStringLiteral("نعم")),
        scanGuard(m_language.pick(QStringLiteral("une quantité"), QStringLiteral("كمية"))),
        nom_de_produit, key, [this](qsizetype at, const QString& typed) -> std::optional<QString> {
            // The first of three checks. A string returned is shown in the prompt as its message;
            // std::nullopt carries no message, both when mayAdd refuses and once the quantity has
            // been added.
            if (!parseWhole(typed)) {
                // Nothing typed (a scanner's Enter alone) or not a number: said, and it waits.
                return m_language.pick(QStringLiteral("Entrez un nombre entier"),
                                       QStringLiteral("أدخل عددا صحيحا"));
            }
            if (!m_sale->mayAdd(nom_de_produit.at(at), typed))
                return std::nullopt;
            // The typed amount is added to the line's quantity; for example, -5 typed on a line of
            // 3 would give -2, and is refused with this message.
            if (!cart::addQuantity(nom_de_produit[at], typed)) {
                // A quantity that would go below 0 would record negative takings.
                return m_language.pick(QStringLiteral("la quantite ne peut pas etre negative"),
                                       QStringLiteral("لا يمكن أن تكون الكمية سالبة"));
            }
            focusScan();
            redraw();
            return std::nullopt;
        });
}

} // namespace shop
