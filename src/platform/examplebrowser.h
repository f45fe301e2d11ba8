#pragma once

#include <QUrl>
#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

namespace shop {

// The vendor's web banner: the BannerUrl page in an embedded browser, placed by a host screen
// in a card of its own. It takes nothing from its host and gives nothing back. It keeps the
// toolkit's standard light palette whatever the program's theme, for itself and its dialogs.
//
// "Not Initialized" shows until the browser is set up on the first turn of the event loop, and
// for good when no banner page is set (no browser view is made then); then, inside a 20-point
// margin, a frameless transparent card holds the page, with a thin progress bar over its top
// edge while a page loads. The browser itself comes from the engine's library (bannerengine.h).
// Pages cannot open windows, and a page's permission request is put to the user. When the browser
// engine's page process fails, an "Error" dialog tells its code and message and the banner goes
// back to "Not Initialized".
class ExampleBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit ExampleBrowser(QWidget* parent = nullptr);
    ~ExampleBrowser() override;

    bool isInitialised() const { return m_view != nullptr; }
    bool isLoading() const { return m_loading; }
    // The address the page last reported.
    QUrl lastUrl() const { return m_lastUrl; }

protected:
    bool event(QEvent* event) override;

private:
    // Writes "Not Initialized" in the ink that reads on what lies under the banner.
    void inkNotInitialised();
    void initPlatformState();
    void compositeView();
    void _onPermissionRequested(const QUrl& origin, int feature, const QString& name);
    void showEngineError(int code, const QString& message);
    void releaseView();

    QLabel* m_notInitialised = nullptr;
    QFrame* m_card = nullptr;
    QWidget* m_view = nullptr; // the browser engine's view
    QProgressBar* m_progress = nullptr;
    QUrl m_lastUrl;
    bool m_loading = false;
    bool m_inkDue = false;
};

} // namespace shop
