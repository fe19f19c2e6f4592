// SPDX-License-Identifier: GPL-3.0-or-later
// The add and delete sequences that the window and tesselctl share, run by
// the real client against the simulator: what each outcome leaves stored.

#include "IccBuilder.h"
#include "IntegrationSupport.h"
#include "printer/ScriptedTransport.h"

#include "base/TesselInfo.h"
#include "printer/PrinterConnectionTCP.h"
#include "printer/Progress.h"
#include "printer/ops/ProfileReadback.h"
#include "printer/pjl/PJLCommands.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"
#include "profile/ProfileRules.h"
#include "support/ClockAdvancingSink.h"
#include "support/FakeTickClock.h"
#include "support/ResultPrinting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Where the simulator's store keeps RGB profiles, relative to its root. Snapshot keys start with
// it, followed by the number: 5_Pro_icc is the profile and 5_Information its info file.
const QString kRgbDir = QStringLiteral("1/common/smaps_env/color/addon/rgb/");

// A local profile ready to go: kind, number and comment set as the dialog would.
std::unique_ptr<ColorProfile> Prepared(const QString& path, uint32_t profileID, const QString& comment)
{
    auto profile = std::make_unique<ColorProfile>(path);
    // The kind is fixed, so the path has to name an RGB profile.
    profile->SetZanType(kZanTypeRGB);
    profile->SetProfileID(profileID);
    profile->SetComments(comment);
    return profile;
}

// The catalogue's UTF-16 big-endian text, and a binary answer's length.
QByteArray Utf16(const QString& text)
{
    // High byte first and no byte order mark: "E" becomes 00 45.
    QByteArray out;
    for (const QChar c : text)
        out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return out;
}

// Four bytes, highest first, counting bytes and not characters: "[Error]\r\n" has 9 characters, 18
// bytes in UTF-16, and so gives 00 00 00 12.
QByteArray Length(const QByteArray& body)
{
    QByteArray out(4, 0);
    for (int i = 0; i < 4; ++i)
        out[i] = char((uint32_t(body.size()) >> (24 - 8 * i)) & 0xFF);
    return out;
}

// What the replace question was called with. The count runs on when one record serves several
// calls of Add, so a test compares running totals.
struct Recorded {
    int asked = 0;
    ZanType kind = kZanTypeNone;
    uint32_t profileID = 0;
};

// The returned function keeps a reference to the record, which must outlive it; the answer itself
// is copied.
ProfileWorkflow::ReplaceQuestion Answer(bool replace, Recorded& recorded)
{
    return [replace, &recorded](ZanType kind, uint32_t profileID) {
        ++recorded.asked;
        recorded.kind = kind;
        recorded.profileID = profileID;
        return replace;
    };
}

// The profile data is taken while the file is whole, and the file is cut only afterwards. Add
// therefore starts with a valid profile and a known size, and meets the missing bytes after the
// printer has begun to receive them.
TEST(ProfileWorkflowTest, AFileCutShortMidUploadIsUnreadableAndLeavesNothingStored)
{
    SimulatorProcess sim;
    ASSERT_EQ(sim.Start(), QString());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.icc"));
    // Past one block of the download, so that the cut comes mid-upload.
    const QByteArray element = QByteArray("zpad\0\0\0\0", 8) + QByteArray(3 << 20, 'x');
    const QByteArray bytes = IccBuilder()
                                 .DeviceClass("mntr")
                                 .ColorSpace("RGB ")
                                 .Tag("desc", DescElement("Cut"))
                                 .Tag("zpad", element)
                                 .Build();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    auto profile = Prepared(path, 7, QStringLiteral("Cut"));
    const ProfileData data = profile->GetProfileData();
    ASSERT_FALSE(data.isNull());
    // One full block and ten bytes remain, so the first block can still be read whole and the
    // shortage shows in the second.
    ASSERT_TRUE(file.resize(PrinterConnection::kDownloadBlockSize + 10));

    PrinterConnectionTCP connection({sim.Address().toUtf8()});
    ProfileWorkflow workflow(connection);
    // No replace question is supplied; the store is empty, so number 7 is free and there is
    // nothing to ask.
    EXPECT_EQ(workflow.Add(*profile, data, {}), WorkflowOutcome::kFileUnreadable);
    EXPECT_EQ(connection.GetOpenCount(), 0);
    const StoreSnapshot stored = Snapshot(sim.StoreDir());
    EXPECT_FALSE(stored.contains(kRgbDir + "7_Pro_icc"));
    EXPECT_FALSE(stored.contains(kRgbDir + "7_Information"));
    // The link is whole again for the next request.
    EXPECT_NE(connection.GetProfileList(), nullptr);
}

