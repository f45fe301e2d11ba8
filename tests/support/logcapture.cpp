/*
 * Keeps a copy of each Qt console message while the capture handler is installed, then passes it
 * on to the handler that was installed before, when there is one.
 */
#include "logcapture.h"

#include <QtGlobal>

namespace shop::testing {
namespace {

QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    capturedLog().append(message);
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

QStringList& capturedLog()
{
    static QStringList log;
    return log;
}

void startLogCapture()
{
    g_previous = qInstallMessageHandler(capture);
}

void stopLogCapture()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
}

} // namespace shop::testing
