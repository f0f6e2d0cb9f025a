/*
 * Builds the axis panners that turn a source position into per-channel gains. A Yaxis layer sorts
 * its reference speakers by y and holds one Xaxis row per reference; each row holds the layout's
 * pannable speakers at that y and z, sorted by x. Every rebuild derives `positions` from
 * `selected` again, and the owner calls it after each append so that later duplicate checks see
 * the current positions. Xaxis::addGains splits a weight between the two speakers that findSegment
 * brackets, and can hand part of the front centre's gain to the row's outer speakers. The Yaxis
 * setters push pan law and centre level down to every row.
 */
#include "dsp/AxisPanner.h"

namespace trelm::dsp
{
namespace
{
// Approximate equality, so two speakers whose coordinates differ only by rounding count as one
// place.
template <typename T>
bool containsPosition (const std::vector<T>& positions, T value) noexcept
{
    return std::any_of (positions.begin(), positions.end(),
                        [value] (T p) { return juce::approximatelyEqual (p, value); });
}

// The share of the front-centre speaker's gain that its row's outer pair takes over when the
// centre level is below 1, chosen per law so that the pair keeps the centre's loudness.
template <typename T>
T centreSpillFactor (PanLaw law) noexcept
{
    switch (law)
    {
        case PanLaw::sine:
        case PanLaw::squareRoot: return static_cast<T> (0.70710677f);
        case PanLaw::sineLinear:
        case PanLaw::squareRootLinear: return static_cast<T> (0.6035534f);
        case PanLaw::linear:
        case PanLaw::step:
        // Linear, step and any value outside the enum share one factor.
        default: return static_cast<T> (0.5f);
    }
}
}  // namespace

template <typename T>
void Xaxis<T>::rebuild()
{
    auto& speakers = this->selected;
    // Ascending x is what findSegment's lower_bound relies on; ties cannot occur because
    // Yaxis::rebuild only adds an x that no row speaker already has.
    std::sort (speakers.begin(), speakers.end(),
               [] (const SpeakerPosition& a, const SpeakerPosition& b) { return a.x < b.x; });

    // The centre index refers to sorted order, so it is searched again after every sort; a row
    // without a speaker at x 0, y 1 keeps -1. Only x and y are tested, so a top-layer speaker at x
    // 0, y 1 counts as well.
    frontCentreIndex = -1;
    this->positions.clear();

    for (size_t i = 0; i < speakers.size(); ++i)
    {
        this->positions.push_back (static_cast<T> (speakers[i].x));

        if (juce::approximatelyEqual (speakers[i].x, 0.0f) && juce::approximatelyEqual (speakers[i].y, 1.0f))
            frontCentreIndex = static_cast<int> (i);
    }
}

template <typename T>
void Xaxis<T>::addGains (T x, std::span<T> gains, T weight) const noexcept
{
    const auto& speakers = this->selected;

    // A zero, negative or not-a-number weight adds nothing.
    if (! (weight > T (0)) || speakers.empty())
        return;

    const auto segment = this->findSegment (x);
    const auto gainLower = static_cast<T> (segment.lowerGain);
    const auto gainUpper = static_cast<T> (segment.upperGain);
    const auto chLower = speakers[segment.lower].channelIndex;
    const auto chUpper = speakers[segment.upper].channelIndex;

    // Channel indices outside the gains buffer are skipped rather than written.
    const auto add = [&gains] (int channel, T amount)
    {
        if (channel >= 0 && static_cast<size_t> (channel) < gains.size())
            gains[static_cast<size_t> (channel)] += amount;
    };

    const auto centre = frontCentreIndex;
    const auto level = static_cast<T> (this->centreLevel);

    // Needs at least three speakers, so that the two outer speakers can differ from the centre.
    if (level < T (1) && centre >= 0 && speakers.size() > 2)
    {
        // The front centre keeps the share `level` of its gain; the row's two outermost
        // speakers each take a part of the rest.
        const auto lowerIsCentre = segment.lower == static_cast<size_t> (centre);
        const auto upperIsCentre = segment.upper == static_cast<size_t> (centre);

        // Example, weight 1, level 0.5, sine law, row at x -1, 0, 1 with the centre in the middle,
        // x 0: findSegment gives k 1 and t 1, so the lower gain is 0 and the centre's gain is 1.
        // The centre receives 0.5, and the rest, 0.5 × 1 × 0.70710677 ≈ 0.354, goes to each outer
        // speaker.
        add (chLower, gainLower * weight * (lowerIsCentre ? level : T (1)));
        add (chUpper, gainUpper * weight * (upperIsCentre ? level : T (1)));

        const auto spill = centreSpillFactor<T> (this->panLaw);
        const auto rest = upperIsCentre   ? (T (1) - level) * gainUpper * spill * weight
                          : lowerIsCentre ? (T (1) - level) * gainLower * spill * weight
                                          : T (0);

        add (speakers.front().channelIndex, rest);
        add (speakers.back().channelIndex, rest);
        return;
    }

    // At either end the two bracketing speakers are the same one, so the upper, zero share is
    // skipped.
    add (chLower, gainLower * weight);

    if (chUpper != chLower)
        add (chUpper, gainUpper * weight);
}

template <typename T>
void Yaxis<T>::setCentreLevel (float level)
{
    // Rows that already exist follow the new value; rebuild copies it into any rows built later.
    PannerBase<T>::setCentreLevel (level);

    for (auto& row : rows)
        row.setCentreLevel (level);
}

template <typename T>
void Yaxis<T>::setPanLaw (PanLaw law)
{
    PannerBase<T>::setPanLaw (law);

    for (auto& row : rows)
        row.setPanLaw (law);
}

template <typename T>
void Yaxis<T>::rebuild()
{
    auto& references = this->selected;
    // Rows are discarded and rebuilt from scratch on every rebuild.
    rows.clear();

    // Rows are built only after sorting, so rows[i] matches selected[i] and findSegment's indices
    // pick the right row.
    std::sort (references.begin(), references.end(),
               [] (const SpeakerPosition& a, const SpeakerPosition& b) { return a.y < b.y; });

    this->positions.clear();

    for (const auto& reference : references)
        this->positions.push_back (static_cast<T> (reference.y));

    rows.reserve (references.size());

    for (const auto& reference : references)
    {
        Xaxis<T> row (this->layout);
        row.panLaw = this->panLaw;
        row.centreLevel = this->centreLevel;

        // The first speaker in channel order at a place wins; later ones at the same x are left out.
        for (const auto& speaker : this->layout.speakers)
        {
            // The row is rebuilt after each append so that containsPosition sees the x values
            // chosen so far.
            if (speaker.pannable && juce::approximatelyEqual (speaker.y, reference.y)
                && juce::approximatelyEqual (speaker.z, reference.z)
                && ! containsPosition (row.positions, static_cast<T> (speaker.x)))
            {
                row.selected.push_back (speaker);
                row.rebuild();
            }
        }

        rows.push_back (std::move (row));
    }
}

// Only float is instantiated here, matching the extern declarations in the header.
template class PannerBase<float>;
template class Xaxis<float>;
template class Yaxis<float>;

}  // namespace trelm::dsp
