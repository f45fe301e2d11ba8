#pragma once

#include "records/serverrow.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTime>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;

namespace shop {

class BonRecall;
class ClientDraft;
class HomeAppBar;
class Language;
class LogoButton;
class SideMenu;
class TodayPanel;
class TodaySales;

// The home screen: side menu of twelve pages with the shop's header (logo, user, clock, date),
// and the page area where the administrator gate puts the access-denied page in place of the
// pages reserved to the administrator.
class MyHomePage : public QWidget
{
    Q_OBJECT
public:
    explicit MyHomePage(QWidget* parent = nullptr);

    SideMenu* sideMenu() const { return m_menu; }
    QWidget* currentPage() const;
    QLabel* clockLabel() const { return m_clock; }
    QLabel* userLabel() const { return m_userLabel; }
    LogoButton* logoButton() const { return m_logo; }

    HomeAppBar* appBar() const { return m_appBar; }
    // The catalogue as last loaded, and the rows the low-stock (`reste`) and expiry (`reste2`)
    // rules select from it and the sale lines: the app bar's two counts.
    const QList<ServerRow>& test() const { return m_test; }
    const QList<ServerRow>& reste() const { return m_reste; }
    const QList<ServerRow>& reste2() const { return m_reste2; }

    // Loads the catalogue, then runs getventee.
    void gedata();
    // Loads the sale lines and recomputes both alert lists from scratch.
    void getventee();
    // The add-client dialog over the home screen, showing the texts kept here.
    void openAddClient();

    // Shows page i afresh; the page left is discarded with its state, except the counter's:
    // the counter is kept, carts and all, while other pages come and go, and built afresh
    // only when the language changed meanwhile and it holds no work.
    void showPage(int index);
    // The one-second tick: the clock changes when the minute does.
    void tick();

    // Today's sales (the end drawer) and the purchase recall by bon number.
    TodaySales* todaySales() const { return m_today; }
    TodayPanel* todayPanel() const { return m_todayPanel; }
    BonRecall* recall() const { return m_recall; }
    void openTodayPanel();
    void openRecall();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void getmotdepass();
    void getboutique();
    void getboutiquelist();
    void getall();
    QWidget* buildHeader();
    void buildAppBar(const Language& language);
    void buildTodayPanel(const Language& language);
    // Shows the menu, the app bar and today's panel in the language just chosen.
    void followLanguage();
    QWidget* buildCompactLogo();
    void openProfile();
    void recomputeAlerts();
    void showClock();

    // Preferences, read once when the screen opens.
    QString m_boutique;
    QString m_telephone;
    QString m_typedeboutique;
    QString m_motdepass;
    QString m_user;
    QString m_facebook;
    QString m_logoPath;
    QString m_langage;
    std::optional<qint64> m_stock;
    qint64 m_date = 0;
    QColor m_accent;

    QList<ServerRow> m_test;
    QList<ServerRow> m_datavente;
    QList<ServerRow> m_reste;
    QList<ServerRow> m_reste2;
    // The add-client dialog's six texts, kept until a post succeeds.
    ClientDraft* m_clientDraft; // the add-client texts, kept between openings

    QTime m_clockValue;
    HomeAppBar* m_appBar = nullptr;
    SideMenu* m_menu = nullptr;
    QStackedWidget* m_pages = nullptr;
    QPointer<QWidget> m_counter; // the counter page, kept while other pages are shown
    QString m_counterLanguage;   // the language it was built in
    QLabel* m_clock = nullptr;
    QLabel* m_dateLabel = nullptr;
    QLabel* m_userLabel = nullptr;
    LogoButton* m_logo = nullptr;
    LogoButton* m_compactLogo = nullptr;
    QTimer* m_timer = nullptr;
    TodaySales* m_today = nullptr;
    TodayPanel* m_todayPanel = nullptr;
    BonRecall* m_recall = nullptr;
};

} // namespace shop
