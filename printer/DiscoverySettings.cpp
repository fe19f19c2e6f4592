/*
 * Works out the address, port and community for printer discovery. Each value comes from the
 * process-wide override when one is set, else from the user's INI settings, else from a default.
 * Whatever the source, all three pass through the same checks, and the first that fails ends the
 * load with its reason, so a caller gets either a complete record or one message. Nothing is kept
 * between loads, so an override affects only loads made after it is set.
 */
#include "printer/DiscoverySettings.h"

#include "base/Bundle.h"
#include "printer/SNMP.h"

#include <QSettings>
#include <arpa/inet.h>
#include <cstring>

namespace {

// The codec keeps communities up to this many bytes.
constexpr qsizetype kMaxCommunityLength = 255;

// A function-local static is built on first use, so it is ready even if another static object's
// constructor asks for it.
DiscoveryOverrides& Overrides()
{
    static DiscoveryOverrides sOverrides;
    return sOverrides;
}

} // namespace

void SetDiscoveryOverrides(const DiscoveryOverrides& overrides) { Overrides() = overrides; }

Result<uint32_t> ParseDiscoveryAddress(const QString& text)
{
    // inet_pton takes nothing but four dotted decimal octets: no host names
    // (no lookup just to broadcast) and no shorthand forms.
    in_addr address{};
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty() || ::inet_pton(AF_INET, bytes.constData(), &address) != 1)
        return Failure{QStringLiteral("discovery: address \"%1\" is not a dotted IPv4 address").arg(text)};
    return address.s_addr;
}

Result<uint16_t> ParseDiscoveryPort(const QString& text)
{
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok, 10);
    // The range test must come before the cast: 70000 parses as a uint, and narrowing it to 16
    // bits would silently give 4464.
    if (!ok || port == 0 || port > 65535)
        return Failure{QStringLiteral("discovery: port \"%1\" is not a number from 1 to 65535").arg(text)};
    return static_cast<uint16_t>(port);
}

Result<QByteArray> CheckDiscoveryCommunity(const QByteArray& community)
{
    if (community.size() > kMaxCommunityLength)
        return Failure{QStringLiteral("discovery: the community is longer than %1 bytes").arg(kMaxCommunityLength)};
    if (community.contains('\0'))
        return Failure{QStringLiteral("discovery: the community holds a zero byte")};
    return community;
}

Result<DiscoverySettings> LoadDiscoverySettings()
{
    const DiscoveryOverrides& overrides = Overrides();
    QSettings preferences(QSettings::IniFormat, QSettings::UserScope, Bundle::Main().Identifier());

    // An override that is present but empty still wins over the stored value, and then fails the
    // parse instead of falling back.
    const QString address = overrides.address.value_or(
        preferences.value(QLatin1String(kDiscoveryAddressKey), QLatin1String(kDefaultDiscoveryAddress)).toString());
    const QString port = overrides.port.value_or(
        preferences.value(QLatin1String(kDiscoveryPortKey), QString::number(kDefaultDiscoveryPort)).toString());
    const QByteArray community = overrides.community.value_or(
        preferences.value(QLatin1String(kDiscoveryCommunityKey), QByteArray(kSNMPDefaultCommunity)).toByteArray());

    const Result<uint32_t> parsedAddress = ParseDiscoveryAddress(address);
    if (!parsedAddress)
        return Failure{parsedAddress.reason()};
    const Result<uint16_t> parsedPort = ParseDiscoveryPort(port);
    if (!parsedPort)
        return Failure{parsedPort.reason()};
    const Result<QByteArray> checkedCommunity = CheckDiscoveryCommunity(community);
    if (!checkedCommunity)
        return Failure{checkedCommunity.reason()};
    return DiscoverySettings{*checkedCommunity, DiscoveryTarget{*parsedAddress, *parsedPort}};
}
