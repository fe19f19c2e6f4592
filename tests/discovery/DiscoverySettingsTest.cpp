// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/snmp/DiscoverySettings.h"
#include "lab/DiscoveryLab.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <arpa/inet.h>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Each parser either accepts the whole text or refuses it. Addresses must be four full decimal
// octets, though blanks around them are dropped; ports run from 1 to 65535 with nothing after the
// digits.
TEST(DiscoverySettingsTest, ValuesAreChecked)
{
    const struct {
        const char* name;
        const char* text;
        bool ok;
        const char* normal;
    } kAddresses[] = {
        {"limited broadcast", "255.255.255.255", true, "255.255.255.255"},
        {"directed broadcast", "10.20.30.255", true, "10.20.30.255"},
        {"blanks around", " 127.0.0.9 ", true, "127.0.0.9"},
        {"host name", "printers.example", false, nullptr},
        {"shorthand", "127.1", false, nullptr},
        {"octet too large", "10.0.0.256", false, nullptr},
        {"IPv6", "::1", false, nullptr},
        {"empty", "", false, nullptr},
    };
    for (const auto& c : kAddresses) {
        SCOPED_TRACE(c.name);
        const Result<uint32_t> address = ParseDiscoveryAddress(QString::fromLatin1(c.text));
        ASSERT_EQ(address.ok(), c.ok);
        if (c.ok) {
            char text[INET_ADDRSTRLEN];
            // The parsed address is in network byte order, which is what inet_ntop reads.
            const uint32_t value = *address;
            EXPECT_STREQ(inet_ntop(AF_INET, &value, text, sizeof text), c.normal);
        }
    }

    const struct {
        const char* text;
        int port; // 0: refused
    } kPorts[] = {{"161", 161}, {"65535", 65535}, {"0", 0}, {"65536", 0}, {"-1", 0}, {"16x", 0}, {"", 0}};
    for (const auto& c : kPorts) {
        SCOPED_TRACE(c.text);
        const Result<uint16_t> port = ParseDiscoveryPort(QString::fromLatin1(c.text));
        // Mapping a refusal to 0 is unambiguous, because port 0 is itself refused.
        EXPECT_EQ(port.ok() ? *port : 0, c.port);
    }

    // A community may have 0 to 255 bytes; 256 is the first length refused.
    EXPECT_TRUE(CheckDiscoveryCommunity(QByteArray(255, 'c')).ok());
    EXPECT_TRUE(CheckDiscoveryCommunity(QByteArray()).ok());
    EXPECT_FALSE(CheckDiscoveryCommunity(QByteArray(256, 'c')).ok());
    // The length is given explicitly, since otherwise the array would end at the NUL and "ab"
    // would pass.
    EXPECT_FALSE(CheckDiscoveryCommunity(QByteArray("ab\0cd", 5)).ok());
}

TEST(DiscoverySettingsTest, OverridesOverPreferencesOverDefaults)
{
    // XDG_CONFIG_HOME must point to this directory before the first QSettings is made, so that the
    // preferences of whoever runs the test are neither read nor changed.
    lab::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    QSettings preferences(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("org.tessel.Tessel"));

    // Nothing is stored or overridden yet, so these are the built-in defaults: the limited
    // broadcast address and port 161.
    Result<DiscoverySettings> settings = LoadDiscoverySettings();
    ASSERT_TRUE(settings.ok()) << settings.reason().toStdString();
    EXPECT_EQ(settings->community, QByteArray("mirzok"));
    EXPECT_EQ(settings->target.address, htonl(INADDR_BROADCAST));
    EXPECT_EQ(settings->target.port, 161);

    preferences.setValue(QLatin1String(kDiscoveryAddressKey), QStringLiteral("10.1.2.255"));
    preferences.setValue(QLatin1String(kDiscoveryPortKey), 1161);
    preferences.setValue(QLatin1String(kDiscoveryCommunityKey), QStringLiteral("stored-secret"));
    // Writes the values to the file, so that LoadDiscoverySettings finds them whichever way it
    // reads it.
    preferences.sync();
    settings = LoadDiscoverySettings();
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(settings->community, QByteArray("stored-secret"));
    EXPECT_EQ(settings->target.address, htonl(0x0A0102FF));
    EXPECT_EQ(settings->target.port, 1161);

    // Only the port is set. Fields left unset fall through to the stored preference one by one,
    // not as a group.
    DiscoveryOverrides overrides;
    overrides.port = QStringLiteral("2161");
    SetDiscoveryOverrides(overrides);
    settings = LoadDiscoverySettings();
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(settings->target.port, 2161);
    EXPECT_EQ(settings->community, QByteArray("stored-secret")) << "what is not overridden stays stored";
    // Overrides outlive this function, because LoadDiscoverySettings finds them without being
    // handed them. Left in place, port 2161 would carry over into later tests.
    SetDiscoveryOverrides({});

    // A broken stored value is named, never replaced by a guess.
    preferences.setValue(QLatin1String(kDiscoveryAddressKey), QStringLiteral("printers.example"));
    preferences.sync();
    settings = LoadDiscoverySettings();
    ASSERT_FALSE(settings.ok());
    EXPECT_TRUE(settings.reason().contains(QLatin1String("printers.example")));
    // The reason quotes the broken address but must not carry the stored community along.
    EXPECT_FALSE(settings.reason().contains(QLatin1String("stored-secret")));
    preferences.clear();
}

// The lines are written to the file by hand, because QSettings would quote and escape such values
// itself and the raw forms would never be tried.
TEST(DiscoverySettingsTest, TheCommunityIsReadAsTheTextItIs)
{
    lab::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    // Asking QSettings for the file name makes the test write the same file that the preferences
    // use.
    const QString path =
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("org.tessel.Tessel")).fileName();
    const struct {
        const char* name;
        QByteArray line;
        // An empty string and null differ here: "" is an accepted empty community, null means that
        // loading must fail.
        const char* community; // null: refused
    } kCases[] = {
        {"a comma, which INI reads as a list", "DiscoveryCommunity=pub,lic", "pub,lic"},
        {"a semicolon, which INI reads as a comment", "DiscoveryCommunity=pub;lic", "pub;lic"},
        {"blanks around", "DiscoveryCommunity =  s3cret  ", "s3cret"},
        {"in double quotes", "DiscoveryCommunity=\"a,b;c\"", "a,b;c"},
        {"an escape in double quotes", "DiscoveryCommunity=\"a\\\\b\"", "a\\b"},
        {"empty", "DiscoveryCommunity=", ""},
        {"a list in double quotes", "DiscoveryCommunity=\"a\",\"b\"", nullptr},
        {"a value of another type", "DiscoveryCommunity=@Variant(\\0\\0\\0\\x7f)", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The directory may not exist yet, and opening a file for writing does not create it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The second group repeats the key, so a reader that runs past the end of [General] would
        // return "elsewhere" instead of the value under test.
        file.write("[General]\nDiscoveryPort=161\n" + c.line + "\n[Other]\nDiscoveryCommunity=elsewhere\n");
        file.close();
        const Result<DiscoverySettings> settings = LoadDiscoverySettings();
        // The reason is asked for only after a failure; a successful result has none to give.
        ASSERT_EQ(settings.ok(), c.community != nullptr) << (settings.ok() ? "" : settings.reason().toStdString());
        if (c.community) {
            EXPECT_EQ(settings->community, QByteArray(c.community));
        } else {
            EXPECT_TRUE(settings.reason().contains(QLatin1String("community"))) << settings.reason().toStdString();
        }
    }
    QFile::remove(path);
}

} // namespace
