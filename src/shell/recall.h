#pragma once

#include "counter/returnsrules.h"
#include "records/salerecord.h"
#include "records/serverrow.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace shop {

class Language;

// print_facture: the purchase of that bon number among today's `venteau`, gathered as the
// recall gathers it (the products kept, their total, what the credit rows `cridilist` still
// owe), so that the reprint and the recall show one purchase the same way.
sale::BonGathering print_facture(const QList<ServerRow>& venteau, const QList<ServerRow>& cridilist,
                                 const QString& numbon);

// The preferences a reprinted ticket carries, as the home read them.
struct ReprintShop {
    QString boutique;
    QString typedeboutique;
    QString facebook;
    QString telephone;
    QString logo;
    QString user;
};

// Prints the roll ticket of one of today's purchases again, once the credit rows are read
// afresh (a credit given since the home opened counts): with the size column in a clothing
// shop, and then `afterSizes` runs once its print dialog has closed. A ticket that cannot be
// printed, or credit rows that cannot be read, print nothing and the user is told.
void reprintBon(const QList<ServerRow>& venteau, const QString& numbon, const ReprintShop& shop,
                QWidget* context, const Language& language, std::function<void()> afterSizes);

// The home's purchase recall: the entry dialog where a bon number is typed or scanned, the
// sale lines and credit rows it searches, and the ticket of the purchase found.
class BonRecall : public QObject
{
    Q_OBJECT
public:
    struct Shop {
        QString boutique;
        QString typedeboutique;
    };

    BonRecall(const Shop& shop, QWidget* home);

    const QList<ServerRow>& ventelist2() const { return m_ventelist2; }
    const QList<ServerRow>& cridilist() const { return m_cridilist; }
    QString bonCode() const { return m_bonCode; }
    // What the last lookup gathered.
    const sale::BonGathering& last() const { return m_last; }

    // Loads the sale lines and the credit rows (when the home opens, at each lookup, after a
    // ticket). One reload runs at a time; one asked meanwhile runs after it.
    void reload();
    // Opens the entry dialog with the kept bon text.
    void open(const Language& language);
    // One lookup with the whole current text: opens the ticket when the bon has a total.
    void lookup(const QString& text);

    QDialog* entryDialog() const { return m_entry; }
    QDialog* ticketDialog() const { return m_ticket; }

signals:
    // Both lists of a reload have arrived.
    void reloaded();

private:
    void gedata2();
    void getlistcridi();
    void loaded();
    void showTicket(qint64 numbon);
    void ok();

    Shop m_shop;
    QWidget* m_home;
    QList<ServerRow> m_ventelist2;
    returns::LineIndex m_byBon{QStringLiteral("numbon")};
    QList<ServerRow> m_cridilist;
    QString m_bonCode;
    sale::BonGathering m_last;
    int m_pending = 0;    // answers still awaited by the running reload
    bool m_again = false; // a reload was asked while one ran
    QPointer<QDialog> m_entry;
    QPointer<QDialog> m_ticket;
};

} // namespace shop
