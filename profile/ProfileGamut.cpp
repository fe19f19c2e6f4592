// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/ProfileGamut.h"

#include <lcms2.h>

#include <array>
#include <memory>

namespace {

// Steps along each of the six edges of the outline.
constexpr int kStepsPerEdge = 8;

struct ContextDeleter {
    void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct ProfileDeleter {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};

// A profile that fails to open is no error worth a word here.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

QPointF Chromaticity(const cmsCIEXYZ& xyz)
{
    const double sum = xyz.X + xyz.Y + xyz.Z;
    if (sum <= 1e-9)
        return {0.3127, 0.3290}; // black has no hue; put it at D65
    return {xyz.X / sum, xyz.Y / sum};
}

// The corners of the cube's hue hexagon, red first: full-strength device
// values for RGB (0 to 1) or CMY inks on CMYK (0 to 100, no black).
std::array<std::array<double, 4>, 6> Corners(bool cmyk)
{
    if (!cmyk)
        return {{{1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}}};
    // Red is magenta and yellow, yellow is yellow alone, and so on round.
    return {{{0, 100, 100, 0}, {0, 0, 100, 0}, {100, 0, 100, 0}, {100, 0, 0, 0}, {100, 100, 0, 0}, {0, 100, 0, 0}}};
}

} // namespace

std::optional<ProfileGamut> ComputeProfileGamut(QByteArrayView bytes)
{
    if (bytes.size() < 128 || bytes.size() > 0x7fffffff)
        return std::nullopt;
    std::unique_ptr<_cmsContext_struct, ContextDeleter> context(cmsCreateContext(nullptr, nullptr));
    if (!context)
        return std::nullopt;
    cmsSetLogErrorHandlerTHR(context.get(), Quiet);
    std::unique_ptr<void, ProfileDeleter> profile(
        cmsOpenProfileFromMemTHR(context.get(), bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    if (!profile)
        return std::nullopt;
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile.get());
    const bool cmyk = space == cmsSigCmykData;
    if ((space != cmsSigRgbData && !cmyk) || kind == cmsSigLinkClass || kind == cmsSigAbstractClass
        || kind == cmsSigNamedColorClass)
        return std::nullopt;

    std::unique_ptr<void, ProfileDeleter> xyz(cmsCreateXYZProfileTHR(context.get()));
    if (!xyz)
        return std::nullopt;
    // A few dozen colours: no precalculated table, which for a large CMYK
    // profile would cost far more than the conversion itself.
    std::unique_ptr<void, TransformDeleter> transform(
        cmsCreateTransformTHR(context.get(), profile.get(), cmyk ? TYPE_CMYK_DBL : TYPE_RGB_DBL, xyz.get(),
                              TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    if (!transform)
        return std::nullopt;

    const auto corners = Corners(cmyk);
    std::vector<std::array<double, 4>> samples;
    samples.reserve(6 * kStepsPerEdge + 1);
    for (size_t edge = 0; edge < corners.size(); ++edge) {
        const auto& from = corners[edge];
        const auto& to = corners[(edge + 1) % corners.size()];
        for (int step = 0; step < kStepsPerEdge; ++step) {
            const double t = double(step) / kStepsPerEdge;
            std::array<double, 4> device {};
            for (size_t c = 0; c < 4; ++c)
                device[c] = from[c] + (to[c] - from[c]) * t;
            samples.push_back(device);
        }
    }
    const std::array<double, 4> paper = cmyk ? std::array<double, 4> {0, 0, 0, 0} : std::array<double, 4> {1, 1, 1, 0};
    samples.push_back(paper);

    // Each sample in the transform's own layout: three or four doubles.
    const size_t channels = cmyk ? 4 : 3;
    std::vector<double> input;
    input.reserve(samples.size() * channels);
    for (const auto& device : samples)
        input.insert(input.end(), device.begin(), device.begin() + static_cast<std::ptrdiff_t>(channels));
    std::vector<cmsCIEXYZ> output(samples.size());
    cmsDoTransform(transform.get(), input.data(), output.data(), static_cast<cmsUInt32Number>(samples.size()));

    ProfileGamut gamut;
    for (size_t i = 0; i + 1 < samples.size(); ++i)
        gamut.outline.push_back(Chromaticity(output[i]));
    gamut.white = Chromaticity(output.back());
    // Red, green, blue sit at corners 0, 2, 4; cyan, magenta, yellow at 3, 5, 1.
    const std::array<size_t, 3> primaryCorners =
        cmyk ? std::array<size_t, 3> {3, 5, 1} : std::array<size_t, 3> {0, 2, 4};
    for (const size_t corner : primaryCorners)
        gamut.primaries.push_back(gamut.outline[corner * kStepsPerEdge]);
    return gamut;
}

const std::vector<QPointF>& SpectralLocus()
{
    // CIE 1931 2° chromaticities of the spectral colours, every 5 to 10 nm.
    static const std::vector<QPointF> sLocus = {
        {0.1741, 0.0050}, {0.1733, 0.0048}, {0.1714, 0.0051}, {0.1689, 0.0069}, {0.1644, 0.0109}, {0.1566, 0.0177},
        {0.1440, 0.0297}, {0.1241, 0.0578}, {0.1096, 0.0868}, {0.0913, 0.1327}, {0.0687, 0.2007}, {0.0454, 0.2950},
        {0.0235, 0.4127}, {0.0082, 0.5384}, {0.0039, 0.6548}, {0.0139, 0.7502}, {0.0389, 0.8120}, {0.0743, 0.8338},
        {0.1142, 0.8262}, {0.1547, 0.8059}, {0.1929, 0.7816}, {0.2296, 0.7543}, {0.2658, 0.7243}, {0.3016, 0.6923},
        {0.3373, 0.6589}, {0.3731, 0.6245}, {0.4087, 0.5896}, {0.4441, 0.5547}, {0.4788, 0.5202}, {0.5125, 0.4866},
        {0.5448, 0.4544}, {0.5752, 0.4242}, {0.6029, 0.3965}, {0.6270, 0.3725}, {0.6482, 0.3514}, {0.6658, 0.3340},
        {0.6915, 0.3083}, {0.7079, 0.2920}, {0.7190, 0.2809}, {0.7260, 0.2740}, {0.7300, 0.2700}, {0.7347, 0.2653},
    };
    return sLocus;
}
