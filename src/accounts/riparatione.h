#pragma once

#include "records/localserver.h"
#include "records/serverrow.h"
#include "widgets/language.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace shop {

class ListModel;
class ListTable;
class SuggestionField;

// The repair list of a phone shop: a client's repair orders found by name ("recherche") or
// picked from the proposals by phone, the open and repaired counts, and the money button that
// marks a repair done and records its delivery as a sale line. The screen loads once when it
// opens: a repair marked done keeps its marks and the counts until it is opened again.
// Every "oui" first reads the repair as the server holds it: one another list (or an earlier
// opening) marked done is not marked again, and gets its sale line only when the sale lines
// lack it, once.
class riparatione : public QWidget
{
    Q_OBJECT
public:
    // withBack: pushed over another screen, its bar leads with a back arrow before the logout.
    explicit riparatione(bool withBack = false, QWidget* parent = nullptr);

    // The list's columns, as its table declares them.
    enum Column { Modele, Prix, Date, DateRetour, Problem, Operation };

    SuggestionField* searchField() const { return m_search; }
    QPushButton* searchButton() const { return m_recherche; }
    ListTable* table() const { return m_table; }
    QString clientName() const { return m_clientName; }
    QString clientPhone() const { return m_clientPhone; }
    const QList<ServerRow>& shown() const { return nom_de_produit; }
    int openCount() const { return m_open; }
    int repairedCount() const { return m_repaired; }

    // "recherche" with the search field's text.
    void recherche();
    // A proposal of that phone picked.
    void pickPhone(const QString& phone);
    // The money button of a listed row: the dialog that marks it done.
    QDialog* markDone(int row);

signals:
    void listLoaded();
    void counted();
    // The "oui" of a delivery dialog has had every answer it waited for.
    void markFinished();
    // A repair's posts went out or had their answers.
    void sendingChanged();

private:
    // How far the delivery of one row went in this screen's life.
    struct Delivery {
        bool stateStored = false; // modrip.php answered
        bool lineStored = false;  // the delivery's sale line answered
        FormFields line;
        QByteArray stateKey;
        QByteArray lineKey;
    };

    void build(bool withBack);
    QWidget* buildAppBar(bool withBack);
    void gedata();
    void gedataaa();
    void redraw();
    // "oui": reads the repair as the server holds it, then marks it and sends its line, or
    // only what of it is missing.
    void confirm(QDialog* dialog, QLabel* message, const ServerRow& row);
    void postState(QPointer<QDialog> dialog, QPointer<QLabel> message, const ServerRow& row);
    // A row the server has as repaired (`repairs`: every row as it holds them): its delivery
    // line is sent when the sale lines lack it.
    void completeDelivery(QPointer<QDialog> dialog, QPointer<QLabel> message, const ServerRow& row,
                          const FormFields& line, const QList<ServerRow>& repairs);
    void postLine(QPointer<QDialog> dialog, QPointer<QLabel> message, const QString& id);
    void setSending(const QString& id, bool sending);
    // The repair `id` shown delivered in the list.
    void markDelivered(const QString& id);
    // Shows the message in the dialog, if it is still open, and ends the press.
    void tell(QPointer<QDialog> dialog, QPointer<QLabel> message, const QString& french,
              const QString& arabic);

    QList<ServerRow> test;           // every row of the first load
    QList<ServerRow> nom_de_produit; // the chosen rows
    int m_open = 0;
    int m_repaired = 0;
    QString m_clientName;
    QString m_clientPhone;
    QString m_shopName;
    QHash<QString, Delivery> m_deliveries; // by row `id`
    QSet<QString> m_inFlight;              // rows whose posts have not all answered

    Language m_language;
    SuggestionField* m_search = nullptr;
    QPushButton* m_recherche = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_openLabel = nullptr;
    QLabel* m_repairedLabel = nullptr;
    QStackedWidget* m_listStack = nullptr;
    ListModel* m_model = nullptr;
    ListTable* m_table = nullptr;
};

} // namespace shop
