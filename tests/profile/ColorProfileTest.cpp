// SPDX-License-Identifier: GPL-3.0-or-later
#include "IccBuilder.h"

#include "base/FourCharCode.h"
#include "base/Sha256.h"
#include "profile/ColorProfile.h"
#include "profile/UserLocale.h"
#include "support/TestBundle.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Checks ColorProfile against real files: each profile is put together with IccBuilder, written
// into a temporary folder and opened by path, and the getters are compared with what went in. The
// fixture pins the user locale to US English and supplies the text bundle, so the expected texts
// do not depend on the machine. Tables of cases cover kind, version range and choice of text. The
// later tests change, cut or remove the file after ColorProfile has checked it, so there the order
// is write, construct, alter, read.
UserLocale Locale(const char* language, const char* country,
                  QLocale date = QLocale(QLocale::English, QLocale::UnitedStates))
{
    // The date locale is independent of the language: Locale("ja", "JP") alone still carries US
    // English dates, so a test of Japanese dates must pass its own QLocale. The last field is true
    // for "ja" only.
    return UserLocale {QLatin1String(language), QLatin1String(country), date,
                       QLatin1String(language) == QLatin1String("ja")};
}

class ColorProfileTest : public ::testing::Test {
protected:
    // Without a name, each call writes to the same test.icc, so a second Read() in one test
    // overwrites the file behind the first profile. Query the first profile before that, or give
    // the files different names.
    std::unique_ptr<ColorProfile> Read(const QByteArray& bytes, const QString& name = QStringLiteral("test.icc"))
    {
        auto profile = std::make_unique<ColorProfile>(WriteFile(mDir, name, bytes));
        // The constructor takes only the path, so the bundle has to be attached before a test asks
        // for display texts.
        profile->SetBundle(&ShippedBundle());
        return profile;
    }

    // GoogleTest builds a new fixture for each test, so files never carry over from one test to
    // another.
    QTemporaryDir mDir;
    ScopedUserLocale mLocale {Locale("en", "US")};
};

