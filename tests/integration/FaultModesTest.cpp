// SPDX-License-Identifier: GPL-3.0-or-later
// Printers that misbehave: every fault ends in the documented exit status,
// in time, and leaves what the printer stored as it was.

#include "IntegrationSupport.h"

#include "printer/PrinterConnectionTCP.h"
#include "printer/Progress.h"
#include "profile/ProfileList.h"
#include "support/ClockAdvancingSink.h"
#include "support/FakeTickClock.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Fills a store through a well-behaved simulator, so a fault test has
// something to keep intact.
StoreSnapshot Populate(const QString& storeDir, ProfileFiles& files)
{
    // The store is a folder of the caller's, so the profile outlives this simulator and a second,
    // faulty one can be started on the same files.
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {}, storeDir);
    EXPECT_EQ(sim.Start(), QString());
    EXPECT_EQ(RunCtl({"add", "-p", sim.Address(), files.Rgb("kept.icc", "Kept")}).exitCode, 0);
    // The simulator has to be gone before the snapshot is taken, or it might still be writing to
    // the files being read.
    EXPECT_EQ(sim.Stop(), 0);
    const StoreSnapshot stored = Snapshot(storeDir);
    // One added profile leaves two files in the store. The count also catches an add that stored
    // nothing, which would make every later comparison with this snapshot pass.
    EXPECT_EQ(stored.size(), 2);
    return stored;
}

// Every stored file still there, unchanged.
bool Keeps(const StoreSnapshot& now, const StoreSnapshot& before)
{
    // Only the earlier files are walked, so files that appear in addition are accepted. The cases
    // whose add succeeds need this.
    for (auto it = before.begin(); it != before.end(); ++it) {
        // A file that has gone missing reads as an empty array here, which differs from any stored
        // content that is not empty.
        if (now.value(it.key()) != it.value())
            return false;
    }
    return true;
}