// Cancels from inside Add, through the progress sink, and expects the same clean-up as after a
// failed upload: nothing under number 7 remains, not even the file that was there before.
TEST(ProfileWorkflowTest, ACancelledUploadIsRemovedAsAFailedOneIs)
{
    SimulatorProcess sim;
    ASSERT_EQ(sim.Start(), QString());
    // A profile file the catalogue does not show, under the number about to
    // be used: the clean-up's wildcard takes it too, which shows it went out.
    ASSERT_TRUE(QDir().mkpath(sim.StoreDir() + "/" + kRgbDir));
    QFile stray(sim.StoreDir() + "/" + kRgbDir + "7_Pro_icc");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("partial");
    stray.close();
    ProfileFiles files;
    auto profile = Prepared(files.Rgb(QStringLiteral("office.icc"), "Office"), 7, QStringLiteral("Office"));

    PrinterConnectionTCP connection({sim.Address().toUtf8()});
    // The Cancel button, pressed as the upload begins.
    struct CancelOnUpload final : ProgressSink {
        PrinterConnection& connection;
        // The sink registers itself for as long as it lives and unregisters in its destructor, so
        // that no later test reports to a dead object. It is declared after the connection it
        // refers to and is destroyed first.
        explicit CancelOnUpload(PrinterConnection& c) : connection(c) { SetProgressSink(this); }
        ~CancelOnUpload() override { SetProgressSink(nullptr); }
        void Status(const QString& key) override
        {
            // The key is compared as text. If it is renamed in the client, Cancel is never called
            // and the expected kUploadFailed does not come.
            if (key == QLatin1String("ProgressUploadingProfile"))
                connection.Cancel();
        }
        void Busy() override {}
        void Reset() override {}
    } cancel(connection);
    ProfileWorkflow workflow(connection);
    EXPECT_EQ(workflow.Add(*profile, profile->GetProfileBytes(), {}), WorkflowOutcome::kUploadFailed);
    EXPECT_EQ(connection.GetOpenCount(), 0);
    EXPECT_TRUE(Snapshot(sim.StoreDir()).isEmpty());
    // The cancellation must end with the Add it was meant for, or it would stop the catalogue read
    // that follows.
    EXPECT_FALSE(connection.IsCancelled());
    EXPECT_NE(connection.GetProfileList(), nullptr) << "the next request runs";
}

