// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/ZanType.h"

#include <QtGlobal>
#include <cstdint>
#include <span>

// The rules every front end applies to a profile going to a printer, each
// in one place.

// The most characters a stored profile's comment holds: the edit dialog's
// field, the comment dialog's, the command line's options and a backup's
// manifest take no more.
inline constexpr qsizetype kCommentLimit = 255;

// The highest profile number a printer's catalogue can list.
inline constexpr uint32_t kHighestProfileID = 251;

// The kind a profile is stored as unless the user picks another: the kind
// derived from the file, or a CMYK simulation (the first kind left to it)
// when the file derives none.
constexpr ZanType DefaultStoredKind(ZanType derived) { return IsKnownZanType(derived) ? derived : kZanTypeCMYKSim; }

// The number proposed for a new profile, used[n] marking number n as taken
// for its kind: the lowest free one from 1 to kHighestProfileID, or 1 when
// none is free up to maximum (the printer's own check then reports it).
uint32_t ProposedProfileID(std::span<const uint8_t> used, uint32_t maximum);
