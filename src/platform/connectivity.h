#pragma once

#include <QObject>

#include <optional>

namespace shop {

// How the machine reaches the network, as the operating system tells it. Only wifi and mobile
// count as online for the cloud copies; a machine whose system gives no answer (no backend)
// counts as offline (None).
class Connectivity : public QObject
{
    Q_OBJECT
public:
    enum class Kind { None, Wifi, Ethernet, Mobile, Vpn, Bluetooth, Other };
    Q_ENUM(Kind)

    // The one instance, created on first use and owned by the application.
    static Connectivity& instance();

    Kind kind() const;
    bool online() const { return isOnline(kind()); }
    static bool isOnline(Kind kind) { return kind == Kind::Wifi || kind == Kind::Mobile; }

    // Tests: answer this kind (and announce it) until given std::nullopt.
    static void setForTests(std::optional<Kind> kind);

signals:
    void kindChanged(shop::Connectivity::Kind kind);

private:
    explicit Connectivity(QObject* parent);
    Kind systemKind() const;
    void announce();

    std::optional<Kind> m_forced;
    Kind m_last = Kind::None;
};

} // namespace shop
