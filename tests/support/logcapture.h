#pragma once

#include <QStringList>

namespace shop::testing {

// Every console message of the test program from startLogCapture() to stopLogCapture(); the
// messages are still printed as usual.
void startLogCapture();
void stopLogCapture();
QStringList& capturedLog();

} // namespace shop::testing
