/*
 * Builds the pieces both counters share: button-row buttons, outlined fields, the product search,
 * the quantity and size prompts, the line under the scan field, and the two ways of telling the
 * seller something. The prompts work on a cart the screen owns and look their line up again by its
 * key on each submit. They close only once the change is taken or the line is gone.
 */
#include "counter/counterview.h"

#include "counter/cartrecording.h"

#include "counter/screenshares.h"
#include "platform/questionseam.h"
#include "records/cartrules.h"
#include "records/numbers.h"
#include "widgets/counterprompt.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/language.h"
#include "widgets/notice.h"
#include "widgets/readablecolour.h"
#include "widgets/suggestionfield.h"
#include "widgets/suggestionrows.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace shop {

QToolButton* counterButton(ScreenShares* shares, const Language& language,
                           const CounterAction& action, double iconShare,
                           std::function<void()> focusScan)
{
    QToolButton* button =
        shares->roundButton(QString::fromLatin1(action.name), QString::fromLatin1(action.icon),
                            language.pick(action.french, action.arabic), action.colour, iconShare);
    // Focus returns to the scan field before the action runs, so any focus the action sets itself
    // wins. An action without run only refocuses.
    QObject::connect(button, &QToolButton::clicked, button,
                     [focus = std::move(focusScan), run = action.run] {
                         focus();
                         if (run)
                             run();
                     });
    return button;
}

QLineEdit* outlinedField(QLineEdit* field, int radius)
{
    field->setStyleSheet(
        QStringLiteral(
            "QLineEdit { border: 1px solid palette(text); border-radius: %1px; padding: 6px; }")
            .arg(radius));
    return field;
}

SuggestionField* productSearch(const Language& language, int radius, QObject* context,
                               std::function<void(const QString& codebar)> pick)
{
    auto* search = new SuggestionField;
    outlinedField(search, radius);
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(language.pick(u"le Nom  du produit", u"اسم المنتج"));
    search->addAction(icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    search->setSource(productSuggestions(language));
    // Connected under `context`, so a pick made after the context is destroyed reaches nobody.
    QObject::connect(
        search, &SuggestionField::picked, context,
        [pick = std::move(pick)](const QVariant& codebar) { pick(codebar.toString()); });
    return search;
}

void openQuantityPrompt(
    QWidget* screen, const Language& language, const QString& button,
    CounterPrompt::ScanGuard guard, const QList<ServerRow>& cart, const QString& key,
    std::function<std::optional<QString>(qsizetype at, const QString& typed)> apply)
{
    const QString label = language.pick(u"enter la quantite qui reste", u"أدخل الكمية المتبقية");
    auto* dialog = new CounterPrompt(screen, QStringLiteral("quantityPrompt"), label,
                                     {{label, {}, false}}, button);
    dialog->guardScans(0, language, std::move(guard));
    // `cart` is captured by reference, so it must outlive the prompt. The line is looked up again
    // on each submit.
    QObject::connect(dialog, &CounterPrompt::submitted, screen,
                     [dialog, language, &cart, key, apply = std::move(apply)] {
                         const QString typed = dialog->text().trimmed();
                         const qsizetype at = CartRecorder::findLine(cart, key);
                         if (at < 0) {
                             dialog->close();
                             return;
                         }
                         const qint64 most = cart::piecesLeft(cart.at(at));
                         // Only a whole number above the limit is refused here; text that is not a
                         // whole number goes to apply, which answers its own refusal. With 5
                         // pieces left, 7 is refused and 4 goes on to apply.
                         if (const Result<qint64> n = parseWhole(typed); n && *n > most) {
                             dialog->showMessage(0, quantityRefusalMessage(most, language));
                             return;
                         }
                         // A refusal from apply keeps the prompt open, with its message under the
                         // field.
                         if (const std::optional<QString> refused = apply(at, typed)) {
                             dialog->showMessage(0, *refused);
                             return;
                         }
                         dialog->close();
                     });
    openDialog(dialog);
}

void openLineSize(QWidget* screen, const Language& language, QList<ServerRow>& cart, qsizetype row,
                  std::function<void()> done, CounterPrompt::ScanGuard guard)
{
    // The key is taken now because `row` may point elsewhere once the cart changes while the
    // dialog is open.
    const QString key = CartRecorder::lineKey(cart.at(row));
    const QString size = cart.at(row).text(u"taille").value_or(QStringLiteral("null"));
    // The line's product is named beside its size: two lines of one size are told apart.
    const QString label =
        language.pick(u"%1 : « %2 »", u"%1: «%2»").arg(cart.at(row).value(u"nomproduit"), size);
    auto* dialog = new CounterPrompt(screen, QStringLiteral("sizeDialog"), size,
                                     {{label, {}, false, size}}, language.pick(u"ok", u"نعم"));
    dialog->guardScans(0, language, std::move(guard));
    // The line is found again by what it was: the cart may have changed meanwhile.
    QObject::connect(dialog, &CounterPrompt::submitted, screen,
                     [dialog, key, &cart, language, done = std::move(done)] {
                         // Joining the line of that size may not take it past its bound.
                         if (const qsizetype at = CartRecorder::findLine(cart, key);
                             at >= 0 && !cart::changeSize(cart, at, dialog->text())) {
                             // A size change the cart rules refuse shows the quantity refusal with
                             // 0 left and keeps the dialog open. A line no longer in the cart just
                             // closes the dialog, and done still runs.
                             dialog->showMessage(0, quantityRefusalMessage(0, language));
                             return;
                         }
                         dialog->close();
                         done();
                     });
    openDialog(dialog);
}

void showScanLine(QLabel* line, const Language& language, bool empty)
{
    if (empty) {
        line->setText(language.pick(u"Entez Code Bar Du Produit", u"أدخل الرمز الشريطي للمنتج"));
        line->setStyleSheet(
            QStringLiteral("color: %1;").arg(readableOnTheme(QColor(0xd32f2f)).name()));
    } else {
        line->setText(language.pick(u"expl :25025115272752 ", u"مثال:25025115272752 "));
        // An empty stylesheet removes the red, so the example takes the default colour.
        line->setStyleSheet(QString());
    }
}

void showRefusal(QWidget* screen, const Language& language, const QString& title,
                 const QString& text)
{
    Notice::show(screen, title, text, language.pick(u"oki", u"نعم"));
}

void tellSellerOver(QWidget* screen, const Language& language, const QString& title,
                    const QString& text, std::function<void()> done)
{
    // findChildren searches the whole tree below screen, so a prompt nested inside another child
    // counts too.
    for (const CounterPrompt* prompt : screen->findChildren<CounterPrompt*>()) {
        if (prompt->isVisible()) {
            showRefusal(screen, language, title, text);
            return;
        }
    }
    // The button's index is ignored because there is only one button; done may be empty.
    QuestionSeam::ask(screen, {title, text, {language.pick(u"oki", u"نعم")}},
                      [done = std::move(done)](int) {
                          if (done)
                              done();
                      });
}

} // namespace shop
