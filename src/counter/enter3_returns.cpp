// The second counter's returns, defect reports and returns by bon go through the same desk as
// the first counter's; the counter lends it its lists and its scan field.
#include "counter/enter3.h"

#include "counter/returns.h"

namespace shop {
void enter3::returnDialog(returns::Quantity quantity)
{
    returnDesk()->openReturn(quantity);
}

void enter3::defectDialog()
{
    returnDesk()->openDefect();
}

void enter3::bonReturn()
{
    returnDesk()->openBon();
}

ReturnDesk* enter3::returnDesk()
{
    if (!m_bonDesk) {
        ReturnsHost host;
        host.screen = this;
        host.language = m_language;
        host.clothing = clothing();
        host.seller = [this] { return sale::Seller{m_user, {}, nomvente, telephonevente}; };
        host.sales = [this]() -> const QList<ServerRow>& { return datavente; };
        host.reloadSales = [this] { getventee(); };
        host.catalogue = [this]() -> const QList<ServerRow>& { return test; };
        host.reloadCatalogue = [this] { gedata(); };
        host.focusScan = [this] { focusScan(); };
        host.opening = [this] { getdataclient(); };
        m_bonDesk = new ReturnDesk(std::move(host), ReturnDesk::Counter::Second, this);
    }
    return m_bonDesk;
}

} // namespace shop
