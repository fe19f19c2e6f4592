// SPDX-License-Identifier: GPL-3.0-or-later
#include "IccBuilder.h"

#include "base/FourCharCode.h"
#include "profile/IccReader.h"
#include "profile/RegularFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A copy in a heap block of exactly its size, so that the sanitizer build
// reports any read past the end (a QByteArray keeps a spare null there).
class ExactBytes {
public:
    // An empty input still gets a block of one byte, but View() reports its length as 0.
    explicit ExactBytes(const QByteArray& bytes)
        : mSize(bytes.size()), mData(std::make_unique<char[]>(size_t(std::max<qsizetype>(mSize, 1))))
    {
        std::copy(bytes.begin(), bytes.end(), mData.get());
    }
    // The view points into this object's block, so the object must outlive every use of it.
    QByteArrayView View() const { return QByteArrayView(mData.get(), mSize); }

private:
    // Must stay declared before mData: members are initialised in this order, and the block's size
    // is computed from mSize.
    qsizetype mSize;
    std::unique_ptr<char[]> mData;
};

// 284 bytes with two tags: entry 0 is 'desc' at offset 156, entry 1 is 'cprt' at 260. The damage
// done below relies on that order.
QByteArray GoodProfile()
{
    return IccBuilder().Tag("desc", DescElement("Office RGB")).Tag("cprt", TextElement("No copyright")).Build();
}

TEST(IccReaderTest, ReadsHeaderFieldsAsStored)
{
    const QByteArray bytes = IccBuilder()
                                 .Version(0x02100000)
                                 .DeviceClass("prtr")
                                 .ColorSpace("CMYK")
                                 .Created({2021, 12, 31, 23, 59, 58})
                                 .Build();
    auto header = ParseIccHeader(bytes, bytes.size());
    ASSERT_TRUE(header) << header.reason().toStdString();
    EXPECT_EQ(header->size, uint32_t(bytes.size()));
    EXPECT_EQ(header->version, 0x02100000u);
    EXPECT_EQ(header->deviceClass, FourCharCode("prtr"));
    EXPECT_EQ(header->colorSpace, FourCharCode("CMYK"));
    EXPECT_EQ(header->created, (ProfileDateTime {2021, 12, 31, 23, 59, 58}));

    // The reserved bytes after the revision are no part of the version.
    QByteArray junk = bytes;
    // The version field is at offset 8. Its lower 16 bits, here 0x004B, must be dropped, or a
    // comparison with a version limit would go wrong.
    PutBigEndian32(junk, 8, 0x0210004B);
    EXPECT_EQ(*ParseProfileVersion(junk), 0x02100000u);
}

