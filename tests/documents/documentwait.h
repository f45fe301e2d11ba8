#pragma once

#include "documents/documentscreen.h"

#include <QSignalSpy>

namespace shop::testing {

// The document a screen's preview shows, once its pending build has finished.
inline QByteArray shown(DocumentScreen& screen)
{
    if (screen.preview()->isBuilding()) {
        QSignalSpy built(screen.preview(), &PagePreview::rebuilt);
        built.wait(5000);
    }
    return screen.preview()->pdf();
}

} // namespace shop::testing
