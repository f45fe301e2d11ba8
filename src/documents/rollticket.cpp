/*
 * Builds a roll sale ticket from the counter's state or from a reprint's state and sends it to the
 * print service. Both print functions choose the layout from `sizes` and wrap the caller's reader
 * in a gatherer that stamps the clock. They pass that gatherer to printTicket. The job's layout
 * function then runs gather and ticketDocument again each time the service asks for the document,
 * and it returns the first failure of either step.
 */
#include "documents/rollticket.h"

#include "documents/elements.h"
#include "records/clock.h"

namespace shop {
namespace {

// The job takes ownership of `gather` by move. Each layout request reads the state again, so two
// requests can print different values.
void printTicket(TicketLayout layout, std::function<Result<TicketData>()> gather, QObject* context,
                 PrintService::Done done)
{
    PrintService::Job job;
    job.name = QStringLiteral("Document");
    job.format = PrintService::a4WithMargins();
    // The proposed format is ignored: the ticket keeps its roll page.
    job.layout = [layout, gather = std::move(gather)](const QPageLayout&) -> Result<pdf::Document> {
        // A gathering failure becomes the job's failure unchanged, and no layout is attempted.
        const Result<TicketData> data = gather();
        if (!data)
            return Failure{data.error()};
        return ticketDocument(layout, *data);
    };
    PrintService::instance().print(job, context, std::move(done));
}

} // namespace

// Cart lines are copied without checking their totals. A price that is not a whole number only
// fails later, when lineRow computes the line total.
TicketData counterTicketData(const CounterTicketState& state, const QDateTime& now)
{
    TicketData data;
    data.shopName = state.nomboutique;
    data.phone = state.shopPhone;
    data.seller = state.user;
    data.logoPath = state.logo;
    data.qrContent = docs::shopVCard(state.boutique, state.shopPhone, state.facebook);
    for (const ServerRow& row : state.cart)
        data.lines.append(TicketLine::fromRow(row));
    data.total = state.totalvente;
    data.credit = state.cridivente;
    // For example, totalvente 1000 with cridivente 300 gives versement 700, and cridivente 0 gives
    // 0.
    data.versement = versementFor(state.totalvente, state.cridivente);
    data.clientName = state.nomcridi;
    data.bonNumber = state.bonNumber;
    data.date = now;
    return data;
}

// Each line's total is computed here only to reject a bad line early. The computed value is
// dropped, and the gathered bon's total is printed instead.
Result<TicketData> reprintTicketData(const ReprintTicketState& state, const QDateTime& now)
{
    TicketData data;
    data.shopName = state.boutique;
    data.phone = state.telephone;
    data.seller = state.user;
    data.logoPath = state.logo;
    // The stored link goes into the QR code as it is, not wrapped in a vCard.
    data.qrContent = state.facebook;
    for (const ServerRow& row : state.bon.lines) {
        const TicketLine line = TicketLine::fromRow(row);
        const Result<qint64> lineTotal = line.total();
        if (!lineTotal)
            return Failure{lineTotal.error()};
        data.lines.append(line);
    }
    data.total = state.bon.total;
    data.credit = state.bon.credit;
    // This reads data.total and data.credit, so it must stay after the two assignments above.
    data.versement = versementFor(data.total, data.credit);
    data.bonNumber = state.numbon;
    data.date = now;
    return data;
}

void printCounterTicket(bool sizes, std::function<CounterTicketState()> read, QObject* context,
                        PrintService::Done done)
{
    printTicket(
        sizes ? TicketLayout::RollWithSizes : TicketLayout::Roll,
        [read = std::move(read)]() -> Result<TicketData> {
            return counterTicketData(read(), Clock::now());
        },
        context, std::move(done));
}

void printReprintTicket(bool sizes, std::function<ReprintTicketState()> read, QObject* context,
                        PrintService::Done done)
{
    printTicket(
        sizes ? TicketLayout::RollWithSizes : TicketLayout::Roll,
        [read = std::move(read)] { return reprintTicketData(read(), Clock::now()); }, context,
        std::move(done));
}

} // namespace shop
