/*
 * Reports how the machine reaches the network as one Kind, through a single lazily created object
 * parented to the application. The constructor loads a backend that reports reachability and,
 * where it can, the transport medium, then listens to both of its change signals. announce works
 * out the kind again and emits kindChanged only when it differs from m_last, so when both signals
 * fire for one change the kind is announced once. Tests can override the system's answer through
 * setForTests, which also announces.
 */
#include "platform/connectivity.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QPointer>

namespace shop {
namespace {

Q_LOGGING_CATEGORY(lcConnectivity, "shop.connectivity")

QPointer<Connectivity>& slot()
{
    // A QPointer clears itself when the object is destroyed along with its parent, so a later
    // instance() call builds a new object instead of handing back a dangling one.
    static QPointer<Connectivity> instance;
    return instance;
}

} // namespace

Connectivity::Connectivity(QObject* parent) : QObject(parent)
{
    using Feature = QNetworkInformation::Feature;
    // If the system cannot report a medium, a reachability-only backend is tried next.
    if (!QNetworkInformation::loadBackendByFeatures(Feature::Reachability |
                                                    Feature::TransportMedium) &&
        !QNetworkInformation::loadBackendByFeatures(Feature::Reachability)) {
        qCInfo(lcConnectivity) << "no network information on this system: counted as offline";
    }
    if (QNetworkInformation* info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, &Connectivity::announce);
        connect(info, &QNetworkInformation::transportMediumChanged, this, &Connectivity::announce);
    }
    // Seeding m_last here means the first announce emits only on a real change.
    m_last = kind();
}

Connectivity& Connectivity::instance()
{
    QPointer<Connectivity>& instance = slot();
    if (!instance)
        instance = new Connectivity(QCoreApplication::instance());
    return *instance;
}

Connectivity::Kind Connectivity::kind() const
{
    return m_forced ? *m_forced : systemKind();
}

Connectivity::Kind Connectivity::systemKind() const
{
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return Kind::None;
    using R = QNetworkInformation::Reachability;
    // Unknown reachability counts as offline, just as having no backend does.
    if (info->reachability() == R::Disconnected || info->reachability() == R::Unknown)
        return Kind::None;
    // The system names no VPN medium: a VPN shows as the medium under it, or as Other.
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi:
        return Kind::Wifi;
    case QNetworkInformation::TransportMedium::Ethernet:
        return Kind::Ethernet;
    case QNetworkInformation::TransportMedium::Cellular:
        return Kind::Mobile;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return Kind::Bluetooth;
    case QNetworkInformation::TransportMedium::Unknown:
        return Kind::Other;
    }
    // systemKind never returns Vpn.
    return Kind::Other;
}

void Connectivity::announce()
{
    const Kind now = kind();
    if (now == m_last)
        return;
    m_last = now;
    emit kindChanged(now);
}

void Connectivity::setForTests(std::optional<Kind> kind)
{
    Connectivity& self = instance();
    // A forced kind takes priority in kind(). Forcing Wifi while the system already reports Wifi
    // emits nothing.
    self.m_forced = kind;
    self.announce();
}

} // namespace shop
