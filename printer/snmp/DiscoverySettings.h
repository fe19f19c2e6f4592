// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Result.h"
#include "printer/snmp/SNMPDiscovery.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Where discovery sends its request and with which community. They live in
// the user's preferences; the defaults are the limited broadcast address,
// port 161 and the community the printers ship with. A user on a routed
// network aims discovery at another subnet's directed broadcast address.
//
// The community is a password: it is read from the preferences, never
// written there by us, and never shown or logged.
inline constexpr char kDiscoveryCommunityKey[] = "DiscoveryCommunity";
inline constexpr char kDiscoveryAddressKey[] = "DiscoveryAddress";
inline constexpr char kDiscoveryPortKey[] = "DiscoveryPort";
inline constexpr char kDefaultDiscoveryAddress[] = "255.255.255.255";
inline constexpr uint16_t kDefaultDiscoveryPort = 161;

struct DiscoverySettings {
    QByteArray community;
    DiscoveryTarget target;
};

// Values given for one run (tesselctl's options); each one set replaces the
// stored setting. Main thread only.
struct DiscoveryOverrides {
    std::optional<QByteArray> community;
    std::optional<QString> address;
    std::optional<QString> port;
};
void SetDiscoveryOverrides(const DiscoveryOverrides& overrides);

// The settings in effect: the overrides over the preferences over the
// defaults. A failure names the setting and what is wrong with it (never
// the community's value).
Result<DiscoverySettings> LoadDiscoverySettings();

// The checks behind LoadDiscoverySettings, one value at a time.
Result<uint32_t> ParseDiscoveryAddress(const QString& text); // network byte order; dotted IPv4 only
Result<uint16_t> ParseDiscoveryPort(const QString& text);
Result<QByteArray> CheckDiscoveryCommunity(const QByteArray& community);
