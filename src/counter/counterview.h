#pragma once

#include <QColor>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace shop {

class Language;
class ScreenShares;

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

// The line under the scan field: the example barcode, or, for an empty field, its message in red.
void showScanLine(QLabel* line, const Language& language, bool empty);

} // namespace shop
