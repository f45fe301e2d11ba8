#pragma once

#include "records/serverrow.h"
#include "widgets/counterprompt.h"

#include <QColor>
#include <QList>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QObject;
class QWidget;
class QToolButton;

namespace shop {

class Language;
class ScreenShares;
class SuggestionField;

// What both counters lay alike: their outlined fields, the line under the scan field and the
// buttons of their button rows.

// One command of a counter's button row.
struct CounterAction {
    const char* name;
    const char16_t* french;
    const char16_t* arabic;
    const char* icon;
    QColor colour;
    std::function<void()> run;
};

// The button of `action`: a white icon of `iconShare` of the width on its coloured box, the
// pair of texts as its tooltip. A press returns the keyboard focus to the scan field first.
QToolButton* counterButton(ScreenShares* shares, const Language& language,
                           const CounterAction& action, double iconShare,
                           std::function<void()> focusScan);

// A field with a black outline of width 1 and that corner radius.
QLineEdit* outlinedField(QLineEdit* field, int radius);

// The type-ahead field of a counter, outlined with that corner radius: products by name or
// price; a pick hands its barcode to `pick`, run with `context` alive.
SuggestionField* productSearch(const Language& language, int radius, QObject* context,
                               std::function<void(const QString& codebar)> pick);

// The size dialog of line `row` of `cart`, which `screen` holds: its label names the line's
// product and its size ("null" when it has none); "ok" gives the line the size typed, the empty
// one too (joining the product's line of that size, when it has one), closes the dialog and
// runs `done`. `guard` keeps the codes scanned while it is open out of the size.
void openLineSize(QWidget* screen, const Language& language, QList<ServerRow>& cart, qsizetype row,
                  std::function<void()> done, CounterPrompt::ScanGuard guard);

// The quantity prompt of both counters: how many more pieces the cart line of identity `key`
// takes. It opens empty (a number kept from an earlier line would be taken by a scanner's
// Enter) and keeps scans out with `guard`. A number past what the line may still take is
// refused with its message; otherwise `apply` gets the line's place and the typed text, and
// answers a refusal to show, the prompt staying open, or nothing, and the prompt closes. A
// line no longer in the cart closes it.
void openQuantityPrompt(
    QWidget* screen, const Language& language, const QString& button,
    CounterPrompt::ScanGuard guard, const QList<ServerRow>& cart, const QString& key,
    std::function<std::optional<QString>(qsizetype at, const QString& typed)> apply);

// A refusal or failure that a counter's recording tells the seller ("Produit déjà enregistré",
// a sale not recorded): a notice over `screen` that never takes the keyboard, so the code
// scanned next still reaches the cart.
void showRefusal(QWidget* screen, const Language& language, const QString& title,
                 const QString& text);

// What a counter tells the seller that asks nothing of them: a dialog with "oki", which runs
// `done` once closed. While a prompt of the counter is open it is a notice instead: nothing
// modal may open under a prompt, where it would stop every key and click unseen.
void tellSellerOver(QWidget* screen, const Language& language, const QString& title,
                    const QString& text, std::function<void()> done);

// The line under the scan field: the example barcode, or, for an empty field, its message in red.
void showScanLine(QLabel* line, const Language& language, bool empty);

} // namespace shop
