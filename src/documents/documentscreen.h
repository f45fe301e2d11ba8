#pragma once

#include "documents/documentpreferences.h"
#include "platform/pagepreview.h"

#include <QWidget>

namespace shop {

// A printed document shown as a screen: its whole view is a print preview of one PDF that
// it lays out from the values its opener passed and the preferences it read when it opened.
// The preview asks for the document whenever it needs it (first showing, a change of
// orientation or format, printing) and shows the error's message instead of the pages when
// it cannot be built. A document screen stores nothing.
class DocumentScreen : public QWidget
{
    Q_OBJECT
public:
    PagePreview* preview() const { return m_preview; }

    // The document builder: lays the document out anew from the constructor values and the
    // preferences. The proposed format is ignored: each document keeps its own page format.
    virtual Result<pdf::Document> _generatePdf(const QPageLayout& proposed) const = 0;

protected:
    DocumentScreen(const PreviewSettings& settings, QWidget* parent);

private:
    PagePreview* m_preview;
};

// Preview settings of the roll documents: no format choice, no name, 5 points round the page.
PreviewSettings ticketPreviewSettings();

} // namespace shop
