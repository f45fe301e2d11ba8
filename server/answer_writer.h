#pragma once

#include "http_types.h"

class QHttpServerResponder;

namespace shop::server {

// Sends a response: status line and headers (Content-Type, Content-Length and the response's
// own), then the body straight from its one buffer, a slice at a time as the socket drains. A
// whole-list answer can be hundreds of megabytes: it is neither copied into the socket's buffer
// whole nor sent in small pieces.
void writeAnswer(Response response, QHttpServerResponder& out);

} // namespace shop::server
