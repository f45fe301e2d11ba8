#pragma once

#include "records/localserver.h"
#include "sales/figures.h"
#include "widgets/language.h"

#include <QObject>

#include <functional>
#include <optional>

namespace shop {

// What the dashboard shows, at its starting values until the answers come in.
struct DashboardFigures {
    double beneanne = 0, venteanne = 0;          // this year's sales: profit, turnover
    double benemois = 0, ventemois = 0;          // this month's sales
    double benestockanne = 0, grosstockanne = 0; // lots entered this year: profit, purchase value
    double benestockmois = 0, grosstockmois = 0; // lots entered this month
    double totalstock = 0, grosstock = 0, grosstock2 = 0; // active lots at three prices
    // What those lots sold themselves, at their prices (returns left out): the stock less
    // these is what the shelves hold, as the stock screen counts it.
    double totalvente = 0, grosvente = 0, grosvente2 = 0;
    qint64 cridiclient = 0;
    qint64 nbproduit = 0;
    qint64 users = 0; // user accounts, 0 until their rows arrive
    dash::Seller plusmois{QStringLiteral("No"), 0};
    dash::Seller moinsmois{QStringLiteral("No"), 0};
    dash::Seller plusanne{QStringLiteral("fff"), 0};
    bool operator==(const DashboardFigures&) const = default;
};

// The dashboard's loads and the rules that turn each answer into figures on arrival. The
// loads overlap and answer in any order; once all are in the figures are the same whatever
// the order. A failed load leaves its figures at their starting values (console only).
//
// The period lines are kept only as units sold per barcode and the catalogue as barcodes and
// names: that is all the later computations read.
class DashboardState : public QObject
{
    Q_OBJECT
public:
    // How a load reaches the server; LocalServer::read unless a test answers instead.
    using Reader = std::function<void(const QString& script, QObject* context,
                                      LocalServer::ReadCallback done)>;

    explicit DashboardState(QObject* parent = nullptr);
    DashboardState(Reader reader, QObject* parent);

    // Starts the eight loads, none awaited: catalogue, year lines, month lines, credit rows,
    // user rows, language, lots of the year, lots of the month.
    void start();

    const DashboardFigures& figures() const { return m_figures; }
    // Loads asked and not answered yet.
    int pending() const { return m_pending; }
    // Unset until read; the screen shows Arabic until then.
    const std::optional<Language>& language() const { return m_language; }

    // Answer handlers, one per load.
    void onCatalogue(const ReadResult& answer);
    void onYearLines(const ReadResult& answer);
    void onMonthLines(const ReadResult& answer);
    void onAllLines(const ReadResult& answer);
    void onCredits(const ReadResult& answer);
    void onUsers(const ReadResult& answer);
    void onYearLots(const ReadResult& answer);
    void onMonthLots(const ReadResult& answer);

signals:
    // After each answer's handling.
    void changed();

private:
    void gedata();
    void getdata();
    void getttdata();
    void getventee();
    void gedataaa();
    void get_user();
    void getall();
    void getdatav();
    void gettdatav();
    void load(const char* script, void (DashboardState::*handler)(const ReadResult&));

    void calcule_plus_vente_par_anee();
    void calcule_ventes_par_mois();

    Reader m_reader;
    DashboardFigures m_figures;
    std::optional<Language> m_language;
    std::optional<QList<ServerRow>> test; // the catalogue
    dash::ActiveLots m_lots;              // its active lots
    quint64 m_lotsAnswer = 0;             // CatalogueFigures::answer of those lots
    std::optional<dash::Units> jour;      // this year's units per barcode
    std::optional<dash::Units> moisss;    // this month's
    // The catalogue answers handled so far, and the one the month's sellers were worked out
    // with: the same units with the same catalogue give the same sellers.
    quint64 m_catalogues = 0;
    quint64 m_monthSellersCatalogue = 0;
    int m_pending = 0;
};

} // namespace shop
