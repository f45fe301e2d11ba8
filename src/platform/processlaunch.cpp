/*
 * Starts separate processes, among them this executable again with the quick-sale flag, and holds
 * a process-wide flag saying whether this instance is a quick-sale window. The flag is a plain
 * global with no locking, written by setQuickSaleWindow and read by isQuickSaleWindow.
 */
#include "platform/processlaunch.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>

namespace shop {
namespace {

Q_LOGGING_CATEGORY(lcLaunch, "shop.launch")

const QString kQuickSale = QStringLiteral("--vente-rapide");
bool quickSaleWindow = false;

} // namespace

bool launchDetached(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty()) {
        qCWarning(lcLaunch) << "no program to start";
        return false;
    }
    // The QProcess object only carries the settings for the start; a detached process keeps
    // running after this local object is destroyed at return.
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

QStringList quickSaleArguments()
{
    // The flag is followed by a value, but startedAsQuickSale looks only for the flag itself, so
    // the value is never checked.
    return {kQuickSale, QStringLiteral("1")};
}

bool isQuickSaleWindow()
{
    return quickSaleWindow;
}

void setQuickSaleWindow(bool quickSale)
{
    quickSaleWindow = quickSale;
}

bool startedAsQuickSale(const QStringList& arguments)
{
    // The first argument is the program itself.
    return arguments.indexOf(kQuickSale, 1) > 0;
}

} // namespace shop
