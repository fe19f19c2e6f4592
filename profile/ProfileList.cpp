#include "profile/ProfileList.h"

ProfileList::ProfileList() = default;
ProfileList::~ProfileList() = default;

ColorProfile* ProfileList::AddProfile(std::unique_ptr<ColorProfile> profile)
{
    mProfiles.push_back(std::move(profile));
    return mProfiles.back().get();
}

ColorProfile* ProfileList::GetProfile(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return mProfiles[size_t(index)].get();
}

ProfileList::IDFlags ProfileList::GetProfileIDList(ZanType kind) const
{
    IDFlags used{};
    for (const auto& profile : mProfiles) {
        if (profile && profile->GetZanType() == kind && profile->GetProfileID() < used.size())
            used[profile->GetProfileID()] = 1;
    }
    return used;
}
