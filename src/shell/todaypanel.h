#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTableWidget;
class QToolButton;

namespace shop {

class Language;
class ServerRow;
class TodaySales;

// The home's end drawer of today's sales, over the home (a tap beside it closes it): the cloud
// copies (online) and the local lines with their search (offline), each in a section that opens on
// a tap. From either list a line is returned; from the offline list a purchase's ticket is printed
// again.
class TodayPanel : public QWidget
{
    Q_OBJECT
public:
    using Reprint = std::function<void(const QString& numbon)>;

    TodayPanel(TodaySales& sales, const Language& language, const QColor& accent, Reprint reprint,
               QWidget* parent = nullptr);

    // Opens the panel afresh: empty search, closed sections, the whole day; both lists are
    // asked again.
    void open();

    QLineEdit* searchField() const { return m_search; }
    QComboBox* keyBox() const { return m_key; }
    QTableWidget* onlineList() const { return m_online; }
    QTableWidget* offlineList() const { return m_offline; }
    QToolButton* onlineSection() const { return m_onlineToggle; }
    QToolButton* offlineSection() const { return m_offlineToggle; }
    QLabel* message() const { return m_message; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();
    void redraw();
    void showOnline();
    void showOffline();

    TodaySales& m_sales;
    Reprint m_reprint;
    QScrollArea* m_drawer = nullptr;
    QToolButton* m_onlineToggle = nullptr;
    QToolButton* m_offlineToggle = nullptr;
    QWidget* m_onlineBox = nullptr;
    QWidget* m_offlineBox = nullptr;
    QTableWidget* m_online = nullptr;
    QTableWidget* m_offline = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_key = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace shop
