// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/ProfileRules.h"

// Stops at the first free number: with 1 and 2 taken and maximum 2, it finds 3 and returns 1.
uint32_t ProposedProfileID(std::span<const uint8_t> used, uint32_t maximum)
{
    for (uint32_t id = 1; id <= kHighestProfileID && id < used.size(); ++id) {
        if (!used[id])
            return id <= maximum ? id : 1;
    }
    return 1;
}
