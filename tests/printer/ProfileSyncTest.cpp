// SPDX-License-Identifier: GPL-3.0-or-later
// Planning a sync on the wire: what is read back to compare a stored profile
// with the folder's file, and no more, and the action each comparison gives.

#include "ScriptedTransport.h"

#include "IccBuilder.h"
#include "base/Sha256.h"
#include "base/TesselInfo.h"
#include "printer/workflow/ProfileSync.h"
#include "profile/ColorProfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using S = ScriptedTransport;

// Plans a sync between a temporary folder and a scripted printer, and checks both the traffic and
// the resulting actions. The helpers build the printer's side in the order the planner asks for
// it: the catalogue with file names and comments, the directory listing with sizes, then uploads
// of a header or a whole file. Folder builds the local side. Because the script is exact, an
// upload that was not needed fails the test just as a missing one does. A separate test covers the
// profile ID check that can spare a whole read.
const QByteArray kDirectory = "1:\\common\\smaps_env\\color\\addon\\rgb";

// Writes each UTF-16 unit high byte first and adds no byte order mark: "A" becomes 00 41. A
// character outside the basic plane passes through as its two surrogates.
QByteArray Utf16BE(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        out += char(c.unicode() >> 8);
        out += char(c.unicode() & 0xFF);
    }
    return out;
}

// Most significant byte first: 300 becomes 00 00 01 2C. The length of 4 is passed explicitly
// because the bytes may be zero and would otherwise end the string.
QByteArray Bin32(uint32_t n)
{
    const char bytes[] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return QByteArray(bytes, 4);
}

QByteArray CatalogueCommand()
{
    return "@PJL ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Start=1 End="
        + QByteArray::number(TesselInfo::GetProfileIDMax()) + "\"\r\n";
}

// The length in front counts the bytes of the UTF-16 text, not its characters, and leaves out the
// closing form feed: "[RGB1]" counts as 12.
std::vector<S::Step> Catalogue(const QString& text)
{
    const QByteArray body = Utf16BE(text);
    return S::Exchange(CatalogueCommand(), CatalogueCommand() + Bin32(uint32_t(body.size())) + body + "\f");
}

QByteArray ListCommand() { return "@PJL FSDIRLIST NAME=\"" + kDirectory + "\" ENTRY=1 COUNT=1000\r\n"; }

// Each pair is a profile number and the size the printer claims for it, which need not match the
// file in the folder.
std::vector<S::Step> Listing(const std::vector<std::pair<int, qsizetype>>& files)
{
    QByteArray entries;
    for (const auto& [id, size] : files)
        entries += QByteArray::number(id) + "_Pro_icc TYPE=FILE SIZE=" + QByteArray::number(size) + "\r\n";
    return S::Exchange(ListCommand(), ListCommand() + ". TYPE=DIR\r\n.. TYPE=DIR\r\n" + entries + "\f");
}

// The FSUPLOAD of size bytes of number id, answered with stored (file order).
std::vector<S::Step> Upload(int id, qsizetype size, const QByteArray& stored)
{
    // The tests ask either for 128 bytes, the length of an ICC header, or for the full size. The
    // caller cuts stored to the same length, as nothing here does so.
    const QByteArray command = "@PJL FSUPLOAD FORMAT:BINARY NAME=\"" + kDirectory + "\\" + QByteArray::number(id)
        + "_Pro_icc\" OFFSET=0 SIZE=" + QByteArray::number(size) + "\r\n";
    return S::Exchange(command, command + ExchangeBytePairs(stored));
}

QByteArray Profile(const QByteArray& description)
{
    return IccBuilder().DeviceClass("mntr").ColorSpace("RGB ").Tag("desc", DescElement(description)).Build();
}

// The profile with the ID its bytes yield, as profiling tools write it.
QByteArray WithProfileID(QByteArray profile)
{
    // The hash is taken over a copy, so the profile itself keeps its flags and intent.
    QByteArray zeroed = profile;
    // The ICC rules count these fields as zero for the ID: flags at 44, rendering intent at 64 and
    // the ID itself at 84.
    for (const auto& [at, count] : {std::pair(44, 4), std::pair(64, 4), std::pair(84, 16)})
        zeroed.replace(at, count, QByteArray(count, '\0'));
    // An MD5 digest has 16 bytes, so it fills the field exactly and the profile's size stays the
    // same.
    profile.replace(84, 16, QCryptographicHash::hash(zeroed, QCryptographicHash::Md5));
    return profile;
}

