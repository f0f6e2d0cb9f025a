#pragma once

#include "dsp/SpeakerLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace trelm::dsp
{

/** The curve that turns a weight between 0 and 1 into a gain; every curve maps 0 to 0 and 1 to 1.
    Any value outside the list is linear. */
enum class PanLaw : std::uint8_t
{
    linear = 0,
    sine = 1,  // constant power: the two gains of a pair square-sum to 1
    squareRoot = 2,
    sineLinear = 3,
    squareRootLinear = 4,
    step = 5
};

template <typename T>
T panLawGain (PanLaw law, T w) noexcept
{
    constexpr T halfPi = static_cast<T> (1.5707964f);

    switch (law)
    {
        case PanLaw::sine: return std::sin (halfPi * w);
        case PanLaw::squareRoot: return std::sqrt (w);
        case PanLaw::sineLinear: return (std::sin (halfPi * w) + w) * static_cast<T> (0.5);
        case PanLaw::squareRootLinear: return (std::sqrt (w) + w) * static_cast<T> (0.5);
        case PanLaw::step:
            return w < static_cast<T> (0.5) ? T (0) : (w > static_cast<T> (0.5) ? T (1) : static_cast<T> (0.5));
        case PanLaw::linear:
        default: return w;
    }
}

/** The bracket of a coordinate: the two speakers around it and their gains. */
struct PanSegment
{
    std::size_t lower = 0;
    std::size_t upper = 0;
    float lowerGain = 0.0f;
    float upperGain = 0.0f;
};

/** A set of speakers ordered along one axis. The owner appends speakers to `selected` and calls
    rebuild() after each; everything else derives from `selected`. The axis coordinates of the
    selected speakers are kept pairwise distinct (not approximately equal). */
template <typename T>
class PannerBase
{
public:
    explicit PannerBase (const SpeakerLayout& speakerLayout)
        : layout (speakerLayout)
    {
    }
    PannerBase (const PannerBase&) = default;
    PannerBase (PannerBase&&) noexcept = default;
    PannerBase& operator= (const PannerBase&) = default;
    PannerBase& operator= (PannerBase&&) noexcept = default;
    virtual ~PannerBase() = default;

    virtual void setCentreLevel (float level) { centreLevel = level; }
    virtual void setPanLaw (PanLaw law) { panLaw = law; }
    virtual void rebuild() = 0;

    /** Finds the two positions that bracket p and splits a gain of 1 between them with the pan
        law. Beyond the outermost positions the whole gain goes to the outermost one. Runs on the
        audio thread: no allocation. */
    PanSegment findSegment (T p) const noexcept
    {
        const auto n = positions.size();

        if (n == 0)
            return {};

        if (std::isnan (p))
            p = T (0);  // a coordinate that is not a number sounds from the centre

        if (positions.front() >= p)
            return { 0, 0, 1.0f, 0.0f };

        if (p >= positions.back())
            return { n - 1, n - 1, 1.0f, 0.0f };

        // First k with positions[k] >= p; the two tests above keep it within 1 .. n - 1.
        const auto k =
            static_cast<std::size_t> (std::lower_bound (positions.begin(), positions.end(), p) - positions.begin());
        const auto below = positions[k - 1];
        const auto span = positions[k] - below;
        const auto t = span > T (0) ? (p - below) / span : T (0);

        return { k - 1, k, static_cast<float> (panLawGain (panLaw, T (1) - t)),
                 static_cast<float> (panLawGain (panLaw, t)) };
    }

    SpeakerLayout layout;
    std::vector<SpeakerPosition> selected;
    std::vector<T> positions;
    PanLaw panLaw = PanLaw::sine;
    float centreLevel = 1.0f;
};

/** A row: speakers that share one y and one z, ordered along x. */
template <typename T>
class Xaxis : public PannerBase<T>
{
public:
    using PannerBase<T>::PannerBase;

    void rebuild() override;

    /** Adds the row's contribution for coordinate x, scaled by weight, to gains (indexed by
        channel). Runs on the audio thread: no allocation. */
    void addGains (T x, std::span<T> gains, T weight) const noexcept;

    int frontCentreIndex = -1;
};

/** A layer: one reference speaker per distinct y, ordered along y, and one row per reference
    speaker holding every pannable speaker of the layout at that y and z. */
template <typename T>
class Yaxis : public PannerBase<T>
{
public:
    using PannerBase<T>::PannerBase;

    void setCentreLevel (float level) override;
    void setPanLaw (PanLaw law) override;
    void rebuild() override;

    std::vector<Xaxis<T>> rows;  // rows[i] belongs to selected[i]
};

extern template class PannerBase<float>;
extern template class Xaxis<float>;
extern template class Yaxis<float>;

}  // namespace trelm::dsp
