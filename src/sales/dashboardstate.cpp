#include "sales/dashboardstate.h"

#include "records/clock.h"
#include "records/datepatterns.h"
#include "sales/answerpasses.h"
#include "settings/preferencestore.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDashboard, "shop.dashboard")

namespace shop {
namespace {

using dash::ProductKeys;

const QString kPrixg = QStringLiteral("prixg");
const QString kPriixbini = QStringLiteral("priixbini");
const QString kStock = QStringLiteral("stock");

// Logs why an answer's handling stopped; true when it did not.
bool handled(const char* what, const QString& error)
{
    if (error.isEmpty())
        return true;
    qCWarning(lcDashboard).noquote() << what << error;
    return false;
}

// What `rule` gives for an answer's rows, kept with that answer under `name`.
template <class T, class Rule> T kept(const ReadResult& answer, const char* name, Rule rule)
{
    const auto once = [&] { return rule(answer.rows); };
    return dash::keptWith<T>(
        answer.rows, QString::fromLatin1(name), [&](const RowStore&) { return once(); }, once);
}

// Profit and purchase value of lots.
const QList<ProductKeys>& lotKeys()
{
    static const QList<ProductKeys> keys = {{kPriixbini, kStock}, {kPrixg, kStock}};
    return keys;
}

dash::Partial<QList<double>> lotSums(const ReadResult& answer)
{
    return kept<dash::Partial<QList<double>>>(
        answer, "dash::lotSums",
        [](const QList<ServerRow>& rows) { return dash::sumProducts(rows, lotKeys(), false); });
}

} // namespace

DashboardState::DashboardState(QObject* parent)
    : DashboardState(
          [](const QString& script, QObject* context, LocalServer::ReadCallback done) {
              LocalServer::read(script, context, std::move(done));
          },
          parent)
{
}

DashboardState::DashboardState(Reader reader, QObject* parent)
    : QObject(parent), m_reader(std::move(reader))
{
}

void DashboardState::start()
{
    gedata();
    getdata();
    getttdata();
    gedataaa();
    get_user();
    getall();
    getdatav();
    gettdatav();
}

void DashboardState::load(const char* script, void (DashboardState::*handler)(const ReadResult&))
{
    const QString name = QString::fromLatin1(script);
    ++m_pending;
    m_reader(name, this, [this, name, handler](const ReadResult& answer) {
        --m_pending;
        if (!answer.ok()) {
            qCWarning(lcDashboard).noquote() << name << answer.error;
            return;
        }
        (this->*handler)(answer);
        emit changed();
    });
}

void DashboardState::gedata()
{
    load("vessale.php", &DashboardState::onCatalogue);
}
void DashboardState::getdata()
{
    load("year.php", &DashboardState::onYearLines);
}
void DashboardState::getttdata()
{
    load("mois.php", &DashboardState::onMonthLines);
}
void DashboardState::getventee()
{
    load("venteh.php", &DashboardState::onAllLines);
}
void DashboardState::gedataaa()
{
    load("crid1.php", &DashboardState::onCredits);
}
void DashboardState::get_user()
{
    load("user.php", &DashboardState::onUsers);
}
void DashboardState::getdatav()
{
    load("vessaleanne.php", &DashboardState::onYearLots);
}
void DashboardState::gettdatav()
{
    load("vessalemois.php", &DashboardState::onMonthLots);
}

void DashboardState::getall()
{
    m_language = Language::read(PreferenceStore::instance());
    emit changed();
}

void DashboardState::onCatalogue(const ReadResult& answer)
{
    test = answer.rows;
    ++m_catalogues;
    dash::Partial<dash::CatalogueFigures> catalogue = dash::catalogueFigures(answer.rows);
    m_lots = std::move(catalogue.value.active);
    m_lotsAnswer = catalogue.value.answer;
    m_figures.nbproduit = catalogue.value.nbproduit;
    m_figures.totalstock = catalogue.value.totalstock;
    m_figures.grosstock = catalogue.value.grosstock;
    m_figures.grosstock2 = catalogue.value.grosstock2;
    // A bad value ends this handling: no sale lines, no second month request, no year seller.
    if (!handled("vessale.php", catalogue.error))
        return;
    getventee();
    getttdata();
    if (jour)
        calcule_plus_vente_par_anee();
}

void DashboardState::onYearLines(const ReadResult& answer)
{
    dash::PeriodFigures period = dash::periodFigures(answer.rows);
    jour = std::move(period.units);
    // The year's money comes from every sale line (onAllLines); its units name the seller.
    if (handled("year.php", period.sums.error) && test)
        calcule_plus_vente_par_anee();
}

void DashboardState::onMonthLines(const ReadResult& answer)
{
    dash::PeriodFigures period = dash::periodFigures(answer.rows);
    // The month is asked twice (again once the catalogue is in): the units kept with an answer
    // handed back again need no second walk of the catalogue.
    const bool seen =
        moisss && m_monthSellersCatalogue == m_catalogues && moisss->isSharedWith(period.units);
    moisss = std::move(period.units);
    if (test && !seen)
        calcule_ventes_par_mois();
    handled("mois.php", period.sums.error);
}

void DashboardState::onAllLines(const ReadResult& answer)
{
    // Asked only once the catalogue has come: its active lots are there.
    const auto sums = dash::activeLotSales(m_lots, answer.rows, m_lotsAnswer);
    m_figures.totalvente = sums.value[0];
    m_figures.grosvente = sums.value[1];
    m_figures.grosvente2 = sums.value[2];
    handled("venteh.php", sums.error);
    // The month's and the year's money by the one rule over every line, as the sales history
    // and the charts read it: a return made this month of a sale of an earlier one gives back
    // what that sale brought in, as it stands now.
    const QDate today = Clock::today();
    const auto month = dash::periodSums(
        answer.rows, {QStringLiteral("mois"), formatDate(today, DatePattern::YearMonth)});
    m_figures.benemois = month.value.value(0);
    m_figures.ventemois = month.value.value(1);
    handled("venteh.php month", month.error);
    const auto year = dash::periodSums(
        answer.rows, {QStringLiteral("yearr"), formatDate(today, DatePattern::Year)});
    m_figures.beneanne = year.value.value(0);
    m_figures.venteanne = year.value.value(1);
    handled("venteh.php year", year.error);
}

void DashboardState::onCredits(const ReadResult& answer)
{
    const auto owed = kept<dash::Partial<qint64>>(answer, "dash::creditOwed", &dash::creditOwed);
    m_figures.cridiclient = owed.value;
    handled("crid1.php", owed.error);
}

void DashboardState::onUsers(const ReadResult& answer)
{
    m_figures.users = answer.rows.size();
}

void DashboardState::onYearLots(const ReadResult& answer)
{
    const auto sums = lotSums(answer);
    m_figures.benestockanne = sums.value[0];
    m_figures.grosstockanne = sums.value[1];
    handled("vessaleanne.php", sums.error);
}

void DashboardState::onMonthLots(const ReadResult& answer)
{
    const auto sums = lotSums(answer);
    m_figures.benestockmois = sums.value[0];
    m_figures.grosstockmois = sums.value[1];
    handled("vessalemois.php", sums.error);
}

void DashboardState::calcule_plus_vente_par_anee()
{
    const auto seller = dash::bestSeller(*test, *jour, m_figures.plusanne);
    m_figures.plusanne = seller.value;
    handled("year.php best seller", seller.error);
}

void DashboardState::calcule_ventes_par_mois()
{
    const auto sellers =
        dash::bestAndLeastSeller(*test, *moisss, m_figures.plusmois, m_figures.moinsmois);
    m_figures.plusmois = sellers.value.best;
    m_figures.moinsmois = sellers.value.least;
    m_monthSellersCatalogue = m_catalogues;
    handled("mois.php sellers", sellers.error);
}

} // namespace shop