// Each case fills its own store through a healthy simulator, then runs one command against a
// faulty simulator on that store. Exit status, duration, alert text and the stored files are
// checked together, so a fault that is reported properly but damages the store still fails.
TEST(FaultModesTest, QuickFaults)
{
    ProfileFiles files;
    const QString upload = files.Rgb("new.icc", "New");
    struct Case {
        const char* name;
        QStringList simOptions;
        QStringList arguments;
        int exitCode;
    };
    // The simulator options choose the fault and, for a closed link, how far the exchange gets: 5
    // bytes end it in the echo probe, 100 in the later probes and 200 in the catalogue. Status 2
    // is an unreachable printer; the cases with 0 are disturbances the client has to get over.
    const Case cases[] = {
        // A closed link fails at once, not after the 20-second timer.
        {"closed during the echo probe", {"--close-after", "5"}, {"list"}, 2},
        {"closed during the probes", {"--close-after", "100"}, {"add", upload}, 2},
        {"closed during the catalogue", {"--close-after", "200"}, {"list"}, 2},
        {"stale bytes before the echo", {"--stale", "@PJL ECHO Morvane ICC Pro"}, {"add", upload}, 0},
        {"slow bytes", {"--slow-bytes", "1"}, {"list", "--json"}, 0},
        {"unsolicited status before every answer", {"--unsolicited-status"}, {"add", upload}, 0},
        // Bounded in size: fails once the limit is read, in well under the time.
        {"text without end", {"--endless-text"}, {"list"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir store;
        const StoreSnapshot before = Populate(store.path(), files);
        SimulatorProcess sim(SimulatorProcess::kAutoAddress, c.simOptions, store.path());
        ASSERT_EQ(sim.Start(), QString());
        const QString address = sim.Address();
        // The address is known only once the simulator has started, so the table leaves it out and
        // it is added to a copy of the arguments here.
        const CtlResult result = RunCtl(QStringList(c.arguments) << "-p" << address);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.constData();
        // The bound lies under the 20-second silence timer, so a command that noticed the fault
        // only through that timer would fail here.
        EXPECT_LT(result.milliseconds, 15000);
        if (c.exitCode == 2) {
            EXPECT_TRUE(result.err.contains(AlertText("PrinterUnavailable", "PrinterUnavailableDesc")));
        }
        // This holds for the adds that succeed too: a new profile may not alter the files already
        // there.
        EXPECT_TRUE(Keeps(Snapshot(store.path()), before));
    }
}

// The two cases that need the real 20 seconds run side by side.
// The default 20 seconds are measured on the fake clock below; here the
// whole program keeps to a time-out it was given.
TEST(FaultModesTest, SilentPrintersTimeOutAfterTheTimeOutGiven)
{
    ProfileFiles files;
    const QString upload = files.Rgb("new.icc", "New");
    // Each case owns all that its run needs until the results are read. Members are destroyed in
    // reverse order, so the run goes before its simulator and the simulator before the store
    // folder it works on.
    struct Case {
        QString address;
        QStringList simOptions;
        QTemporaryDir store;
        StoreSnapshot before;
        std::unique_ptr<SimulatorProcess> sim;
        std::unique_ptr<CtlRun> run;
    };
    Case cases[2];
    cases[0].simOptions = {"--silent"};
    // Past the echo probe's link, into the middle of a later answer.
    cases[1].simOptions = {"--stop-after", "60"};
    // This loop only starts things. Both programs then wait out their time-outs together, and the
    // second loop collects them, so the test takes about one time-out and not two.
    for (Case& c : cases) {
        c.before = Populate(c.store.path(), files);
        c.sim = std::make_unique<SimulatorProcess>(SimulatorProcess::kAutoAddress, c.simOptions, c.store.path());
        ASSERT_EQ(c.sim->Start(), QString());
        c.address = c.sim->Address();
        // The constructor starts tesselctl and returns without waiting, which is what lets the two
        // runs overlap.
        c.run = std::make_unique<CtlRun>(QStringList {"--timeout", "2", "add", "-p", c.address, upload});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.simOptions.join(' ').toStdString());
        // The time runs from the start of the process to the end of Finish, so the second case's
        // figure also includes the wait for the first. The upper bound below leaves room for that.
        const CtlResult result = c.run->Finish(60000);
        EXPECT_EQ(result.exitCode, 2) << result.err.constData();
        EXPECT_TRUE(result.err.contains(AlertText("PrinterUnavailable", "PrinterUnavailableDesc")));
        // A time-out of 2 seconds should give about 2000 ms; the bound of 1900 allows 100 ms for
        // clocks that do not quite agree, yet still rejects a run that gave up early.
        EXPECT_GE(result.milliseconds, 1900);
        EXPECT_LT(result.milliseconds, 15000);
        EXPECT_TRUE(Keeps(Snapshot(c.store.path()), c.before));
    }
}

TEST(FaultModesTest, ClientTimesOutOnTheTickClock)
{
    for (const QStringList& options : {QStringList {"--silent"}, QStringList {"--stop-after", "20"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        SimulatorProcess sim(SimulatorProcess::kAutoAddress, options);
        ASSERT_EQ(sim.Start(), QString());
        const QString address = sim.Address();
        FakeTickClock clock;
        // Each poll moves the fake clock 60 ticks, which stand for one second, so the default 20
        // seconds, or 1200 ticks, pass in about 20 polls.
        ClockAdvancingSink sink(clock, 60);
        PrinterConnectionTCP connection({address.toUtf8()});
        QElapsedTimer timer;
        timer.start();
        const uint32_t started = clock.Ticks();
        EXPECT_EQ(connection.PJLPrinterModelName(), kPrinterTimedOut);
        // Both readings are unsigned, so the difference is right even if the counter wraps between
        // them. The check proves that the client waited its full time before giving up.
        EXPECT_GE(clock.Ticks() - started, PrinterConnection::kDeathTicks);
        EXPECT_LT(timer.elapsed(), 10000) << "the fake clock, not the wall clock, ran out";
        // A probe that timed out must also have given its link back, or the count of open links
        // would stay above zero.
        EXPECT_EQ(connection.GetOpenCount(), 0);
    }
}

TEST(FaultModesTest, AnAnswerThatTricklesEndsAtItsDeadline)
{
    // A byte every 0.1 s, while each poll moves the clock 1 s: every gap is
    // well short of the silence timer, but the whole answer is not.
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--slow-bytes", "100"});
    ASSERT_EQ(sim.Start(), QString());
    const QString address = sim.Address();
    FakeTickClock clock;
    ClockAdvancingSink sink(clock, 60);
    PrinterConnectionTCP connection({address.toUtf8()});
    const uint32_t started = clock.Ticks();
    // A slow answer has a status of its own, apart from the one for silence, so this also shows
    // which of the two limits ended the wait.
    EXPECT_EQ(connection.PJLPrinterModelName(), kPrinterAnswerTooSlow);
    EXPECT_GE(clock.Ticks() - started, PrinterConnection::kAnswerDeadlineTicks);
    // The bytes that did arrive must not be kept as a model name.
    EXPECT_TRUE(connection.GetModelName().isNull());
    EXPECT_EQ(connection.GetOpenCount(), 0);
}

// The simulator puts a status message before each answer. A client that took the first text it
// received for its answer would report a wrong model name or miss the file system, so the values
// checked here come from different questions.
TEST(FaultModesTest, UnsolicitedStatusIsNeverAnAnswer)
{
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--unsolicited-status", "--model", "Zan Proof 7"});
    ASSERT_EQ(sim.Start(), QString());
    const QString address = sim.Address();
    const CtlResult info = RunCtl({"info", "-p", address, "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err.constData();
    const QJsonObject object = QJsonDocument::fromJson(info.out).object();
    EXPECT_EQ(object.value("model").toString(), QStringLiteral("Zan Proof 7"));
    EXPECT_TRUE(object.value("fileSystem").toBool());
    EXPECT_TRUE(object.value("handlesProfiles").toBool());
    EXPECT_EQ(object.value("iccVersionMax").toString(), QStringLiteral("0x04400000"));
}

TEST(FaultModesTest, HostileCataloguesListOnlyWhatIsThere)
{
    // Heads whose numbers would wrap to 1, and text after the body: even or odd.
    const QString catalogue = QStringLiteral("[RGB4294967297]\\r\\nFileName=planted.icc\\r\\n"
                                             "[CMYK-4294967295]\\r\\nComment=c\\r\\n[RGB2]\\r\\nComment=last line");
    // The first head is 2^32 + 1 and the second is 1 - 2^32, so both become 1 if cut to 32 bits;
    // only rgb 2 is a real entry. Its comment ends the catalogue without a line break, so whatever
    // follows the body, two bytes or one, would show up in it if the client read too far, as in
    // "last linex".
    for (const char* after : {"\\r\\n", "x"}) {
        SCOPED_TRACE(after);
        SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--raw-catalogue", catalogue, "--after-body", after});
        ASSERT_EQ(sim.Start(), QString());
        const QString address = sim.Address();
        const CtlResult list = RunCtl({"list", "-p", address, "--json"});
        ASSERT_EQ(list.exitCode, 0) << list.err.constData();
        EXPECT_EQ(
            JsonOf(list).value("profiles").toArray(),
            QJsonDocument::fromJson(R"([{"kind": "rgb", "id": 2, "fileName": null, "comment": "last line"}])").array());
        // Number 1 is not taken, so there is nothing of it to delete.
        const CtlResult removal = RunCtl({"delete", "-p", address, "--kind", "rgb", "--id", "1"});
        // Status 6 means not stored. Had a wrapped head been accepted as rgb 1, the delete would
        // have found something to remove.
        EXPECT_EQ(removal.exitCode, 6) << removal.err.constData();
    }
}

TEST(FaultModesTest, PrinterTextsShowAsTheyAre)
{
    // A model name in UTF-8 that carries a right-to-left override, and free
    // space past what a signed 64-bit number holds.
    SimulatorProcess sim(
        SimulatorProcess::kAutoAddress,
        {"--model", QStringLiteral("Zan Caf\u00E9 \u202Elive"), "--free-bytes", "18446744073709551615"});
    ASSERT_EQ(sim.Start(), QString());
    const QString address = sim.Address();
    const CtlResult json = RunCtl({"info", "-p", address, "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    // The raw bytes are searched because 18446744073709551615, which is 2^64 - 1, does not survive
    // Qt's JSON numbers: it is too large for a signed 64-bit integer and a double would round it.
    EXPECT_TRUE(json.out.contains("\"freeBytes\": 18446744073709551615")) << json.out.constData();
    EXPECT_EQ(QJsonDocument::fromJson(json.out).object().value("model").toString(),
              QStringLiteral("Zan Caf\u00E9 \u202Elive"));
    const CtlResult text = RunCtl({"info", "-p", address});
    ASSERT_EQ(text.exitCode, 0) << text.err.constData();
    // Text meant for a terminal shows "?" in place of the right-to-left override, which would
    // otherwise turn round the display of what follows. The accented letter stays, so the
    // replacement is not for everything outside ASCII. The JSON above keeps the name unchanged.
    EXPECT_TRUE(text.out.contains(QStringLiteral("model:            Zan Caf\u00E9 ?live\n").toUtf8()))
        << text.out.constData();
    EXPECT_TRUE(text.out.contains("free bytes:       18446744073709551615\n"));
}

TEST(FaultModesTest, ClosedLinkFailsWithoutWaiting)
{
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--close-after", "10"});
    ASSERT_EQ(sim.Start(), QString());
    const QString address = sim.Address();
    FakeTickClock clock;
    // One tick for each poll keeps the fake clock slow, so the silence timer cannot run out by the
    // clock's own doing before the closed link is noticed.
    ClockAdvancingSink sink(clock, 1);
    PrinterConnectionTCP connection({address.toUtf8()});
    const int32_t status = connection.PJLPrinterAvailable();
    EXPECT_LT(status, 0);
    // Any failure but the time-out will do: the link's end has to be seen as such and not as
    // silence.
    EXPECT_NE(status, kPrinterTimedOut) << PrinterStatusToString(status).toStdString();
    // The subtraction takes 1000 as the reading the fake clock starts from.
    EXPECT_LT(clock.Ticks() - 1000u, PrinterConnection::kDeathTicks);
}

TEST(FaultModesTestClientAgainstSimulator, ProbesCatalogueAndNumberCheck)
{
    // Each version is given as four hex digits that fill the upper half of the 32-bit number:
    // "0210" is read back as 0x02100000 and "0300" as 0x03000000.
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--free-bytes", "123456789", "--icc-versions", "0210-0300"});
    ASSERT_EQ(sim.Start(), QString());
    const QString address = sim.Address();
    ProfileFiles files;
    // The description holds a word in square brackets, the form of a section head in the
    // catalogue. It becomes the comment, since none is given, and must come back whole instead of
    // being split at the bracket.
    ASSERT_EQ(RunCtl({"add", "-p", address, files.CmykOutput("p.icc", "see [error] log"), "--id", "12"}).exitCode, 0);

    PrinterConnectionTCP connection({address.toUtf8()});
    ASSERT_EQ(connection.Connect(), kPrinterOK);
    EXPECT_TRUE(connection.PrinterAvailable().yes());
    EXPECT_TRUE(connection.FileSystemExists().yes());
    EXPECT_TRUE(connection.PrinterHandlesProfiles().yes());
    EXPECT_TRUE(connection.PrinterSupportICCProfiles().yes());
    EXPECT_EQ(connection.GetSupportProfileVersionMin(), 0x02100000u);
    EXPECT_EQ(connection.GetSupportProfileVersionMax(), 0x03000000u);
    const uint64_t free = connection.GetAvailableSpace();
    // The stored profile takes some of the space, so the answer must be below the configured
    // figure but by less than 2000 bytes: above 123454789 and under 123456789.
    EXPECT_GT(free, 123456789u - 2000);
    EXPECT_LT(free, 123456789u);

    const std::shared_ptr<ProfileList> list = connection.GetProfileList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetProfile(0)->GetZanType(), kZanTypeCMYKSim);
    EXPECT_EQ(list->GetProfile(0)->GetProfileID(), 12u);
    EXPECT_EQ(list->GetProfile(0)->GetComments(), QStringLiteral("see [error] log"));
    EXPECT_EQ(connection.IsProfileIDUsed(kZanTypeCMYKSim, 12), ProfileIDUse::kUsed);
    EXPECT_EQ(connection.IsProfileIDUsed(kZanTypeCMYKSim, 11), ProfileIDUse::kFree);
    // A number is taken only within its kind: 12 is used for CMYK simulation and still free for
    // printer profiles.
    EXPECT_EQ(connection.IsProfileIDUsed(kZanTypePrinter, 12), ProfileIDUse::kFree);
    EXPECT_EQ(connection.DeleteProfile(kZanTypeCMYKSim, 12), kPrinterOK);
    // Refresh comes between the delete and the next GetProfileList so that the catalogue is read
    // anew.
    connection.Refresh();
    const std::shared_ptr<ProfileList> empty = connection.GetProfileList();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetCount(), 0);
    // The first list is held through its own shared pointer, so the refresh may replace the
    // connection's list but not change or free this one.
    EXPECT_EQ(list->GetCount(), 1) << "a list already handed out stays valid";
    connection.Disconnect();
}

} // namespace
