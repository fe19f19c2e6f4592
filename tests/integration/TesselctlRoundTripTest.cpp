// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl against the simulator on loopback: what a user's scripts see,
// and what ends up in the printer's store. Each simulator takes a free
// loopback address of its own, since the port is always 9100.

#include "IntegrationSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Runs tesselctl against a simulated printer and checks the exit code, the printed text and the
// files left in the store. ProfileFiles makes the input profiles, SimulatorProcess plays the
// printer, RunCtl collects a run's result and Snapshot maps store paths to file contents. The
// simulator has to be up before a command is pointed at it, and Start returns an empty string when
// that worked. Where one simulator serves several commands, the numbers expected later depend on
// what was added and deleted before, so the order of the steps matters.
const QString kRgbDir = QStringLiteral("1/common/smaps_env/color/addon/rgb/");
const QString kCmykDir = QStringLiteral("1/common/smaps_env/color/addon/cmyk/");

// A missing "profiles" member also comes out as an empty array, so a caller that expects an empty
// list has to check the exit code first.
QJsonArray Profiles(const CtlResult& list) { return JsonOf(list).value("profiles").toArray(); }

TEST(TesselctlRoundTripTest, AddListDelete)
{
    // The free space is fixed so that the info answer can be compared exactly.
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--free-bytes", "1000000"});
    ASSERT_EQ(sim.Start(), QString());
    const QString address = sim.Address();
    ProfileFiles files;
    // The non-ASCII letter follows the name through the command line, the printed line, the stored
    // information file and the JSON list.
    const QString office = files.Rgb(QStringLiteral("B\u00fcro sRGB.icc"), "Office proofs");
    const QString press = files.CmykOutput(QStringLiteral("press.icc"), "Coated press");
    const QString second = files.Rgb(QStringLiteral("second.icc"), "Second");

    const CtlResult info = RunCtl({"info", "-p", address, "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err.constData();
    // Only the address varies. The payload is compared as a whole object, so a field added to it
    // or dropped from it fails here.
    const QString expectedInfo = QStringLiteral(R"json({
        "model": "Zan Color Simulator",
        "displayName": "Zan Color Simulator via TCP/IP (%1)",
        "fileSystem": true, "handlesProfiles": true,
        "iccVersionMin": "0x02000000", "iccVersionMax": "0x04400000",
        "freeBytes": 1000000})json")
                                     .arg(address);
    EXPECT_EQ(Payload(JsonOf(info)), QJsonDocument::fromJson(expectedInfo.toUtf8()).object());

    // Defaults: the derived kind, the lowest free number, the description.
    for (const auto& [file, printed] :
         {std::pair {office, "rgb\t1\t"}, std::pair {press, "cmyk\t1\t"}, std::pair {second, "rgb\t2\t"}}) {
        // Numbers run separately per kind: office takes rgb 1, press still gets cmyk 1, and second
        // finds rgb 1 taken and gets 2. Reordering the files changes the expected numbers.
        const CtlResult add = RunCtl({"add", "-p", address, file});
        ASSERT_EQ(add.exitCode, 0) << add.err.constData();
        EXPECT_EQ(add.out, printed + file.toUtf8() + "\n") << "kind, number and file, as list prints them";
        EXPECT_TRUE(add.err.isEmpty()) << "no progress when standard error is not a terminal";
    }

    const StoreSnapshot stored = Snapshot(sim.StoreDir());
    EXPECT_EQ(stored.value(kRgbDir + "1_Pro_icc"), ReadAll(office)) << "the profile arrives byte for byte";
    EXPECT_EQ(stored.value(kCmykDir + "1_Pro_icc"), ReadAll(press));
    // The stored file is named after its number, so the user's file name survives only in this
    // record. The text is compared whole, which pins the field order and the CRLF line ends too.
    EXPECT_EQ(QString::fromUtf8(stored.value(kRgbDir + "1_Information")),
              QStringLiteral("[RGB1]\r\nSymbolSet=8\r\nPath=1:\\common\\smaps_env\\color\\addon\\rgb\\\r\n"
                             "Date=20230314\r\nFileName=B\u00fcro sRGB.icc\r\nComment=Office proofs\r\n"));

    const CtlResult list = RunCtl({"list", "-p", address, "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.err.constData();
    const char* const expectedList = R"json([
        {"kind": "rgb", "id": 1, "fileName": "B\u00fcro sRGB.icc", "comment": "Office proofs"},
        {"kind": "rgb", "id": 2, "fileName": "second.icc", "comment": "Second"},
        {"kind": "cmyk", "id": 1, "fileName": "press.icc", "comment": "Coated press"}])json";
    EXPECT_EQ(Profiles(list), QJsonDocument::fromJson(expectedList).array());

    const CtlResult removed = RunCtl({"delete", "-p", address, "--kind", "rgb", "--id", "1"});
    ASSERT_EQ(removed.exitCode, 0) << removed.err.constData();
    EXPECT_FALSE(Snapshot(sim.StoreDir()).contains(kRgbDir + "1_Pro_icc"));
    EXPECT_FALSE(Snapshot(sim.StoreDir()).contains(kRgbDir + "1_Information"));
    // Deleting rgb 1 does not renumber the rest: the loop below still finds the second rgb profile
    // under 2.
    EXPECT_EQ(Profiles(RunCtl({"list", "-p", address, "--json"})).size(), 2);

    EXPECT_EQ(RunCtl({"delete", "-p", address, "--kind", "rgb", "--id", "1"}).exitCode, 6)
        << "a number that names nothing stored";
    for (const char* kind : {"rgb", "cmyk"}) {
        const QString id = kind == QLatin1String("rgb") ? "2" : "1";
        ASSERT_EQ(RunCtl({"delete", "-p", address, "--kind", kind, "--id", id}).exitCode, 0);
    }
    const CtlResult empty = RunCtl({"list", "-p", address, "--json"});
    ASSERT_EQ(empty.exitCode, 0);
    EXPECT_EQ(Profiles(empty), QJsonArray()) << "an empty catalogue empties the list";
    EXPECT_TRUE(Snapshot(sim.StoreDir()).isEmpty());
}

TEST(TesselctlRoundTripTest, NumberCollisions)
{
    SimulatorProcess sim;
    ASSERT_EQ(sim.Start(), QString());
    const QString address = sim.Address();
    ProfileFiles files;
    const QString first = files.Rgb(QStringLiteral("first.icc"), "First");
    const QString other = files.Rgb(QStringLiteral("other.icc"), "Other profile");

    // A stored comment that mentions an error, or starts a line with one
    // where the catalogue reader ends lines, must not make the number look
    // free.
    for (const auto& [id, comment] :
         {std::pair {"5", QStringLiteral("see [error] log")}, std::pair {"2", QStringLiteral("Proof\u2028[Error]")}}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(RunCtl({"add", "-p", address, first, "--id", id, "--comment", comment}).exitCode, 0);
        // Comparing whole snapshots shows that the refused add neither overwrote the stored
        // profile nor left a file of its own under another name.
        const StoreSnapshot before = Snapshot(sim.StoreDir());

        const CtlResult collision = RunCtl({"add", "-p", address, other, "--id", id});
        EXPECT_EQ(collision.exitCode, 4);
        EXPECT_TRUE(collision.err.contains(AlertText("ProfileIDCollisionError", "ProfileIDCollisionDesc")))
            << collision.err.constData();
        EXPECT_EQ(Snapshot(sim.StoreDir()), before);
    }
    // Leaves number 5 as the one stored profile, which the size check and the proposed number
    // below rely on.
    ASSERT_EQ(RunCtl({"delete", "-p", address, "--kind", "rgb", "--id", "2"}).exitCode, 0);

    const CtlResult replaced = RunCtl({"add", "-p", address, other, "--id", "5", "--replace"});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.constData();
    const StoreSnapshot after = Snapshot(sim.StoreDir());
    EXPECT_EQ(after.value(kRgbDir + "5_Pro_icc"), ReadAll(other));
    EXPECT_TRUE(after.value(kRgbDir + "5_Information").contains("Comment=Other profile\r\n"));
    // One profile is two files, 5_Pro_icc and 5_Information; replacing it must not leave a third.
    EXPECT_EQ(after.size(), 2);

    // Without --id the lowest free number is proposed, so no collision.
    const CtlResult next = RunCtl({"add", "-p", address, first});
    EXPECT_EQ(next.exitCode, 0);
    // With only 5 taken the proposal is 1, not 6: gaps are filled from the bottom.
    EXPECT_EQ(next.out, "rgb\t1\t" + first.toUtf8() + "\n");
}

TEST(TesselctlRoundTripTest, RefusalsLeaveTheStoreAlone)
{
    ProfileFiles files;
    const QString rgb = files.Rgb(QStringLiteral("rgb.icc"), "RGB");
    // This version is the upper end of the range that the info test expects, so it takes the
    // narrower --icc-versions option of its case to have it refused.
    const QString v4 = files.Rgb(QStringLiteral("v4.icc"), "Version 4", 0x04400000);
    const QString cmyk = files.CmykOutput(QStringLiteral("cmyk.icc"), "CMYK");
    const QString gray = files.Gray(QStringLiteral("gray.icc"));
    const QByteArray usage = "--help)"; // a usage error points at the help
    // One refusal: how the simulator is started, what tesselctl is told, and the exit code and
    // piece of standard error that must result. The loop adds the printer's address, so arguments
    // leaves it out.
    struct Case {
        const char* name;
        QStringList simOptions;
        QStringList arguments;
        int exitCode;
        QByteArray message;
    };
    // Exit code 1 stands for arguments or files the tool turns down itself, 2 for a printer that
    // lacks the feature, 3 for an unacceptable profile and 5 for a failed upload. The bounds are
    // tested one step outside: number 252 against a maximum of 251, and 256 characters against
    // 255. The missing file is a name made by appending to a file that does exist.
    const Case cases[] = {
        {"not an acceptable profile", {}, {"add", gray}, 3, AlertText("ProfileError", "ProfileErrorDesc")},
        {"not a profile at all",
         {},
         {"add", files.Write("text.icc", "hello")},
         3,
         AlertText("ProfileError", "ProfileErrorDesc")},
        {"version outside the range",
         {"--icc-versions", "0200-0300"},
         {"add", v4},
         3,
         AlertText("ProfileError", "ProfileVersionDesc")},
        {"kind not offered", {}, {"add", cmyk, "--kind", "rgb"}, 1, "it can as printer or cmyk"},
        {"unknown kind", {}, {"add", rgb, "--kind", "grey"}, 1, usage},
        {"unreadable file", {}, {"add", files.Write("x", "") + ".missing"}, 1, "cannot read"},
        {"number out of range", {}, {"add", rgb, "--id", "252"}, 1, "1 to 251"},
        {"comment too long", {}, {"add", rgb, "--comment", QString(256, 'c')}, 1, "255"},
        {"no file system", {"--no-filesystem"}, {"add", rgb}, 2, AlertText("NoFileSystem", "NoFileSystemDesc")},
        {"no profile support", {"--no-profiles"}, {"list"}, 2, AlertText("NoProfiles", "NoProfilesDesc")},
        {"full disk", {"--free-bytes", "100"}, {"add", rgb}, 5, AlertText("UploadFailedError", "UploadFailedDesc")},
        {"delete without a number", {}, {"delete", "--kind", "rgb"}, 1, usage},
        {"no printer named", {}, {"list", "--json"}, 1, "-p HOST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorProcess sim(SimulatorProcess::kAutoAddress, c.simOptions);
        ASSERT_EQ(sim.Start(), QString());
        QStringList arguments = c.arguments;
        // The expected message doubles as the switch: the case that wants "-p HOST" is about a
        // missing printer and must run without one. A new case whose message contains that text
        // would get no address either.
        if (!c.message.contains("-p HOST"))
            arguments << "-p" << sim.Address();
        const CtlResult result = RunCtl(arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.constData();
        // With --json the error is also an object on standard output, next to the text on standard
        // error. The table has one such case, hence the fixed code; another with a different
        // outcome would need its own expected code.
        if (arguments.contains("--json"))
            EXPECT_EQ(JsonOf(result).value("code"), "bad-arguments");
        else
            EXPECT_TRUE(result.out.isEmpty());
        // An empty store is the right expectation because each case starts its own simulator;
        // sharing one would let an earlier case's files show up here.
        EXPECT_EQ(Snapshot(sim.StoreDir()), StoreSnapshot()) << "a refused or failed upload leaves no file";
    }
}

TEST(TesselctlRoundTripTest, NoPrinterAtTheAddress)
{
    // Both are known at once, and neither is "the printer does not answer".
    const struct {
        const char* name;
        QString address;
        QByteArray message;
    } kCases[] = {
        {"nothing listens: refused", SimulatorProcess::kNoPrinterAddress,
         AlertText("PrinterRefused", "PrinterRefusedDesc", SimulatorProcess::kNoPrinterAddress)},
        // The reserved top-level name never resolves.
        {"a name no one knows", "printer.invalid",
         AlertText("PrinterLookupFailed", "PrinterLookupFailedDesc", "printer.invalid")},
    };
    for (const auto& c : kCases) {
        // Both commands need the connection, so each has to report the same cause.
        for (const char* command : {"info", "list"}) {
            SCOPED_TRACE(std::string(c.name) + ": " + command);
            const CtlResult result = RunCtl({command, "-p", c.address});
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_TRUE(result.err.contains(c.message)) << result.err.constData();
            // The bound separates a failure known at once from a wait that runs out, since a
            // connection's default silence limit is twenty seconds.
            EXPECT_LT(result.milliseconds, 10000);
        }
    }
}

TEST(TesselctlRoundTripTest, AnAddressInBracketsIsThePrinterThere)
{
    SimulatorProcess sim;
    ASSERT_EQ(sim.Start(), QString());
    // Success shows that the brackets are not looked up as part of a host name, which would end
    // with exit code 2 as in the test above.
    const CtlResult result = RunCtl({"info", "-p", "[" + sim.Address() + "]"});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
}

} // namespace
