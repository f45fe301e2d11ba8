#pragma once

#include <QString>

#include <functional>

class QDialog;

namespace shop::testing {

// Installs the application-wide dialog check (done at start in every widget test).
void watchDialogs();

// What happens to a dialog fault: by default the run stops with the fault's text; a test that
// walks dialogs on purpose collects them instead.
std::function<void(const QString& fault)>& dialogFaultHandler();
void report(const QString& fault);

// Whether the dialog, its window frame included, lies wholly on its screen's free area
// (reported when not).
bool checkOnScreen(const QDialog* dialog);

} // namespace shop::testing
