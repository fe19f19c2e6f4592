// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/ColorProfile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The records of one printer listing, in the printer's order. The list owns
// them; GetProfile lends them out for the list's lifetime.
class ProfileList {
public:
    // Entry n is 1 when a record of the kind has profile number n. Numbers
    // run from 1 to 251; entry 0 is never a profile number.
    using IDFlags = std::array<uint8_t, 252>;

    ProfileList();
    virtual ~ProfileList();

    ProfileList(const ProfileList&) = delete;
    ProfileList& operator=(const ProfileList&) = delete;

    // Appends the record and returns it, borrowed.
    ColorProfile* AddProfile(std::unique_ptr<ColorProfile> profile);
    // Appends a new empty record (as ColorProfile()) and returns it,
    // borrowed. The list makes such records in blocks of its own: a
    // catalogue makes a thousand, and one allocation each cost more than
    // parsing the catalogue.
    ColorProfile* AddNewProfile();
    int GetCount() const { return static_cast<int>(mProfiles.size()); }
    // Null when index is not in 0 .. GetCount() - 1.
    ColorProfile* GetProfile(int index) const;
    // Records whose number does not fit the table mark nothing.
    virtual IDFlags GetProfileIDList(ZanType kind) const;

private:
    struct Block;

    std::vector<ColorProfile*> mProfiles; // every record, in order
    std::vector<std::unique_ptr<ColorProfile>> mHandedIn;
    std::vector<std::unique_ptr<Block>> mBlocks;
};