// Every byte on the wire is scripted here, because the outcome depends on a printer that ignores a
// deletion.
TEST(ProfileWorkflowTest, AFileThePrinterKeepsAfterAFailedUploadIsReportedAsLeft)
{
    // The printer keeps a short profile file and will not delete it: the
    // upload fails, the clean-up goes out, and the result says the file may
    // still be on the printer, in no catalogue.
    ProfileFiles files;
    const QString path = files.Rgb(QStringLiteral("left.icc"), "Left");
    auto profile = Prepared(path, 7, QStringLiteral("Left"));
    const QByteArray bytes = ReadAll(path);
    const QByteArray name = profile->GetName();
    // The name is a full printer path with backslashes. The part before the last one is the
    // directory to list, without a closing backslash; the part after it is how the listing names
    // the file.
    const QByteArray directory = name.left(name.lastIndexOf('\\'));
    const QByteArray fileName = name.mid(name.lastIndexOf('\\') + 1);
    const QByteArray list = PJLDirectoryListCommand(directory);
    // The answer repeats the command, then gives the entry. Its size of 12 differs from the size
    // of the profile sent, which is what makes the upload count as failed.
    const QByteArray shortListing = list + fileName + " TYPE=FILE SIZE=12\r\n\f";
    const QByteArray check = PJLProfileIDCheckCommand(kZanTypeRGB, 7);
    // In answer to the number check this text means that the number is not in use, so Add goes on
    // to the download.
    const QByteArray free = Utf16(QStringLiteral("[Error]\r\n"));

    FakeTickClock clock;
    // The probe contains the clock's tick count. With a fake clock its text can be worked out
    // beforehand, provided nothing moves the clock before Add sends it.
    const QByteArray echo = PJLEchoCommand(clock.Ticks());
    // The steps must come in this order: probe, number check, download, listing, wildcard
    // deletion, second listing. The first listing shows the short file and triggers the deletion.
    // The second still shows it, and that turns kUploadFailed into kUploadFailedFileLeft.
    ScriptedPrinter wire(clock,
                         Steps({ScriptedTransport::Exchange(echo, echo + "\f"),
                                ScriptedTransport::Exchange(check, check + Length(free) + free + "\f"),
                                {ScriptedTransport::ExpectWrite(Uel() + PJLDownloadCommand(uint32_t(bytes.size()), name)
                                                                + ExchangeBytePairs(bytes) + Uel())},
                                ScriptedTransport::Exchange(list, shortListing),
                                ScriptedTransport::Job(PJLWildDeleteCommand(ProfileDeletePatternForName(name))),
                                ScriptedTransport::Exchange(list, shortListing)}));
    ProfileWorkflow workflow(wire);
    EXPECT_EQ(workflow.Add(*profile, profile->GetProfileBytes(), {}), WorkflowOutcome::kUploadFailedFileLeft);
    // The two checks complement each other: an empty mismatch means nothing unexpected was sent,
    // and consumed steps mean nothing expected was left out.
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
    EXPECT_EQ(wire.GetOpenCount(), 0);
}

// Follows number 5 through its whole life: free, taken and declined, replaced, deleted. Each stage
// builds on what the one before left in the store, so the order matters. The shared record counts
// questions over all of them: 0, then 1, then 2.
TEST(ProfileWorkflowTest, AddsAndConfirmsAgainstTheCatalogue)
{
    SimulatorProcess sim;
    ASSERT_EQ(sim.Start(), QString());
    ProfileFiles files;
    const QString first = files.Rgb(QStringLiteral("first.icc"), "First");
    const QString other = files.Rgb(QStringLiteral("other.icc"), "Other");
    PrinterConnectionTCP connection({sim.Address().toUtf8()});

    auto profile = Prepared(first, 5, QStringLiteral("Office\nproofs"));
    Recorded recorded;
    ProfileWorkflow workflow(connection);
    EXPECT_EQ(workflow.Add(*profile, profile->GetProfileBytes(), Answer(true, recorded)), WorkflowOutcome::kDone);
    EXPECT_EQ(recorded.asked, 0) << "a free number asks nothing";
    // Describes the latest Add only: true after this finished one, false after the declined one
    // below, which ends before anything is stored.
    EXPECT_TRUE(workflow.CatalogueReread());
    EXPECT_EQ(connection.GetOpenCount(), 0);
    StoreSnapshot stored = Snapshot(sim.StoreDir());
    EXPECT_EQ(stored.value(kRgbDir + "5_Pro_icc"), ReadAll(first));
    EXPECT_TRUE(stored.value(kRgbDir + "5_Information").contains("Comment=Office proofs\r\n"))
        << "a line break in the comment does not start a line of its own";

    // The number is taken: declined, nothing changes; accepted, it is replaced.
    auto second = Prepared(other, 5, QStringLiteral("Other"));
    EXPECT_EQ(workflow.Add(*second, second->GetProfileBytes(), Answer(false, recorded)), WorkflowOutcome::kNumberUsed);
    EXPECT_EQ(recorded.asked, 1);
    EXPECT_EQ(recorded.kind, kZanTypeRGB);
    EXPECT_EQ(recorded.profileID, 5u);
    EXPECT_FALSE(workflow.CatalogueReread());
    // Compares the whole store, so a changed info file would show as well as a changed profile.
    EXPECT_EQ(Snapshot(sim.StoreDir()), stored);

    EXPECT_EQ(workflow.Add(*second, second->GetProfileBytes(), Answer(true, recorded)), WorkflowOutcome::kDone);
    EXPECT_EQ(recorded.asked, 2);
    stored = Snapshot(sim.StoreDir());
    // Two files, the profile and its info file: the replacement leaves nothing of the first
    // profile beside them.
    EXPECT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.value(kRgbDir + "5_Pro_icc"), ReadAll(other));

    EXPECT_EQ(workflow.Delete(kZanTypeRGB, 5), WorkflowOutcome::kDone);
    EXPECT_TRUE(Snapshot(sim.StoreDir()).isEmpty());
    EXPECT_EQ(connection.GetOpenCount(), 0);

    // Empty profile bytes are refused even though the profile object is valid and its number is
    // free again.
    EXPECT_EQ(workflow.Add(*profile, QByteArray(), Answer(true, recorded)), WorkflowOutcome::kFileUnreadable);
    EXPECT_TRUE(Snapshot(sim.StoreDir()).isEmpty());
}

