#pragma once

#include "sales/clientbons.h"
#include "widgets/listtable.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QDialog;
class QLabel;
class QStackedWidget;

namespace shop {

class DayPicker;
class SuggestionField;

// A client's purchase slips: the client picked by phone, one row per bon with its total, open
// credit and date; a tap on a row shows the bon's lines, its red icon deletes the bon. A day
// picked in the calendar narrows the listed bons to that day; picking a client lists all again.
class ckientachat : public QWidget
{
    Q_OBJECT
public:
    explicit ckientachat(QWidget* parent = nullptr);

    // Reads every sale line of client sales into `test`, then the credit rows, which say what
    // was paid later on a line sold on credit; a failed read keeps what it had.
    void gedata();
    // A client chosen in the drop-down.
    void chooseClient(const QString& nom, const QString& phone);
    // The bon detail of a listed bon.
    QDialog* openBon(int position);
    // Asks, then deletes a listed bon, unless other clients' lines carry its number.
    void deleteBon(int position);
    DayPicker* openDayPicker();

    SuggestionField* clientField() const { return m_field; }
    const QList<bons::ClientBon>& listed() const { return m_listed; }
    ListTable* table() const { return m_table; }
    QString clientText() const;

signals:
    void linesLoaded();
    void bonDeleted();

private:
    void showBons();
    void pickDay(const QDate& day);

    QList<ServerRow> test;
    QList<ServerRow> m_credits;
    bons::ClientPurchases m_purchases;
    QList<bons::ClientBon> m_listed;
    QString client_name;
    QString client_phone;
    std::optional<QDate> m_pick;

    SuggestionField* m_field = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_phone = nullptr;
    ListModel* m_model = nullptr;
    ListTable* m_table = nullptr;
    QStackedWidget* m_area = nullptr; // the "start the server" text until the lines arrive
};

} // namespace shop
