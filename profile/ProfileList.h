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
    int GetCount() const { return static_cast<int>(mProfiles.size()); }
    // Null when index is not in 0 .. GetCount() - 1.
    ColorProfile* GetProfile(int index) const;
    // Records whose number does not fit the table mark nothing.
    virtual IDFlags GetProfileIDList(ZanType kind) const;

private:
    std::vector<std::unique_ptr<ColorProfile>> mProfiles;
};
