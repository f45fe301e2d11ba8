#pragma once

#include "records/localserver.h"
#include "records/serverrow.h"
#include "widgets/language.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace shop {

class CreditPayment;
class ListModel;
class ListTable;
class SuggestionField;
struct CreditSlipData;

// The credit accounts: every credit row, or the rows of a client chosen by part of the client
// key, with what each has paid and still owes; the outstanding and paid totals of all clients
// and of the chosen client. A client's row can take a payment (which settles a row paid in one
// go), a new paid total, or be deleted; the credit slip prints the client's rows or every open
// row. Open to every user.
class cridi : public QWidget
{
    Q_OBJECT
public:
    explicit cridi(QWidget* parent = nullptr);
    ~cridi() override;

    SuggestionField* searchField() const { return m_search; }
    ListTable* allTable() const { return m_allTable; }
    ListTable* clientTable() const { return m_clientTable; }
    // The table in sight: the client's rows once a client has some, every row before.
    ListTable* shownTable() const;
    QLabel* nameLabel() const { return m_name; }
    QLabel* message() const { return m_message; }
    // 0 all-clients outstanding, 1 all-clients paid, 2 client outstanding, 3 client paid.
    QLabel* totalLabel(int i) const { return m_totals[i]; }

    // State.
    const QList<ServerRow>& rows() const { return test; }
    const QList<ServerRow>& allRows() const { return testtt; }
    // The client table's rows, which the " Print" slip prints.
    const QList<ServerRow>& clientRows() const;
    bool listsLoaded() const { return m_testIn && m_testttIn; }

    // A suggestion chosen: the rows of that client key in the list loaded last.
    void chooseClient(const QString& telephone);
    // The row menu's entries on row `position` of the client table.
    QDialog* openPayment(int position);
    QDialog* openPaidTotal(int position);
    void deleteRow(int position);
    // " Print" and " imprimer tout".
    void printClient();
    void printAll();

signals:
    void listsRead();
    // A payment's posts, a new paid total or a delete have all been written, and the tables
    // and figures show the rows as the server now holds them.
    void written();
    // The print request of a slip has ended (printed, abandoned or refused).
    void printEnded();

protected:
    // Shown again (back from another screen: the archive after an import, say), the lists and
    // totals are read again: the server answers an unchanged list in a few bytes.
    void showEvent(QShowEvent* event) override;

private:
    void gedata();
    void gedataaa(std::function<void()> then = {});
    void redrawTotals();
    void say(const QString& text);
    QDialog* amountDialog(int position, bool payment);
    // The dialog of row `id` says so when the rows as stored show it closed by its line's
    // return (its OK then off).
    void sayIfClosed(QDialog* dialog, const QString& id);
    // The dialog shows how `payment` goes and closes once it is stored.
    void attach(QDialog* dialog, CreditPayment* payment);
    // The screen follows `payment` to its end, whether or not a dialog shows it.
    void follow(CreditPayment* payment);
    // After a change: both lists read again, the client's rows and figures as stored.
    void reloadAfterChange();
    // The client's rows and figures as the server now holds them.
    void showStored(std::function<void()> then = {});
    // What tells the payments of `rows` left unfinished (by an earlier run, say) and how to
    // finish them, with nothing to type again; empty when there is none.
    QString keptPayments(const QList<ServerRow>& rows) const;
    // A payment stopped half way, and how to finish it.
    QString unfinished(const CreditPayment& payment) const;
    // A payment dialog that follows its payment is open: it tells the payment's news itself.
    bool dialogFollowsAPayment() const;
    // A payment refused whole (its row closed meanwhile): nothing of it is stored.
    QString refused(const QString& french, const QString& arabic) const;
    // The chosen client's figures over the rows her table shows.
    void recountClient();
    // The payment of that row not yet stored whole, told on the screen; null when none.
    CreditPayment* pendingPayment(const QString& id);
    void confirmPaidTotal(QDialog* dialog, const QString& id);
    // Why the server refused a write on row `id`, from the rows as last read: its line taken
    // back, or a payment landed meanwhile. None when the row is gone.
    std::optional<QString> refusalOf(const QString& id) const;
    void sayWhyRefused(QDialog* dialog, const QString& id);
    QString beingChecked(const CreditPayment& payment, const QString& french,
                         const QString& arabic) const;
    void setPaidInTable(const QString& id, const QString& total);
    // Takes a row out of the client's table; every row is shown once none is left.
    void dropClientRow(const QString& id);
    // The client's rows as `fresh` (a new read) has them; rows gone from it leave the table.
    void refreshClientRows(const QList<ServerRow>& fresh);
    void printSlip(const QList<ServerRow>& rows);
    QString t(const QString& french, const QString& arabic) const
    {
        return m_language.pick(french, arabic);
    }

    Language m_language;
    QColor m_theme;
    QString m_boutique;
    struct ShopValues {
        QString telephone, facebook, logo, user;
    } m_shop;

    QList<ServerRow> test;   // every credit row, reloaded after each choice and change
    QList<ServerRow> testtt; // every credit row, for the all-clients totals
    bool m_testIn = false, m_testttIn = false;
    qint64 m_allOutstanding = 0, m_allPaid = 0;
    double m_clientOutstanding = 0, m_clientPaid = 0;
    QString m_totalText; // the paid-total dialog keeps its text from one opening to the next
    QList<const CreditPayment*> m_followed;

    SuggestionField* m_search = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_message = nullptr;
    ListModel* m_allModel = nullptr;
    ListModel* m_clientModel = nullptr;
    ListTable* m_allTable = nullptr;
    ListTable* m_clientTable = nullptr;
    QStackedWidget* m_area = nullptr;
    QLabel* m_totals[4] = {};
    QHBoxLayout* m_totalsRow = nullptr; // the two columns of totals
};

} // namespace shop