// Each printer fails at a different stage of Add, from the connection to the info file. Whatever
// the stage, the replace question is not asked, the link is closed and the store ends up empty.
TEST(ProfileWorkflowTest, PrintersThatDoNotTakeIt)
{
    ProfileFiles files;
    const QString path = files.Rgb(QStringLiteral("new.icc"), "New");
    // The last field defaults to true, so only the printers that fall silent spell it out; waiting
    // for those to settle would be in vain.
    struct Case {
        const char* name;
        QStringList simOptions;
        bool startSimulator;
        WorkflowOutcome outcome;
        bool answers = true; // its store can be awaited
    };
    // Two limits are worked out from the file's size. For a file of 1000 bytes, 999 keeps all but
    // the last byte, and 1016 free bytes hold the profile but leave only 16 for the info file,
    // which is too few.
    const Case cases[] = {
        {"nobody listens", {}, false, WorkflowOutcome::kPrinterUnavailable},
        {"silent printer", {"--silent"}, true, WorkflowOutcome::kPrinterUnavailable, false},
        {"answers the probe, then falls silent in the number check",
         {"--stop-after", "40"},
         true,
         WorkflowOutcome::kPrinterUnavailable,
         false},
        {"full disk drops the profile", {"--free-bytes", "100"}, true, WorkflowOutcome::kUploadFailed},
        {"takes the whole download but keeps only part",
         {"--short-profiles", "100"},
         true,
         WorkflowOutcome::kUploadFailed},
        {"keeps all but the last byte",
         {"--short-profiles", QString::number(ReadAll(path).size() - 1)},
         true,
         WorkflowOutcome::kUploadFailed},
        // The info file fits the link's buffers, so its refusal is seen only
        // in the catalogue; the profile file must not stay behind unlisted.
        {"takes the profile, then drops its info file",
         {"--free-bytes", QString::number(ReadAll(path).size() + 16)},
         true,
         WorkflowOutcome::kUploadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new simulator for each case gives it an empty store and its own options. For the
        // printer that does not listen, the object is made but not started.
        SimulatorProcess sim(SimulatorProcess::kAutoAddress, c.simOptions);
        if (c.startSimulator) {
            ASSERT_EQ(sim.Start(), QString());
        }
        const QString address = c.startSimulator ? sim.Address() : SimulatorProcess::kNoPrinterAddress;
        FakeTickClock clock;
        // The clock and the sink are declared before the connection, so they outlive it.
        ClockAdvancingSink sink(clock);
        PrinterConnectionTCP connection({address.toUtf8()});
        auto profile = Prepared(path, 1, QStringLiteral("New"));
        Recorded recorded;
        ProfileWorkflow workflow(connection);
        const WorkflowResult outcome = workflow.Add(*profile, profile->GetProfileBytes(), Answer(true, recorded));
        EXPECT_EQ(outcome, c.outcome) << ToString(outcome).toStdString();
        // Number 1 is free on these printers, or the check gets no answer; in neither case is
        // there anything to replace.
        EXPECT_EQ(recorded.asked, 0);
        EXPECT_EQ(connection.GetOpenCount(), 0);
        if (c.startSimulator) {
            // A removal is never answered: the client may be done before the printer is.
            if (c.answers) {
                EXPECT_TRUE(sim.Settle());
            }
            EXPECT_EQ(Snapshot(sim.StoreDir()), StoreSnapshot()) << "no profile file and no info file";
        }
    }
}

// The workflow's catalogue reader is replaced here, while the printer itself works normally. This
// separates "the printer did it" from "the catalogue confirms it": only the second counts as done.
TEST(ProfileWorkflowTest, UnreadCatalogueIsNotSuccess)
{
    SimulatorProcess sim;
    ASSERT_EQ(sim.Start(), QString());
    ProfileFiles files;
    PrinterConnectionTCP connection({sim.Address().toUtf8()});
    int reads = 0;
    ProfileWorkflow workflow(connection, [&reads](PrinterConnection&) {
        ++reads;
        return std::shared_ptr<ProfileList>();
    });
    auto profile = Prepared(files.Rgb(QStringLiteral("a.icc"), "A"), 3, {});
    EXPECT_EQ(workflow.Add(*profile, profile->GetProfileBytes(), {}), WorkflowOutcome::kListUnavailable);
    EXPECT_EQ(workflow.Delete(kZanTypeRGB, 3), WorkflowOutcome::kListUnavailable);
    // One read for the Add and one for the Delete: a missing list is neither asked for again nor
    // carried over to the next call.
    EXPECT_EQ(reads, 2);

    // A reader that shows the old list: the deletion is not confirmed.
    ProfileWorkflow stale(connection, [](PrinterConnection&) {
        auto list = std::make_shared<ProfileList>();
        auto record = std::make_unique<ColorProfile>();
        record->SetZanType(kZanTypeRGB);
        record->SetProfileID(3);
        list->AddProfile(std::move(record));
        return list;
    });
    EXPECT_EQ(stale.Delete(kZanTypeRGB, 3), WorkflowOutcome::kDeleteFailed);
}

// After a deletion the catalogue is read on the link already open. If the printer has closed that
// link, the read is repeated once on a new one; if it is merely silent, it is not, as a second
// request would only double the wait.
TEST(ProfileWorkflowTest, CatalogueReadOnTheHeldLinkThenOnAFreshOne)
{
    using S = ScriptedTransport;
    // Each doubled backslash is a single one on the wire. The wildcard 5_* covers both the profile
    // and its info file, and the underscore keeps it away from number 50.
    const QByteArray removal = "@PJL ZANWILDFSDELETE NAME=\"1:\\common\\smaps_env\\color\\addon\\rgb\\5_*\"\r\n";
    const QByteArray catalogue = "@PJL ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Start=1 End="
        + QByteArray::number(TesselInfo::GetProfileIDMax()) + "\"\r\n";
    // The echoed line, the body's length, the body (UTF-16), the form feed.
    const QByteArray empty = catalogue + QByteArray(4, '\0') + "\f";
    // The request without its answer, so that a case can put a closed link or silence where the
    // reply would come.
    const std::vector<S::Step> asked = {S::ExpectWrite(Uel()), S::ExpectWrite(catalogue)};
    // The links field counts connections really opened, including the one the caller opens before
    // Delete. A value of 2 therefore means one reconnection, and 1 means none.
    const struct {
        const char* name;
        std::vector<S::Step> steps;
        WorkflowOutcome outcome;
        int links;
    } cases[] = {
        {"answered on the link that carried the deletion", Steps({S::Job(removal), S::Exchange(catalogue, empty)}),
         WorkflowOutcome::kDone, 1},
        {"the printer ended that link: asked again on a fresh one",
         Steps({S::Job(removal), asked, {S::FailRead(kPrinterClosedByPeer)}, S::Exchange(catalogue, empty)}),
         WorkflowOutcome::kDone, 2},
        {"a printer that fell silent is not asked twice", Steps({S::Job(removal), asked, {S::Silence()}}),
         WorkflowOutcome::kListUnavailable, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        ScriptedPrinter wire(clock, c.steps);
        ASSERT_EQ(wire.Connect(), kPrinterOK); // the caller holds the link, as tesselctl does
        ProfileWorkflow workflow(wire);
        EXPECT_EQ(workflow.Delete(kZanTypeRGB, 5), c.outcome);
        EXPECT_EQ(wire.Mismatch(), "");
        EXPECT_TRUE(wire.AllStepsConsumed());
        EXPECT_EQ(wire.RealOpens(), c.links);
        // Delete may replace the link underneath, but the nesting count must come back to the
        // caller's own level, or the Disconnect below would not match.
        EXPECT_EQ(wire.GetOpenCount(), 1) << "the caller's level is still held";
        wire.Disconnect();
    }
}

// CheckProfile is static and needs no connection: it judges by the file alone. A gray profile and
// a text file fail, while a version 4 profile passes, since the version depends on the printer and
// is left to CheckVersion.
TEST(ProfileWorkflowTest, ChecksBeforeAnythingIsSent)
{
    ProfileFiles files;
    const ColorProfile gray(files.Gray(QStringLiteral("gray.icc")));
    const ColorProfile text(files.Write(QStringLiteral("text.icc"), "hello"));
    // The version as in an ICC header: the first byte is the major version 4 and the next hex
    // digit the minor one, so this is 4.4.
    const ColorProfile v4(files.Rgb(QStringLiteral("v4.icc"), "V4", 0x04400000));
    EXPECT_EQ(ProfileWorkflow::CheckProfile(gray), WorkflowOutcome::kProfileNotUsable);
    EXPECT_EQ(ProfileWorkflow::CheckProfile(text), WorkflowOutcome::kProfileNotUsable);
    EXPECT_EQ(ProfileWorkflow::CheckProfile(v4), WorkflowOutcome::kDone);
}

TEST(ProfileWorkflowTest, AVersionIsRefusedOnlyOnTheRangeThePrinterStates)
{
    ProfileFiles files;
    const ColorProfile v2(files.Rgb(QStringLiteral("v2.icc"), "V2"));
    const ColorProfile v4(files.Rgb(QStringLiteral("v4.icc"), "V4", 0x04400000));
    // The expectations are full results and not bare outcomes, because the case without a printer
    // also has to carry the cause, a refused connection.
    const struct {
        const char* name;
        QStringList simOptions; // empty: no printer at all
        WorkflowResult v2, v4;
    } cases[] = {
        {"a stated range", {"--icc-versions", "0200-0390"}, WorkflowOutcome::kDone, WorkflowOutcome::kVersionRefused},
        {"no range stated: the default one",
         {"--icc-versions", "0"},
         WorkflowOutcome::kDone,
         WorkflowOutcome::kVersionRefused},
        // The default range is no reason to refuse a profile the printer
        // was never asked about.
        {"no printer", {}, WorkflowOutcome::kDone, {WorkflowOutcome::kPrinterUnavailable, kPrinterConnectionRefused}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorProcess sim(SimulatorProcess::kAutoAddress, c.simOptions);
        if (!c.simOptions.isEmpty()) {
            ASSERT_EQ(sim.Start(), QString());
        }
        const QString address = c.simOptions.isEmpty() ? SimulatorProcess::kNoPrinterAddress : sim.Address();
        PrinterConnectionTCP connection({address.toUtf8()});
        ProfileWorkflow workflow(connection);
        EXPECT_EQ(workflow.CheckVersion(v2), c.v2);
        // Compared in full, the cause too.
        EXPECT_EQ(workflow.CheckVersion(v4), c.v4);
    }
}

// The number proposed is the first free one within the kind, and the comment is the profile's
// description cut to the limit. The 300 letters are there to exceed that limit.
TEST(ProfileWorkflowTest, ProposesKindNumberAndCommentAsTheDialogDoes)
{
    ProfileFiles files;
    const ColorProfile rgb(files.Rgb(QStringLiteral("rgb.icc"), QByteArray(300, 'd')));
    const ColorProfile cmyk(files.CmykOutput(QStringLiteral("cmyk.icc"), "Press"));
    ProfileList list;
    // RGB numbers 1 and 2 are taken, so 3 is next. For kZanTypeCMYKSim only 1 is taken, so 2 is
    // next, although RGB uses 2 as well.
    for (const auto& [kind, id] : {std::pair {kZanTypeRGB, 1u}, {kZanTypeRGB, 2u}, {kZanTypeCMYKSim, 1u}}) {
        // The list takes ownership and returns a pointer to the stored record, so kind and number
        // can still be filled in afterwards.
        ColorProfile* record = list.AddProfile(std::make_unique<ColorProfile>());
        record->SetZanType(kind);
        record->SetProfileID(id);
    }

    const ProfileProposal forRgb = ProfileWorkflow::Propose(rgb, &list);
    EXPECT_EQ(forRgb.kinds, std::vector<ZanType> {kZanTypeRGB});
    EXPECT_EQ(forRgb.kind, kZanTypeRGB);
    EXPECT_EQ(forRgb.profileID, 3u);
    EXPECT_EQ(forRgb.comment, QString(kCommentLimit, QLatin1Char('d')));

    // A CMYK output profile can be stored as either of two kinds. The last argument picks one of
    // them, and the number is then looked up for that kind.
    const ProfileProposal forCmyk = ProfileWorkflow::Propose(cmyk, &list, kZanTypeCMYKSim);
    EXPECT_EQ(forCmyk.kinds, (std::vector<ZanType> {kZanTypePrinter, kZanTypeCMYKSim}));
    EXPECT_EQ(forCmyk.profileID, 2u) << "the number follows the kind asked for";
    EXPECT_EQ(ProfileWorkflow::Propose(cmyk, nullptr).profileID, 1u) << "without a list";
    EXPECT_EQ(DefaultStoredKind(kZanTypeNone), kZanTypeCMYKSim);
}

TEST(ProfileWorkflowTest, TheProposedNumberIsOneWhenNoneIsFreeUpToTheMaximum)
{
    // One flag for each number, indexed by the number itself; the empty initialiser marks all of
    // them free.
    ProfileList::IDFlags used {};
    EXPECT_EQ(ProposedProfileID(used, 96), 1u);
    // Marks 1 to 12, since the end of the range is not included. Index 0 is left alone because
    // numbers start at 1. The first free number is then 13, which a maximum of 96 allows and one
    // of 12 does not.
    std::fill(used.begin() + 1, used.begin() + 13, 1);
    EXPECT_EQ(ProposedProfileID(used, 96), 13u);
    EXPECT_EQ(ProposedProfileID(used, 12), 1u) << "13 lies past the maximum";
    // With every flag set the answer is 1 again, so a proposed 1 does not prove that the number is
    // free. A caller still needs the replace question that Add asks.
    std::fill(used.begin(), used.end(), 1);
    EXPECT_EQ(ProposedProfileID(used, 251), 1u);
}

} // namespace
