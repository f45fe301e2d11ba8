/*
 * Sets up a named Qt core application and returns what runCommandLine makes of its arguments as
 * the process exit code.
 */
#include "cli.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Must exist before QCoreApplication::arguments() is called, since that reads the command line
    // given here.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("shop-server"));
    return shop::server::runCommandLine(QCoreApplication::arguments());
}
