// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

// Where a profile's colours lie in the CIE 1931 xy chromaticity diagram, for
// the file chooser's preview. Qt Core and Little CMS only.
struct ProfileGamut {
    // The outline of the colours at full strength, closed (the last point
    // joins the first): the edges of the RGB or CMY cube from red through
    // yellow, green, cyan, blue and magenta. For an RGB profile with
    // colourant tags this is the triangle of its primaries.
    std::vector<QPointF> outline;
    // The primaries themselves: red, green and blue, or cyan, magenta and yellow.
    std::vector<QPointF> primaries;
    // White (RGB) or bare paper (CMYK).
    QPointF white;
};

// The gamut of an RGB or CMYK profile that converts to colorimetry, from the
// profile's bytes; nothing for any other colour space, a device link, or a
// profile Little CMS cannot use. Costs a transform of a few dozen colours:
// far below a frame, also for profiles of several megabytes.
std::optional<ProfileGamut> ComputeProfileGamut(QByteArrayView profile);

// The horseshoe of the spectral colours (380 to 700 nm, CIE 1931 2°
// observer), in the order of their wavelengths; the diagram closes it with
// the line of purples.
const std::vector<QPointF>& SpectralLocus();