// Owns the temporary directory that the entries' paths point into, so it has to outlive every use
// of them.
class Folder {
public:
    // The returned reference points into the vector and may dangle after the next Add.
    BackupEntry& Add(uint32_t id, const QByteArray& bytes, const QString& comment)
    {
        const QString path = mDir.filePath(QStringLiteral("rgb-%1.icc").arg(id));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing flushes the buffered bytes, so whatever opens the path next finds the complete
        // file.
        file.close();
        BackupEntry entry;
        entry.kind = kZanTypeRGB;
        entry.id = id;
        // This is the name compared with the catalogue; the file on disk is called rgb-1.icc and
        // so on.
        entry.fileName = QStringLiteral("p%1.icc").arg(id);
        entry.comment = comment;
        entry.path = path;
        entry.size = uint64_t(bytes.size());
        entry.sha256 = Sha256::Sha256Of(bytes);
        entry.profile = std::make_unique<ColorProfile>(path);
        entries.push_back(std::move(entry));
        return entries.back();
    }
    std::vector<BackupEntry> entries;

private:
    QTemporaryDir mDir;
};

TEST(ProfileSyncTest, ProfileIDCountsOnlyWhenTheBytesYieldIt)
{
    const QByteArray plain = Profile("Office");
    const QByteArray withID = WithProfileID(plain);
    // Byte 47 lies in the flags (44 to 47) and 67 in the intent (64 to 67). Both count as zero in
    // the hash, so the ID still holds.
    QByteArray otherFlags = withID;
    otherFlags[47] = 1; // flags and intent are not part of the ID
    otherFlags[67] = 2;
    QByteArray wrongID = withID;
    // Byte 90 is inside the ID field, 84 to 99.
    wrongID[90] = char(wrongID[90] ^ 1);
    QByteArray editedAfter = withID;
    // The last byte lies past the header, which shows that the hash covers the whole profile.
    editedAfter[editedAfter.size() - 1] = char(editedAfter[editedAfter.size() - 1] ^ 1);
    // The 100 bytes of the last row contain the full ID but not the full header, and must be
    // turned down without reading past their end.
    const struct {
        const char* name;
        QByteArray bytes;
        bool verified;
    } cases[] = {
        {"zero ID", plain, false},
        {"its own ID", withID, true},
        {"flags and intent changed", otherFlags, true},
        {"ID altered", wrongID, false},
        {"bytes changed after the ID", editedAfter, false},
        {"shorter than a header", withID.left(100), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerifiedProfileID(c.bytes).has_value(), c.verified) << c.name;
}

TEST(ProfileSyncTest, PlanReadsBackOnlyWhatTellsProfilesApart)
{
    const QByteArray one = Profile("One");
    const QByteArray two = Profile("Two");
    // The same size, another header.
    const QByteArray twoElsewhere =
        IccBuilder().Version(0x02200000).DeviceClass("mntr").ColorSpace("RGB ").Tag("desc", DescElement("Two")).Build();
    // Its ID vouches for all of its bytes, so a matching header is enough to call the stored
    // profile the same.
    const QByteArray three = WithProfileID(Profile("Three"));
    const QByteArray four = Profile("Four");
    // Size and header equal those of four, and there is no ID, so only a whole read can find the
    // difference.
    const QByteArray fourStored = [&] {
        QByteArray stored = four;
        stored[stored.size() - 2] = 'x'; // differs past the header only
        return stored;
    }();
    const QByteArray five = Profile("Five");
    // With unequal sizes the listing alone would settle number 2, and the header comparison would
    // go untested.
    ASSERT_EQ(two.size(), twoElsewhere.size());

    Folder folder;
    folder.Add(1, one, QStringLiteral("c"));
    folder.Add(2, two, QStringLiteral("c"));
    folder.Add(3, three, QStringLiteral("new comment"));
    folder.Add(4, four, QStringLiteral("c"));
    folder.Add(5, four, QStringLiteral("c")); // the same bytes whole
    folder.Add(6, five, QStringLiteral("c"));
    folder.Add(7, five, QStringLiteral("c")); // stored under another file name
    QString catalogue;
    for (int id = 1; id <= 7; ++id) {
        // Number 6 is left out of the sizes below as well, so the printer knows nothing of it and
        // it becomes an add.
        if (id == 6)
            continue;
        catalogue += QStringLiteral("[RGB%1]\r\nFileName=%2\r\nComment=%3\r\n")
                         .arg(id)
                         .arg(id == 7 ? QStringLiteral("renamed.icc") : QStringLiteral("p%1.icc").arg(id))
                         .arg(id == 3 ? QStringLiteral("old comment") : QStringLiteral("c"));
    }
    // Number 9 has no file in the folder and is expected as kExtra.
    catalogue += QStringLiteral("[RGB9]\r\nFileName=left.icc\r\nComment=\r\n");

    FakeTickClock clock;
    // Number 1 is listed 2 bytes larger than its file. Number 7 has the right size, so only its
    // file name sets it apart.
    const std::vector<std::pair<int, qsizetype>> sizes = {
        {1, one.size() + 2}, {2, two.size()},  {3, three.size()}, {4, four.size()},
        {5, four.size()},    {7, five.size()}, {9, 500}};
    const QByteArray versions = "@PJL DINQUIRE ZANSUPPORTICCPROFILE\r\n";
    // The directory is listed again before the first whole read, but not for the whole read of 5
    // that follows.
    ScriptedPrinter wire(clock,
                         Steps({Catalogue(catalogue),
                                Listing(sizes), // 1: the size differs, nothing is read
                                // The first upload planned asks for the printer's ICC versions, once.
                                S::Exchange(versions, versions + "0200-0440\r\n\f"),
                                Upload(2, 128, twoElsewhere.left(128)), // 2: the header differs
                                Upload(3, 128, three.left(128)), // 3: the header and its ID match
                                Upload(4, 128, four.left(128)), // 4: no ID, read whole
                                Listing(sizes), Upload(4, four.size(), fourStored), Upload(5, 128, four.left(128)),
                                Upload(5, four.size(), four)}));
    // 6 is not stored, and 7's other file name makes it a replace unread.
    SyncPlan plan = PlanSync(wire, folder.entries, false);
    EXPECT_EQ(wire.Mismatch(), "");
    EXPECT_TRUE(wire.AllStepsConsumed());
    ASSERT_EQ(plan.outcome, SyncPlan::kPlanned);

    // Number 3 has matching bytes and another comment, so only the comment is to be sent; 5 agrees
    // in everything and is kept.
    const std::vector<std::pair<uint32_t, SyncAction>> expected = {
        {1, SyncAction::kReplace}, {2, SyncAction::kReplace}, {3, SyncAction::kComment}, {4, SyncAction::kReplace},
        {5, SyncAction::kKeep},    {6, SyncAction::kAdd},     {7, SyncAction::kReplace}, {9, SyncAction::kExtra}};
    // Has to stop the test on failure, as the loop indexes both vectors by the same i.
    ASSERT_EQ(plan.steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plan.steps[i].id, expected[i].first);
        // Comparing the words rather than the enum values makes a failure readable.
        EXPECT_EQ(SyncActionWord(plan.steps[i].action), SyncActionWord(expected[i].second))
            << "number " << expected[i].first;
        EXPECT_EQ(plan.steps[i].result, SyncStepResult::kPlanned);
    }
    // Index 6 is number 7, since the plan starts at 1 and has no gap up to there.
    EXPECT_EQ(plan.steps[6].storedFileName, QStringLiteral("renamed.icc"));
}

// The printer falls silent after the header command. The plan has to end as kPrinterGone, and no
// closing UEL may follow, as the script expects no write after the silence.
TEST(ProfileSyncTest, SilentPrinterWhileComparingEndsThePlan)
{
    const QByteArray one = Profile("One");
    Folder folder;
    folder.Add(1, one, QStringLiteral("c"));
    const QByteArray command =
        "@PJL FSUPLOAD FORMAT:BINARY NAME=\"" + kDirectory + "\\1_Pro_icc\" OFFSET=0 SIZE=128\r\n";
    FakeTickClock clock;
    ScriptedPrinter wire(clock,
                         Steps({Catalogue(QStringLiteral("[RGB1]\r\nFileName=p1.icc\r\nComment=c\r\n")),
                                Listing({{1, one.size()}}),
                                {S::ExpectWrite(Uel()), S::ExpectWrite(command), S::Silence()}}));
    const SyncPlan plan = PlanSync(wire, folder.entries, true);
    EXPECT_EQ(plan.outcome, SyncPlan::kPrinterGone);
    EXPECT_EQ(wire.Mismatch(), "");
}

} // namespace
