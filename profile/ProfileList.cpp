// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/ProfileList.h"

#include <new>

// Room for records made in place; the first used of them hold one.
struct ProfileList::Block {
    static constexpr int kRecords = 64;
    // Raw bytes, so making a block constructs no records; only the slots below used hold live
    // ones.
    alignas(ColorProfile) unsigned char storage[kRecords][sizeof(ColorProfile)];
    int used = 0;

    ColorProfile* At(int i) { return std::launder(reinterpret_cast<ColorProfile*>(storage[i])); }
};

ProfileList::ProfileList() = default;

ProfileList::~ProfileList()
{
    // Records made in place need their destructor called by hand. Those in mHandedIn are destroyed
    // by their own unique_ptr.
    for (const auto& block : mBlocks) {
        for (int i = 0; i < block->used; ++i)
            block->At(i)->~ColorProfile();
    }
}

ColorProfile* ProfileList::AddProfile(std::unique_ptr<ColorProfile> profile)
{
    // The raw pointer is taken first, because the move leaves profile null.
    mProfiles.push_back(profile.get());
    mHandedIn.push_back(std::move(profile));
    return mProfiles.back();
}

ColorProfile* ProfileList::AddNewProfile()
{
    // The 65th record opens a second block. Blocks are held by pointer, so growing mBlocks moves
    // no record and lent pointers stay valid.
    if (mBlocks.empty() || mBlocks.back()->used == Block::kRecords)
        mBlocks.push_back(std::unique_ptr<Block>(new Block)); // the storage needs no zeroing
    Block& block = *mBlocks.back();
    ColorProfile* profile = new (block.storage[block.used]) ColorProfile();
    // Counted only once the constructor has returned, so the destructor never touches a slot whose
    // construction threw.
    ++block.used;
    mProfiles.push_back(profile);
    return profile;
}

ColorProfile* ProfileList::GetProfile(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return mProfiles[size_t(index)];
}

ProfileList::IDFlags ProfileList::GetProfileIDList(ZanType kind) const
{
    IDFlags used {};
    for (const ColorProfile* profile : mProfiles) {
        if (profile && profile->GetZanType() == kind && profile->GetProfileID() < used.size())
            used[profile->GetProfileID()] = 1;
    }
    return used;
}
