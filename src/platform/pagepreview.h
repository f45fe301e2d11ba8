#pragma once

#include "platform/printservice.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QPageSize>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QPdfDocument;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace shop {

// How a preview presents its document.
struct PreviewSettings {
    // Names the print job and the shared file; empty: "Document" and "document.pdf".
    QString documentName;
    // Formats the user may choose between; empty: no choice, and printing asks for the
    // size of the document's first page with margins of 0.5 cm.
    QList<QPageSize::PageSizeId> formats;
    // Margin round each page and padding round all pages, in points.
    double pageMargin = 8;
    double padding = 8;
};

// A print preview: shows the pages of a document fitted to the view - the first page whole,
// or as wide as the view for a long roll - (rendered anew, sharp
// at the screen's pixel ratio, whenever the view changes size or screen), with a toolbar to
// print it, share it and switch the proposed format between portrait and landscape. The
// document is laid out anew each time the preview needs it (first showing, a change of format
// or orientation, printing), by the builder it was given; when building fails the error's
// message stands in place of the pages.
class PagePreview : public QWidget
{
    Q_OBJECT
public:
    PagePreview(PrintService::Layout build, PreviewSettings settings, QWidget* parent = nullptr);
    ~PagePreview() override;

    QString jobName() const;
    QString fileName() const;
    // The format the preview proposes to the builder.
    QPageLayout proposedFormat() const;
    void setLandscape(bool landscape);
    void setFormat(QPageSize::PageSizeId format);

    // What is shown now: the bytes of the last build, or the message of its failure.
    QByteArray pdf() const { return m_pdf; }
    QString errorMessage() const { return m_error; }
    int pageCount() const;
    bool isBuilding() const { return m_buildPending; }

public slots:
    void rebuild();
    void print();
    void share();

signals:
    // A build finished, well or not.
    void rebuilt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildNow();
    void renderPages();
    void showPagesNearTheView();
    double fittingZoom() const;
    QPageLayout printFormat() const;

    PrintService::Layout m_build;
    PreviewSettings m_settings;
    QPageSize::PageSizeId m_format;
    bool m_landscape = false;
    bool m_buildPending = false;

    QByteArray m_pdf;
    QString m_error;
    QBuffer m_buffer;
    QPdfDocument* m_document = nullptr;

    QAction* m_printAction = nullptr;
    QAction* m_shareAction = nullptr;
    QAction* m_landscapeAction = nullptr;
    QComboBox* m_formatBox = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_errorLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QTimer* m_renderTimer = nullptr;
    QWidget* m_pagesWidget = nullptr;
    QVBoxLayout* m_pagesLayout = nullptr;
    QList<QLabel*> m_pages;    // one a page, its picture set while it is near the view
    QList<QSize> m_pagePixels; // each page's size in device pixels
    qreal m_pixelRatio = 1;
};

} // namespace shop