TEST(IccReaderTest, ProfileSizeMustFitTheFile)
{
    // One header serves all cases, because each pass overwrites the same four size bytes. The
    // file's size is passed as a plain number, so no file is needed.
    QByteArray header = IccBuilder().Build();
    const struct {
        const char* name;
        // The least a profile can state is 128 bytes of header and 4 of tag count, so 131 is one
        // byte too few.
        uint32_t statedSize;
        qint64 fileSize;
        const char* reason; // null when the size is good
    } kCases[] = {
        {"size equals the file", 200, 200, nullptr},
        {"file longer than the profile", 200, 4000, nullptr},
        {"header states more than the file holds", 900, 512, "exceeds the file's 512 bytes"},
        {"size smaller than header and tag count", 131, 4000, "too small"},
        {"size zero", 0, 4000, "too small"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PutBigEndian32(header, 0, c.statedSize);
        auto size = ParseProfileSize(header, c.fileSize);
        if (!c.reason) {
            ASSERT_TRUE(size) << size.reason().toStdString();
            EXPECT_EQ(*size, c.statedSize);
        } else {
            ASSERT_FALSE(size);
            EXPECT_TRUE(size.reason().contains(QLatin1String(c.reason))) << size.reason().toStdString();
        }
    }
    // Three bytes cannot hold the four-byte size field, and 30 bytes end in the middle of the
    // date, which fills bytes 24 to 35. Both must be refused, not read in part.
    EXPECT_FALSE(ParseProfileSize(header.first(3), 4000));
    EXPECT_FALSE(ParseCreationDate(header.first(30)));
}

TEST(IccReaderTest, RefusesMalformedFiles)
{
    const QByteArray good = GoodProfile();
    // Works on a copy, so each case carries just its own damage.
    const auto damaged = [&](auto damage) {
        QByteArray bytes = good;
        damage(bytes);
        return bytes;
    };
    QByteArray badMluc = IccBuilder().Tag("desc", MlucElement({{"en", "US", QStringLiteral("Office")}})).Build();
    // The one record's string offset, inside the element at 128 + 4 + 12.
    const int mlucElement = 144;
    // Copied before badMluc is damaged below, so that each of the two has one fault only.
    QByteArray mlucTooManyRecords = badMluc;
    // The element has 40 bytes, and 50 records of 12 bytes would need 600 after its 16-byte head.
    PutBigEndian32(mlucTooManyRecords, mlucElement + 8, 50);
    // Skips the 16-byte head and the record's codes and length, 8 bytes, to reach the string
    // offset.
    PutBigEndian32(badMluc, mlucElement + 16 + 8, 0x7FFFFFF0);

    // The expected reason also fixes the order of checks: the shell script's first four bytes
    // would read as an enormous size, yet the missing signature must be what is reported. The tag
    // size 0xFFFFFFF0 is chosen for overflow: added to offset 156 in 32 bits it wraps to 140,
    // which would seem to lie inside the 284 bytes.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } kCases[] = {
        {"empty file", {}, "128-byte header"},
        {"not ICC at all", QByteArray("#!/bin/sh\necho this is a shell script\n").repeated(8), "signature"},
        {"truncated in the middle of a tag", good.first(good.size() - 20), "exceeds the file"},
        {"header states more than the file holds", damaged([](QByteArray& b) { PutBigEndian32(b, 0, b.size() + 100); }),
         "exceeds the file"},
        {"tag outside the file", damaged([](QByteArray& b) { PutBigEndian32(b, TagEntryOffset(1) + 4, b.size() + 8); }),
         "outside the profile"},
        {"tag running past the end",
         damaged([](QByteArray& b) { PutBigEndian32(b, TagEntryOffset(0) + 8, 0xFFFFFFF0); }), "outside the profile"},
        {"tag table longer than the file", damaged([](QByteArray& b) { PutBigEndian32(b, 128, 90); }), ""},
        {"no profile signature", damaged([](QByteArray& b) { b[36] = 'x'; }), "signature"},
        {"mluc record pointing outside its element", badMluc, "outside the element"},
        {"mluc records beyond the element", mlucTooManyRecords, "do not fit"},
        {"desc element too short for its layout", IccBuilder().Tag("desc", QByteArray("desc\0\0\0\0", 8)).Build(),
         "too short"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Keeps the input in a block without spare bytes while the reader works on it, so an
        // overrun is caught even when the result is a proper refusal.
        const ExactBytes exact(c.bytes);
        auto facts = ReadIccBytes(exact.View(), QStringLiteral("en"), QStringLiteral("US"));
        ASSERT_FALSE(facts);
        EXPECT_TRUE(facts.reason().contains(QLatin1String(c.reason))) << facts.reason().toStdString();
    }

    // The same profile undamaged must pass, which shows that the refusals above come from the
    // damage.
    auto facts = ReadIccBytes(good, QStringLiteral("en"), QStringLiteral("US"));
    ASSERT_TRUE(facts) << facts.reason().toStdString();
    EXPECT_EQ(facts->description, QStringLiteral("Office RGB"));
    EXPECT_EQ(facts->copyright, QStringLiteral("No copyright"));
}

TEST(IccReaderTest, DecodesTextTags)
{
    // The order matters: the US record is first both of the list and of its language, so it is the
    // answer to either fallback.
    const std::vector<MlucString> kThree = {
        {"en", "US", QStringLiteral("Colour US")},
        {"en", "GB", QStringLiteral("Colour GB")},
        {"de", "DE", QStringLiteral("Farbe")},
    };
    QByteArray overlongCount = DescElement("sRGB");
    // The count of a 'desc' element is at offset 8, after signature and reserved bytes.
    PutBigEndian32(overlongCount, 8, 100000);

    const struct {
        const char* name;
        QByteArray element;
        const char* language;
        const char* country;
        QString text;
    } kCases[] = {
        {"desc without its terminating null", DescElement("sRGB IEC61966-2.1"), "en", "US",
         QStringLiteral("sRGB IEC61966-2.1")},
        {"desc count past the element is clamped", overlongCount, "en", "US", QStringLiteral("sRGB")},
        {"desc in Latin-1", DescElement("\xA9 Maker"), "en", "US", QStringLiteral("\u00A9 Maker")},
        {"desc in UTF-8", DescElement("\xC2\xA9 Maker"), "en", "US", QStringLiteral("\u00A9 Maker")},
        {"text up to its null", TextElement("Public domain") + "trailing", "en", "US", QStringLiteral("Public domain")},
        {"text without a null ends with the element", QByteArray("text\0\0\0\0abc", 11), "en", "US",
         QStringLiteral("abc")},
        {"mluc language and country", MlucElement(kThree), "en", "GB", QStringLiteral("Colour GB")},
        {"mluc first record of the language", MlucElement(kThree), "en", "CA", QStringLiteral("Colour US")},
        {"mluc first record when no language matches", MlucElement(kThree), "ja", "JP", QStringLiteral("Colour US")},
        {"mluc locale without a region", MlucElement(kThree), "de", "", QStringLiteral("Farbe")},
        {"mluc last of several exact matches",
         MlucElement({{"en", "GB", QStringLiteral("first")}, {"en", "GB", QStringLiteral("last")}}), "en", "GB",
         QStringLiteral("last")},
        {"mluc outside the BMP", MlucElement({{"en", "US", QStringLiteral("\U0001F5A8 printer")}}), "en", "US",
         QStringLiteral("\U0001F5A8 printer")},
        {"mluc without records", MlucElement({}), "en", "US", QStringLiteral("")},
        {"other type", QByteArray("XYZ \0\0\0\0\0\0\0\0", 12), "en", "US", QStringLiteral("Unknown Type")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const ExactBytes exact(c.element);
        auto text = DecodeTagText(exact.View(), QLatin1String(c.language), QLatin1String(c.country));
        ASSERT_TRUE(text) << text.reason().toStdString();
        EXPECT_EQ(*text, c.text);
    }
}

TEST(IccReaderTest, NeverReadsOutsideATextElement)
{
    QByteArray recordPastEnd = MlucElement({{"en", "US", QStringLiteral("abc")}});
    // The string "abc" takes 6 bytes from offset 28 to the end of the 34-byte element, so a length
    // of 8 reaches one UTF-16 unit too far.
    PutBigEndian32(recordPastEnd, 16 + 4, 8); // length 8 from an offset with 6 left
    QByteArray tinyRecordSize = MlucElement({{"en", "US", QStringLiteral("abc")}});
    // The record size is at offset 12. A step of 4 would make the 12-byte records overlap.
    PutBigEndian32(tinyRecordSize, 12, 4);
    QByteArray hugeRecordCount = MlucElement({{"en", "US", QStringLiteral("abc")}});
    // In 32-bit arithmetic 16 + 12 * 0xFFFFFFFF wraps to 4, which would seem to fit, so the check
    // must not be done in 32 bits.
    PutBigEndian32(hugeRecordCount, 8, 0xFFFFFFFF);
    // Found by the fuzzer: a record count of 0x6C000014 with records of
    // 0xDC000000 bytes once walked the records for minutes.
    const QByteArray fuzzedHugeRecords = QByteArray::fromHex(
        "6d6c75636c000014dc00000000000020000043bd26a1090030620000bdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbd393a3b3c3d3e3f40414243444546474849"
        "4a4b4c4d4e4f5455565758595a5bbdbd8ebdbdbd434d594b594d4b6ebdbdbdbdbdbdbdbdbdbdbd383a3b3c3d3e3f4041424344dc00140000000010200000");

    // Each layout is cut below its fixed part: two bytes of a four-byte signature, six of the
    // eight bytes before a text, and an mluc head that ends before its record size.
    const struct {
        const char* name;
        QByteArray element;
    } kCases[] = {
        {"no type signature", QByteArray("de", 2)},
        {"text shorter than its layout", QByteArray("text\0\0", 6)},
        {"mluc shorter than its layout", QByteArray("mluc\0\0\0\0\0\0\0\1", 12)},
        {"mluc string past the end", recordPastEnd},
        {"mluc record size smaller than a record", tinyRecordSize},
        {"mluc record count past the end", hugeRecordCount},
        {"mluc record count and size past the end", fuzzedHugeRecords},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const ExactBytes exact(c.element);
        // These must fail outright and not give a shortened text, unlike a 'desc' count that is
        // too large, which is clamped.
        EXPECT_FALSE(DecodeTagText(exact.View(), QStringLiteral("en"), QStringLiteral("US")));
    }
}

} // namespace

// What is no profile file is refused before more than its header is read,
// and what cannot be read without waiting is not opened at all: the file
// chooser's preview and "tesselctl inspect" read every file a user points at.
TEST(IccReaderTest, RefusesAtOnceWhatIsNoProfileFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 3221225472 fits an unsigned 32-bit size field but not a signed one, so it also shows up a
    // size kept in an int.
    constexpr qint64 kHuge = 3LL << 30; // sparse: takes no disk, but reading it whole would take seconds
    // The file's start, then a hole up to size bytes.
    auto sparse = [&](const char* name, const QByteArray& start, qint64 size) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // lambda that returns a path.
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(start) == start.size() && file.resize(size));
        return path;
    };
    const QString pipe = dir.filePath(QStringLiteral("pipe.icc"));
    // Nothing ever opens the writing end, so an ordinary blocking open for reading would hang the
    // test here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray claimsHuge = QByteArray("not a profile, but long enough to hold what a header would ").repeated(4);
    // The stated size equals the file's real size, so the size check has nothing to object to and
    // the missing signature must be found.
    PutBigEndian32(claimsHuge, 0, uint32_t(kHuge));
    QByteArray billionTags = GoodProfile();
    PutBigEndian32(billionTags, 0, uint32_t(kHuge));
    // 2^28 entries of 12 bytes take 3 GiB, as much as the whole file, so the count has to be
    // refused before a table of that size is read.
    PutBigEndian32(billionTags, 128, 1u << 28);

    const struct {
        const char* name;
        QString path;
        const char* reason;
        // False also for the missing file, which RegularFile cannot open either.
        bool regularFile;
    } kCases[] = {
        {"named pipe", pipe, "not a regular file", false},
        {"folder", dir.path(), "not a regular file", false},
        {"huge file that is no profile", sparse("huge.icc", QByteArray(4096, 'x'), kHuge), "signature", true},
        {"huge file stating its size, no signature", sparse("claims.icc", claimsHuge, kHuge), "signature", true},
        {"huge profile stating a billion tags", sparse("tags.icc", billionTags, kHuge), "more than a profile holds",
         true},
        {"missing file", dir.filePath(QStringLiteral("gone.icc")), "cannot open", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto facts = ReadIccFile(c.path, QStringLiteral("en"), QStringLiteral("US"));
        ASSERT_FALSE(facts);
        EXPECT_TRUE(facts.reason().contains(QLatin1String(c.reason))) << facts.reason().toStdString();
        // Nor are the bytes of what is no regular file read for an upload.
        if (!c.regularFile) {
            EXPECT_FALSE(RegularFile(c.path).IsOpen());
        }
    }

    // A huge profile is checked on its header, tag table and text tags only.
    QByteArray start = GoodProfile();
    // Only the stated size changes. The tags still point into the first 284 bytes, and the rest of
    // the file is a hole that reads as zeros.
    PutBigEndian32(start, 0, uint32_t(kHuge));
    const QString huge = sparse("huge-profile.icc", start, kHuge);
    auto facts = ReadIccFile(huge, QStringLiteral("en"), QStringLiteral("US"));
    ASSERT_TRUE(facts) << facts.reason().toStdString();
    EXPECT_EQ(facts->header.size, uint32_t(kHuge));
    EXPECT_EQ(facts->description, QStringLiteral("Office RGB"));
}
