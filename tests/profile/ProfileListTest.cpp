// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/ProfileList.h"

#include <gtest/gtest.h>

namespace {

// Checks that a profile list takes over the records handed to it, lends them back by position as
// plain pointers, and tells for one kind at a time which numbers are taken. Both tests feed it
// small records that carry just a kind and a number.
std::unique_ptr<ColorProfile> Record(ZanType kind, uint32_t id)
{
    auto record = std::make_unique<ColorProfile>();
    record->SetZanType(kind);
    record->SetProfileID(id);
    return record;
}

TEST(ProfileListTest, LendsRecordsByIndexInListingOrder)
{
    ProfileList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetProfile(0), nullptr);

    ColorProfile* first = list.AddProfile(Record(kZanTypeRGB, 3));
    ColorProfile* second = list.AddProfile(Record(kZanTypeCMYKSim, 1));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetProfile(0), first);
    EXPECT_EQ(list.GetProfile(1), second);
    EXPECT_EQ(list.GetProfile(list.GetCount()), nullptr);
    EXPECT_EQ(list.GetProfile(-1), nullptr);
}

TEST(ProfileListTest, MarksUsedNumbersPerKind)
{
    ProfileList list;
    list.AddProfile(Record(kZanTypeRGB, 5));
    list.AddProfile(Record(kZanTypeCMYKLink, 5));
    list.AddProfile(Record(kZanTypeRGB, 251));
    list.AddProfile(Record(kZanTypeRGB, 252)); // past the table
    list.AddProfile(Record(kZanTypePrinter, 300));
    list.AddProfile(Record(kZanTypeNone, 7));

    const struct {
        const char* name;
        ZanType kind;
        std::vector<int> used;
    } kCases[] = {
        {"RGB", kZanTypeRGB, {5, 251}},
        {"link shares a number with RGB", kZanTypeCMYKLink, {5}},
        {"printer record with 300 marks nothing", kZanTypePrinter, {}},
        {"CMYK simulation has none", kZanTypeCMYKSim, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The braces zero the whole table, and comparing it whole also catches a stray mark. For
        // RGB exactly 5 and 251 are set: 252 leaves no trace, and the 5 of the CMYK link shows up
        // under its own kind as well, not instead.
        ProfileList::IDFlags expected {};
        for (int id : c.used)
            expected[size_t(id)] = 1;
        EXPECT_EQ(list.GetProfileIDList(c.kind), expected);
    }
}

} // namespace