// Kind and acceptance are separate answers, and device class and colour space decide them
// together: CMYK gives a simulation profile as "prtr" and a link profile as "link", while a CMYK
// "scnr" profile is accepted though it has no kind.
TEST_F(ColorProfileTest, DerivesKindAndAcceptance)
{
    const struct {
        const char* name;
        // A reference to an array of five chars takes exactly four characters and the null, so a
        // signature missing its padding, "RGB" for "RGB ", does not compile.
        const char (&deviceClass)[5];
        const char (&colorSpace)[5];
        ZanType kind;
        bool acceptable;
    } kCases[] = {
        {"RGB display", "mntr", "RGB ", kZanTypeRGB, true},
        {"RGB input", "scnr", "RGB ", kZanTypeRGB, true},
        {"RGB output is refused", "prtr", "RGB ", kZanTypeNone, false},
        {"CMYK output", "prtr", "CMYK", kZanTypeCMYKSim, true},
        {"CMYK device link", "link", "CMYK", kZanTypeCMYKLink, true},
        {"CMY device link", "link", "CMY ", kZanTypeCMYKSim, true},
        {"CMY output", "prtr", "CMY ", kZanTypeCMYKSim, true},
        {"CMYK input is accepted without a kind", "scnr", "CMYK", kZanTypeNone, true},
        {"CMYK display is refused", "mntr", "CMYK", kZanTypeNone, false},
        {"Gray is refused", "mntr", "GRAY", kZanTypeNone, false},
        {"Lab abstract is refused", "abst", "Lab ", kZanTypeNone, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto profile = Read(IccBuilder().DeviceClass(c.deviceClass).ColorSpace(c.colorSpace).Build());
        // The file itself must be well-formed first; otherwise a refusal below could come from a
        // damaged file and not from its class or colour space.
        ASSERT_TRUE(profile->IsValidFile()) << profile->GetReadFailure().toStdString();
        EXPECT_EQ(profile->GetZanType(), c.kind);
        EXPECT_EQ(profile->IsValidProfile(), c.acceptable);
    }
}

TEST_F(ColorProfileTest, ChecksVersionRangeInclusively)
{
    // The major version is in the top byte and the minor and bug-fix numbers in the two halves of
    // the next: 3.9.1 is 0x03910000, just above the upper end 0x03900000, and is refused.
    const uint32_t kMinimum = 0x02000000, kMaximum = 0x03900000;
    const struct {
        const char* name;
        uint32_t version;
        bool passes;
    } kCases[] = {
        {"2.0.0, the lower end", 0x02000000, true},
        {"2.1.0", 0x02100000, true},
        {"3.9.0, the upper end", 0x03900000, true},
        {"1.0.0", 0x01000000, false},
        {"3.9.1", 0x03910000, false},
        {"4.2.0", 0x04200000, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto profile = Read(IccBuilder().Version(c.version).Build());
        EXPECT_EQ(profile->GetVersion(), c.version);
        EXPECT_EQ(profile->IsValidVersion(kMinimum, kMaximum), c.passes);
    }
}

// File name and description differ only by ".icc", so the comparison shows that one comes from the
// path and the other from the 'desc' tag.
TEST_F(ColorProfileTest, ReadsVersion2TextTags)
{
    auto profile = Read(
        IccBuilder().Tag("desc", DescElement("Office RGB")).Tag("cprt", TextElement("Copyright 2023 Office")).Build(),
        QStringLiteral("Office RGB.icc"));
    ASSERT_TRUE(profile->IsValidFile());
    EXPECT_EQ(profile->GetFileName(), QStringLiteral("Office RGB.icc"));
    EXPECT_EQ(profile->GetDescription(), QStringLiteral("Office RGB"));
    EXPECT_EQ(profile->GetCopyright(), QStringLiteral("Copyright 2023 Office"));
}

TEST_F(ColorProfileTest, ChoosesLocalisedTextByUserLocale)
{
    const QByteArray bytes = IccBuilder()
                                 .Version(0x04200000)
                                 .Tag("desc",
                                      MlucElement({{"en", "US", QStringLiteral("US")},
                                                   {"en", "GB", QStringLiteral("GB")},
                                                   {"de", "DE", QStringLiteral("DE")}}))
                                 .Tag("cprt", MlucElement({{"en", "US", QStringLiteral("Public")}}))
                                 .Build();
    const struct {
        const char* name;
        const char* language;
        const char* country;
        const char* description;
    } kCases[] = {
        {"en GB takes its own record", "en", "GB", "GB"},
        {"en CA takes the first en record", "en", "CA", "US"},
        {"ja takes the first record", "ja", "JP", "US"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Stands in for the fixture's locale during this pass, and is in force both while the file
        // is opened and while the texts are fetched.
        ScopedUserLocale locale(Locale(c.language, c.country));
        auto profile = Read(bytes);
        EXPECT_EQ(profile->GetDescription(), QLatin1String(c.description));
        EXPECT_EQ(profile->GetCopyright(), QStringLiteral("Public"));
    }
}

TEST_F(ColorProfileTest, MissingTagsReadAsNull)
{
    // The explicit length of 12 keeps the nulls; without it QByteArray would stop at the first one
    // and hold four bytes. The tag is present but of a type that has no text, which gives "Unknown
    // Type", while the absent 'cprt' tag gives a null string.
    auto profile = Read(IccBuilder().Tag("desc", QByteArray("XYZ \0\0\0\0\0\0\0\0", 12)).Build());
    ASSERT_TRUE(profile->IsValidFile());
    EXPECT_EQ(profile->GetDescription(), QStringLiteral("Unknown Type"));
    EXPECT_TRUE(profile->GetCopyright().isNull());
}

TEST_F(ColorProfileTest, FileThatIsNoProfileKeepsItsName)
{
    // The text file is 14 * 20 = 280 bytes, longer than a 128-byte ICC header, so it has to be
    // refused for its content and not for its length.
    const struct {
        const char* name;
        QString path;
    } kCases[] = {
        {"text file", WriteFile(mDir, QStringLiteral("notes.icc"), QByteArray("not a profile\n").repeated(20))},
        {"empty file", WriteFile(mDir, QStringLiteral("empty.icc"), {})},
        {"missing file", mDir.filePath(QStringLiteral("gone.icc"))},
        {"folder", mDir.path()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ColorProfile profile(c.path);
        EXPECT_FALSE(profile.IsValidFile());
        EXPECT_FALSE(profile.IsValidProfile());
        // This range takes in every 32-bit version, so only the failed file check can make the
        // answer false.
        EXPECT_FALSE(profile.IsValidVersion(0, 0xFFFFFFFF));
        EXPECT_EQ(profile.GetFileName(), QFileInfo(c.path).fileName());
        EXPECT_FALSE(profile.GetReadFailure().isEmpty());
        EXPECT_EQ(profile.GetZanType(), kZanTypeNone);
        EXPECT_EQ(profile.GetSize(), 0u);
        EXPECT_TRUE(profile.GetDescription().isNull());
        EXPECT_TRUE(profile.GetProfileBytes().isNull());
    }
}

// Signatures with a text of their own are shown by it, and others, here "spac" and "GRAY", as
// "Other".
TEST_F(ColorProfileTest, DisplayTexts)
{
    auto cmyk = Read(IccBuilder().DeviceClass("link").ColorSpace("CMYK").Created({2023, 3, 14, 0, 0, 0}).Build());
    EXPECT_EQ(cmyk->GetColorSpace(), QStringLiteral("CMYK"));
    EXPECT_EQ(cmyk->GetDeviceClass(), QStringLiteral("Device link"));
    EXPECT_EQ(cmyk->GetDate(), QStringLiteral("Tue, Mar 14, 2023"));

    auto gray = Read(IccBuilder().DeviceClass("spac").ColorSpace("GRAY").Created({0, 0, 0, 0, 0, 0}).Build());
    EXPECT_EQ(gray->GetColorSpace(), QStringLiteral("Other"));
    EXPECT_EQ(gray->GetDeviceClass(), QStringLiteral("Other"));
    // An all-zero date gives no text. QString compares null and empty as equal, so this line does
    // not tell the two apart.
    EXPECT_EQ(gray->GetDate(), QString());

    ScopedUserLocale japanese(Locale("ja", "JP", QLocale(QLocale::Japanese, QLocale::Japan)));
    auto display = Read(IccBuilder().Created({2023, 3, 14, 0, 0, 0}).Build());
    // Replaces the English bundle that Read() attached; the locale alone is set by the line before
    // the profile is read.
    display->SetBundle(&ShippedBundle(QStringLiteral("ja")));
    EXPECT_EQ(display->GetDeviceClass(), QStringLiteral("ディスプレイ"));
    // The weekday in brackets, not run into the day.
    EXPECT_EQ(display->GetDate(), QStringLiteral("2023年3月14日(火)"));
}

TEST_F(ColorProfileTest, ProfileBytesAreTheCheckedProfileOnly)
{
    const QByteArray profileBytes = IccBuilder().Tag("desc", DescElement("bytes")).Build();
    // The file is longer than the size its header states: 240 bytes of profile, then 64 that must
    // never be handed out.
    const QByteArray padding(64, '\x55');
    // Another profile of the same size with another date, and one of
    // another size.
    const QByteArray redated = IccBuilder().Tag("desc", DescElement("bytes")).Created({2020, 1, 2, 3, 4, 5}).Build();
    const QByteArray longer = IccBuilder().Tag("desc", DescElement("more bytes")).Build();
    // Equal sizes make sure the redated case can be caught only by comparing content, not by
    // length.
    ASSERT_EQ(redated.size(), profileBytes.size());

    // What the file becomes between the check and the read.
    const struct {
        const char* name;
        // An empty array is not the same as no value: it leaves a file of zero bytes, while
        // nullopt removes the file.
        std::optional<QByteArray> now; // nothing: the file is removed
        bool sent;
    } kCases[] = {
        {"unchanged", profileBytes + padding, true},
        {"grown after the profile", profileBytes + padding + padding, true},
        {"cut to the stated size", profileBytes, true},
        {"cut short", profileBytes.first(100), false},
        {"cut to nothing", QByteArray(), false},
        {"replaced by another profile of its size", redated + padding, false},
        {"replaced by a longer profile", longer, false},
        {"removed", std::nullopt, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Written anew in each pass, because the pass before has altered or removed it.
        const QString path = WriteFile(mDir, QStringLiteral("changing.icc"), profileBytes + padding);
        ColorProfile profile(path);
        ASSERT_TRUE(profile.IsValidFile());
        // The size is the one the header states, 240, not the file's 304 bytes.
        ASSERT_EQ(profile.GetSize(), uint32_t(profileBytes.size()));
        if (c.now)
            WriteFile(mDir, QStringLiteral("changing.icc"), *c.now);
        else
            ASSERT_TRUE(QFile::remove(path));
        // Both ways of getting at the bytes are asked after the change, and they must agree on
        // whether the profile may still be sent.
        const QByteArray bytes = profile.GetProfileBytes();
        const ProfileData data = profile.GetProfileData();
        if (c.sent) {
            EXPECT_EQ(bytes, profileBytes);
            ASSERT_EQ(data.size(), profileBytes.size());
            QByteArray read(data.size(), Qt::Uninitialized);
            EXPECT_TRUE(data.Read(0, read.size(), read.data()));
            EXPECT_EQ(read, profileBytes);
        } else {
            EXPECT_TRUE(bytes.isNull());
            EXPECT_TRUE(data.isNull());
        }
    }
}

TEST_F(ColorProfileTest, AFileCutShortAfterTheCheck)
{
    // Another program cuts the file short during an upload. Bytes read
    // whole are the upload's own, not pages of the file (reading a mapping
    // past the file's new end would kill the process); bytes read as they
    // go out stop at the cut, and nothing past it is made up.
    const QByteArray profileBytes = IccBuilder().Tag("desc", DescElement("bytes")).Build();
    const QString path = WriteFile(mDir, QStringLiteral("cut.icc"), profileBytes);
    ColorProfile profile(path);
    // Both are fetched while the file is whole; what differs is when the bytes are taken from it.
    const QByteArray bytes = profile.GetProfileBytes();
    const ProfileData data = profile.GetProfileData();
    ASSERT_FALSE(bytes.isNull());
    ASSERT_FALSE(data.isNull());
    QFile file(path);
    // Shortens the same file in place from 240 to 100 bytes, so a handle that is already open sees
    // the cut too.
    ASSERT_TRUE(file.resize(100));
    // The deep copy touches every byte, so bytes still backed by the file would show up here.
    EXPECT_EQ(QByteArray(bytes.constData(), bytes.size()), profileBytes);
    QByteArray read(data.size(), Qt::Uninitialized);
    EXPECT_TRUE(data.Read(0, 100, read.data()));
    EXPECT_EQ(read.first(100), profileBytes.first(100));
    // Starts exactly at the new end of the file, where not one byte is left to read.
    EXPECT_FALSE(data.Read(100, data.size() - 100, read.data() + 100));
    // The buffer holds data.size() bytes, so this request must be refused before anything is
    // written past its end.
    EXPECT_FALSE(data.Read(0, data.size() + 1, read.data())) << "never past the profile's size";
    EXPECT_TRUE(profile.GetProfileBytes().isNull());
    EXPECT_TRUE(profile.GetProfileData().isNull());
}

// A restore checks a file's digest, then reads it again as it goes out: a
// byte changed in between fails the read that would give the last bytes.
TEST_F(ColorProfileTest, BytesExpectedToHaveADigestAreCheckedAsTheyAreRead)
{
    // The profile is 3236 bytes and the run of 'd' covers offsets 156 to 3155. Changes at 200 and
    // 2900 therefore fall inside the text and leave header and tag table intact, so only the
    // digest can reveal them.
    const QByteArray profileBytes = IccBuilder().Tag("desc", DescElement(QByteArray(3000, 'd'))).Build();
    const struct {
        const char* name;
        qsizetype changedAt; // -1: unchanged
        // A count of -1 reads to the end: {2000, -1} asks for the last 1236 bytes. The reads may
        // repeat the start or leave a gap, and unchanged bytes must pass either way.
        std::vector<std::pair<qsizetype, qsizetype>> reads; // at, count
        bool whole;
    } cases[] = {
        {"unchanged, in blocks", -1, {{0, 1000}, {1000, 1000}, {2000, -1}}, true},
        {"unchanged, the head looked at first", -1, {{0, 64}, {0, 1000}, {1000, -1}}, true},
        {"unchanged, a block skipped", -1, {{0, 1000}, {2000, -1}}, true},
        {"changed in the first block", 200, {{0, 1000}, {1000, 1000}, {2000, -1}}, false},
        {"changed in the last block", 2900, {{0, 1000}, {1000, 1000}, {2000, -1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile(mDir, QStringLiteral("checked.icc"), profileBytes);
        ColorProfile profile(path);
        ProfileData data = profile.GetProfileData();
        ASSERT_FALSE(data.isNull());
        // The digest is that of the original bytes and is set before the first read and before the
        // file is changed.
        data.ExpectSha256(Sha256::Sha256Of(profileBytes));
        // Swaps one byte for another, so the file keeps its length and a size check would not
        // notice.
        if (c.changedAt >= 0)
            WriteFile(mDir, QStringLiteral("checked.icc"), QByteArray(profileBytes).replace(c.changedAt, 1, "\x7f"));
        QByteArray read(data.size(), Qt::Uninitialized);
        bool ok = true;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            const auto [at, count] = c.reads[i];
            ok = data.Read(at, count < 0 ? data.size() - at : count, read.data() + at);
            if (i + 1 < c.reads.size()) {
                EXPECT_TRUE(ok) << "only the read that ends the bytes can know";
            }
        }
        EXPECT_EQ(ok, c.whole);
        // Bytes 0 to 9 were never changed, yet reading them again must fail once the digest did
        // not match. For the cases that pass, && skips this extra read.
        EXPECT_FALSE(!c.whole && data.Read(0, 10, read.data())) << "and it stays failed";
    }
}

// A record made without a path has no file behind it. Its comments start null, and setting them
// again replaces the old text and does not add to it.
TEST_F(ColorProfileTest, PrinterSideRecordStartsEmpty)
{
    ColorProfile record;
    EXPECT_FALSE(record.IsValidFile());
    EXPECT_EQ(record.GetZanType(), kZanTypeNone);
    EXPECT_TRUE(record.GetFileName().isNull());
    EXPECT_TRUE(record.GetComments().isNull());
    record.SetComments(QStringLiteral("first"));
    record.SetComments(QStringLiteral("second"));
    EXPECT_EQ(record.GetComments(), QStringLiteral("second"));
}

} // namespace
