#pragma once

#include <QString>
#include <QStringList>

namespace shop {

// Starts program with arguments as a separate process that outlives this one. A failure to
// start is written to the console and answered false.
bool launchDetached(const QString& program, const QStringList& arguments);

// The same for the running executable itself.
bool relaunchSelf(const QStringList& arguments);

// What a counter's "vente rapide" starts the program again with.
QStringList quickSaleArguments();

// Whether this instance is a quick-sale window: it then offers its own way out, since it
// covers the counter full screen and, without a window manager, nothing else closes it.
// Told once at start from the program's arguments.
bool isQuickSaleWindow();
void setQuickSaleWindow(bool quickSale);
bool startedAsQuickSale(const QStringList& arguments);

} // namespace shop
