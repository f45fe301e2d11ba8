#pragma once

#include "records/serverrow.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include <QDialog>
class QLineEdit;
class QWidget;

namespace shop {

class Language;

// What one lookup of a bon number found.
struct BonLookup {
    QList<ServerRow> recupiration; // the bon's sale lines, in list order
    double total = 0;              // sum of prixt x qt over those lines
    double owed = 0;               // sum of prixt - cridii over the bon's credit rows
    std::optional<QString> client; // `nom` of the last credit row of the bon
    bool ended = false;            // a row without its amount at all ended the lookup
};

// Where the sale lines of each bon number are, in list order: built once per load of the
// lines, so that a keystroke of the recall reads only the lines of the bon typed.
using BonIndex = QHash<QString, QList<qsizetype>>;
BonIndex indexBons(const QList<ServerRow>& ventelist2);

// recupe and recupecridi: the lines whose `numbon` is the text exactly, and the credit rows
// of that bon. A line or credit row whose amounts do not read as reals is skipped; one whose
// amount is missing altogether ends the lookup.
BonLookup lookUpBon(const QList<ServerRow>& ventelist2, const BonIndex& index,
                    const QList<ServerRow>& cridilist, const QString& text);

// What the customer paid: the total less what is owed, nothing when nothing is owed.
double paidAmount(double total, double owed);

// print_facture: the lines of today's `venteau` that carry the bon number, in order.
QList<ServerRow> print_facture(const QList<ServerRow>& venteau, const QString& numbon);

// The preferences a reprinted ticket carries, as the home read them.
struct ReprintShop {
    QString boutique;
    QString typedeboutique;
    QString facebook;
    QString telephone;
    QString logo;
    QString user;
};

// Prints the roll ticket of one of today's purchases again: with the size column in a
// clothing shop, and then `afterSizes` runs once its print dialog has closed. A ticket whose
// amounts do not read prints nothing and the user is told.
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
    const BonLookup& last() const { return m_last; }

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
    BonIndex m_index;
    QList<ServerRow> m_cridilist;
    QString m_bonCode;
    BonLookup m_last;
    int m_pending = 0;     // answers still awaited by the running reload
    bool m_again = false;  // a reload was asked while one ran
    QPointer<QDialog> m_entry;
    QPointer<QDialog> m_ticket;
};

} // namespace shop
