// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/snmp/DiscoverySettings.h"

#include "base/Bundle.h"
#include "printer/snmp/SNMP.h"

#include <QFile>
#include <QSettings>
#include <QVariant>
#include <arpa/inet.h>
#include <cstring>
#include <optional>

namespace {

// The codec keeps communities up to this many bytes.
constexpr qsizetype kMaxCommunityLength = 255;

DiscoveryOverrides& Overrides()
{
    static DiscoveryOverrides sOverrides;
    return sOverrides;
}

// The text after "key=" on the key's last line in the top section of an INI
// file, blanks around it removed; nothing when no such line is there.
std::optional<QByteArray> RawIniValue(const QString& path, const QByteArray& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QByteArray> found;
    bool topSection = true;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            topSection = line == "[General]";
            continue;
        }
        if (!topSection || !line.startsWith(key))
            continue;
        const QByteArray rest = line.mid(key.size()).trimmed();
        if (rest.startsWith('='))
            found = rest.mid(1).trimmed();
    }
    return found;
}

// The community as the preferences file spells it. Read as an INI value, a
// comma would make it a list (which reads as an empty text) and a semicolon
// would cut it off as at a comment; a password must be taken as written or
// not at all. A value in double quotes, with escapes or of Qt's own forms is
// read as QSettings reads it, and must come out as text.
Result<QByteArray> StoredCommunity(const QSettings& preferences)
{
    const QString key = QLatin1String(kDiscoveryCommunityKey);
    const std::optional<QByteArray> raw = RawIniValue(preferences.fileName(), QByteArray(kDiscoveryCommunityKey));
    if (raw && !raw->startsWith('"') && !raw->startsWith('@') && !raw->contains('\\'))
        return *raw;
    const QVariant value = preferences.value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString().toUtf8();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return Failure {QStringLiteral("discovery: the community in %1 cannot be read as one text; "
                                   "write it between double quotes")
                        .arg(preferences.fileName())};
}

} // namespace

void SetDiscoveryOverrides(const DiscoveryOverrides& overrides) { Overrides() = overrides; }

Result<uint32_t> ParseDiscoveryAddress(const QString& text)
{
    // inet_pton takes nothing but four dotted decimal octets: no host names
    // (no lookup just to broadcast) and no shorthand forms.
    in_addr address {};
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty() || ::inet_pton(AF_INET, bytes.constData(), &address) != 1)
        return Failure {QStringLiteral("discovery: address \"%1\" is not a dotted IPv4 address").arg(text)};
    return address.s_addr;
}

Result<uint16_t> ParseDiscoveryPort(const QString& text)
{
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok, 10);
    if (!ok || port == 0 || port > 65535)
        return Failure {QStringLiteral("discovery: port \"%1\" is not a number from 1 to 65535").arg(text)};
    return static_cast<uint16_t>(port);
}

Result<QByteArray> CheckDiscoveryCommunity(const QByteArray& community)
{
    if (community.size() > kMaxCommunityLength)
        return Failure {QStringLiteral("discovery: the community is longer than %1 bytes").arg(kMaxCommunityLength)};
    if (community.contains('\0'))
        return Failure {QStringLiteral("discovery: the community holds a zero byte")};
    return community;
}

Result<DiscoverySettings> LoadDiscoverySettings()
{
    const DiscoveryOverrides& overrides = Overrides();
    QSettings preferences(QSettings::IniFormat, QSettings::UserScope, Bundle::Main().Identifier());

    const QString address = overrides.address.value_or(
        preferences.value(QLatin1String(kDiscoveryAddressKey), QLatin1String(kDefaultDiscoveryAddress)).toString());
    const QString port = overrides.port.value_or(
        preferences.value(QLatin1String(kDiscoveryPortKey), QString::number(kDefaultDiscoveryPort)).toString());
    QByteArray community(kSNMPDefaultCommunity);
    if (overrides.community) {
        community = *overrides.community;
    } else if (preferences.contains(QLatin1String(kDiscoveryCommunityKey))) {
        const Result<QByteArray> stored = StoredCommunity(preferences);
        if (!stored)
            return Failure {stored.reason()};
        community = *stored;
    }

    const Result<uint32_t> parsedAddress = ParseDiscoveryAddress(address);
    if (!parsedAddress)
        return Failure {parsedAddress.reason()};
    const Result<uint16_t> parsedPort = ParseDiscoveryPort(port);
    if (!parsedPort)
        return Failure {parsedPort.reason()};
    const Result<QByteArray> checkedCommunity = CheckDiscoveryCommunity(community);
    if (!checkedCommunity)
        return Failure {checkedCommunity.reason()};
    return DiscoverySettings {*checkedCommunity, DiscoveryTarget {*parsedAddress, *parsedPort}};
}
