#pragma once

#include <QString>
#include <QStringList>

namespace shop {

// Starts program with arguments as a separate process that outlives this one. A failure to
// start is written to the console and answered false.
bool launchDetached(const QString& program, const QStringList& arguments);

// The same for the running executable itself.
bool relaunchSelf(const QStringList& arguments);

} // namespace shop
