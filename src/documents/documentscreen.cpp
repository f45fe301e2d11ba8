#include "documents/documentscreen.h"

#include <QVBoxLayout>

namespace shop {

DocumentScreen::DocumentScreen(const PreviewSettings& settings, QWidget* parent) : QWidget(parent)
{
    // The preview builds on the next turn of the event loop, once the screen is complete.
    m_preview = new PagePreview(
        [this](const QPageLayout& proposed) { return _generatePdf(proposed); }, settings, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview);
}

PreviewSettings ticketPreviewSettings()
{
    PreviewSettings settings;
    settings.pageMargin = 5;
    settings.padding = 0;
    return settings;
}

} // namespace shop
