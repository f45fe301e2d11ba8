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
        ReturnsHost host = returnsHost({this, m_language, clothing(), &m_user, &nomvente,
                                        &telephonevente, &datavente, [this] { getventee(); }, &test,
                                        [this] { gedata(); }, [this] { focusScan(); }});
        host.opening = [this] { getdataclient(); };
        host.catalogueThen = [this](std::function<void()> then) {
            m_loads.loadCatalogue([then = std::move(then)](bool) { then(); });
        };
        m_bonDesk = new ReturnDesk(std::move(host), ReturnDesk::Counter::Second, this);
    }
    return m_bonDesk;
}

} // namespace shop
