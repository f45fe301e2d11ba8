#pragma once

#include "counter/returnsrules.h"
#include "records/salerecord.h"
#include "records/serverrow.h"
#include "records/takeback.h"
#include "widgets/language.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

#include <QLabel>

class QDialog;
class QLineEdit;
class QWidget;

namespace shop {

// What a counter lends its return, defect and bon dialogs.
struct ReturnsHost {
    QWidget* screen = nullptr; // the counter: parent of the dialogs, its window gives the sizes
    Language language = Language::arabic();
    bool clothing = false; // shop kind "vetement"
    // The values of a sale line that come from the counter: seller, client name and phone.
    std::function<sale::Seller()> seller;
    // Every sale line (datavente) and its reload, for the bon lookup.
    std::function<const QList<ServerRow>&()> sales;
    std::function<void()> reloadSales;
    // The catalogue (test) and its reload, which reloads the sale lines too.
    std::function<const QList<ServerRow>&()> catalogue;
    std::function<void()> reloadCatalogue;
    // Optional: the catalogue asked for again, `then` run once it has answered (or failed).
    std::function<void(std::function<void()> then)> catalogueThen;
    std::function<void()> focusScan;
    // Optional: a return line was recorded (the first counter empties its credit name).
    std::function<void()> returnRecorded;
    // Optional: the defect and bon buttons were pressed (the second counter reloads its
    // clients then).
    std::function<void()> opening;
    // Optional: the gathered bon to reprint, its total above 0 and its number a whole number.
    // Without it "Print" only gathers (the second counter prints nothing).
    std::function<void(const sale::BonGathering& bon, qint64 number)> reprint;
};

// What both counters lend alike: their screen, language and shop kind, the seller's values
// (members of `screen`), and their lists of sale lines and catalogue rows with their reloads.
struct CounterLists {
    QWidget* screen = nullptr;
    Language language = Language::arabic();
    bool clothing = false;
    const QString* user = nullptr;
    const QString* nomvente = nullptr;
    const QString* telephonevente = nullptr;
    const QList<ServerRow>* sales = nullptr;
    std::function<void()> reloadSales;
    const QList<ServerRow>* catalogue = nullptr;
    std::function<void()> reloadCatalogue;
    std::function<void()> focusScan;
};
ReturnsHost returnsHost(const CounterLists& counter);

// The returns of one counter: a sold product taken back by its barcode, a defective item
// reported to its supplier, and a past purchase found by its bon number, whose lines can be
// taken back one by one and whose ticket can be printed again.
//
// The desk keeps the counter's sale lines for returns (ventelist2) and its credit rows
// (cridilist), each loaded one at a time with at most one further load waiting.
class ReturnDesk : public QObject
{
    Q_OBJECT
public:
    // Which counter: the first keeps its return dialogs open for the next product.
    enum class Counter { First, Second };

    ReturnDesk(ReturnsHost host, Counter counter, QObject* parent = nullptr);

    const QList<ServerRow>& returnLines() const { return ventelist2; }
    const QList<ServerRow>& creditRows() const { return cridilist; }
    // The sold lines taken back since the counter opened, by idd.
    const QSet<QString>& returned() const { return m_returned; }

    // Loads of ventelist2 and cridilist; `done` runs once that load has answered (or failed).
    void gedata2(std::function<void()> done = {});
    void getlistcridi(std::function<void()> done = {});

    // The dialogs: "Retour" (F3, any quantity) or "Retour un  produit" (quantity 1).
    void openReturn(returns::Quantity quantity);
    void openDefect();
    void openBon();

    // Reloads the sale lines and credit rows, then gathers the bon once both have answered.
    void recall(const QString& bon, std::function<void(const sale::BonGathering&)> done);
    // The bon held in the lists as last loaded (a reload starts, not awaited).
    sale::BonGathering gatherHeld(const QString& bon);
    // The second counter's app-bar recall "Recupiration des bons": each change of its field
    // gathers the bon typed; the dialog closes once one adds up to more than 0.
    void openRecall();

    // The dialog shown, if any (for tests and the manual check).
    QDialog* dialog() const { return m_dialog; }
    // Why the last post of the open dialog failed; empty when none did.
    QString message() const;

signals:
    // A sold line was taken back (both posts succeeded), by its idd.
    void lineReturned(const QString& idd);
    // A defect was recorded.
    void defectRecorded();
    // A bon was gathered for a reprint.
    void bonGathered(const sale::BonGathering& bon);

private:
    void showFailure(const QString& text);
    struct Load {
        bool running = false;
        bool again = false;
        QList<std::function<void()>> waiting;
    };
    void load(const QString& script, QList<ServerRow> ReturnDesk::*list, Load& state,
              std::function<void()> done);

