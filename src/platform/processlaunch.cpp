#include "platform/processlaunch.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>

namespace shop {
namespace {

Q_LOGGING_CATEGORY(lcLaunch, "shop.launch")

} // namespace

bool launchDetached(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty()) {
        qCWarning(lcLaunch) << "no program to start";
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        qCWarning(lcLaunch).noquote()
            << "could not start" << program << ':' << process.errorString();
        return false;
    }
    return true;
}

bool relaunchSelf(const QStringList& arguments)
{
    return launchDetached(QCoreApplication::applicationFilePath(), arguments);
}

} // namespace shop
