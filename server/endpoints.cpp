/*
 * Builds the name-to-endpoint table: the constructor has each record group register its reads and
 * writes, and find looks a name up, giving null when it is unknown.
 */
#include "endpoints.h"

namespace shop::server {

Endpoints::Endpoints()
{
    addSaleEndpoints(*this);
    addLotEndpoints(*this);
    addCreditEndpoints(*this);
    addRepairEndpoints(*this);
    addClientEndpoints(*this);
    addUserEndpoints(*this);
    addBonEndpoints(*this);
}

void Endpoints::addRead(const QString& name, QStringList tables, Read read)
{
    // A read carries no write handler or required keys; a second registration under the same name
    // replaces the first.
    m_table.insert(name, Endpoint{std::move(read), {}, {}, std::move(tables)});
}

void Endpoints::addWrite(const QString& name, QStringList required, Write write)
{
    m_table.insert(name, Endpoint{{}, std::move(write), std::move(required), {}});
}

const Endpoints::Endpoint* Endpoints::find(const QString& name) const
{
    const auto it = m_table.constFind(name);
    return it == m_table.cend() ? nullptr : &*it;
}

} // namespace shop::server