    QDialog* fieldDialog(const QString& name, const QString& title, const QString& hint,
                         double width, double height, QLineEdit*& field);
    void tryReturn(QLineEdit* field, returns::Quantity quantity, bool onEnter);
    // Takes back the line of one whole code, or says why none: the field is emptied at once
    // for the next code, and gets the code back only when its return failed.
    // A code the lines held do not return is looked up again once the lines are reloaded
    // (`reloaded`), and only then refused.
    void returnCode(const QString& code, QPointer<QLineEdit> field, returns::Quantity quantity,
                    bool reloaded = false);
    // Takes back the sold line found at `position` of the lines held, for code `text`.
    void returnAt(const ServerRow& sold, qsizetype position, const QString& text,
                  QPointer<QLineEdit> field, returns::Quantity quantity);
    // The short list of the code's open lines that differ: `done` gets the line picked and
    // its position, or none when the seller gave up.
    void pickLine(const QList<std::pair<ServerRow, qsizetype>>& lines,
                  std::function<void(const ServerRow*, qsizetype)> done);
    // One line of that list: day, time, client, size, price and what was paid.
    QString choiceText(const ServerRow& line) const;
    // The one return operation (sale::takeBackLine); a fault is shown under the field.
    void takeBack(const ServerRow& sold, qsizetype position, bool recordLine,
                  std::function<void(const sale::TakeBack&)> done, int tries = 0);
    // A return whose step had no answer is checked again this often, this far apart.
    static constexpr int kCheckTries = 20;
    static constexpr int kCheckPause = 1500; // ms
    // "Retourné : Jean (M) × 1".
    QString takenBackLine(const ServerRow& sold) const;
    // What the returns of one burst took back, line by line, and the sum to hand back; the
    // codes it refused, each with why.
    struct Gathered {
        QStringList lines;
        qint64 handBack = 0;
        QStringList refused;
    };
    QString gatheredText(const Gathered& gathered) const;
    // What was taken back while the return dialog's notice is up: a notice gone (closed,
    // gone by itself or replaced) starts it afresh.
    Gathered& gathering();
    // That notice over the counter: the sum to hand back, the refusals (`refusal` joins
    // them when given), then the lines taken back.
    void sayReturns(const QString& refusal);

    void tryDefect(QLineEdit* field, bool onEnter);
    void lookUpBon(QLineEdit* field);
    void enterBon(QLineEdit* field);
    // The lines of `bon` among `lines` (indexed by `index`) not taken back already.
    QList<ServerRow> bonLines(const QList<ServerRow>& lines, returns::LineIndex& index,
                              const QString& bon);
    void showBon(const QString& bon, const QList<ServerRow>& lines);
    void print(const QString& bon);
    sale::BonGathering bonOf(const QString& bon);

    ReturnsHost m_host;
    Counter m_counter;
    QList<ServerRow> ventelist2; // sale lines searched by the returns and the reprint
    QList<ServerRow> cridilist;  // credit rows (crid1.php)
    Load m_linesLoad, m_creditLoad;
    returns::LineIndex m_soldByCodebar{QStringLiteral("codebar")};
    returns::LineIndex m_catalogueByCodebar{QStringLiteral("codebar")};
    returns::LineIndex m_salesByBon{QStringLiteral("numbon")};
    returns::LineIndex m_linesByBon{QStringLiteral("numbon")};
    QSet<QString> m_returned;    // idd of the lines taken back here
    sale::TakeBackKeys m_keys;   // write keys of the returns under way, by sold idd
    bool m_posting = false;      // a return or defect is on its way
    bool m_linesAwaited = false; // the return dialog waits for the lines as they now stand
    int m_tries = 0;             // returns sent, so a late list does not send one again
    QStringList m_queued;        // whole codes scanned while a return was on its way, in order
    QPointer<QDialog> m_dialog;
    QPointer<QLabel> m_message; // under the field of the open dialog: why a post failed
    Gathered m_gathered;        // taken back while the return dialog's notice is up
    QPointer<QWidget> m_gatherNotice;
};

} // namespace shop
