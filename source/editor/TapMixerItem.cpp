/*
 * Builds and lays out one send strip. Four sliders are bound in pairs to the gain and time
 * parameters, through attachments that route changes through the processor's undo manager and
 * state lock. An outline and a caption band are painted in the strip's colour.
 */
#include "editor/TapMixerItem.h"

#include "engine/TapDelayProcessor.h"

namespace tap
{

TapMixerItem::TapMixerItem (TapDelayProcessor& owner, juce::String stripName, juce::Colour stripColour,
                            juce::RangedAudioParameter& gain, juce::RangedAudioParameter& time)
    : processor (owner)
    , name (std::move (stripName))
    , colour (stripColour)
    , gainFaderAttachment (gain, gainFader, &owner.undoManager, &owner.getStateLock())
    , timeFaderAttachment (time, timeFader, &owner.undoManager, &owner.getStateLock())
    , gainBarAttachment (gain, gainBar, &owner.undoManager, &owner.getStateLock())
    , timeBarAttachment (time, timeBar, &owner.undoManager, &owner.getStateLock())
{
    for (auto* slider : { &gainFader, &timeFader, &gainBar, &timeBar })
        addAndMakeVisible (*slider);
}

TapMixerItem::~TapMixerItem() = default;

void TapMixerItem::resized()
{
    // The sliders are inset 8 px at each side, with 36 px held back vertically: 8 at the top and
    // 28 for the caption band. Example: a 70 x 300 strip gives 54 x 264, with 24 px bars at top
    // and bottom and two 27 px faders 216 px high between them.
    const auto a = juce::jmax (0, getWidth() - 16);
    const auto b = juce::jmax (0, getHeight() - 36);
    const auto gainBarHeight = juce::jmin (b, 24);
    // On a short strip the gain bar takes space first, then the time bar; the faders get what is
    // left, possibly nothing.
    const auto timeBarHeight = juce::jmin (b - gainBarHeight, 24);
    const auto faderHeight = b - gainBarHeight - timeBarHeight;

    gainBar.setBounds (8, 8, a, gainBarHeight);
    timeBar.setBounds (8, 8 + b - timeBarHeight, a, timeBarHeight);
    gainFader.setBounds (8, 8 + gainBarHeight, a / 2, faderHeight);
    timeFader.setBounds (8 + a / 2, 8 + gainBarHeight, a - a / 2, faderHeight);
}

void TapMixerItem::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (juce::jmax (0, getWidth() - 10));
    const auto h = static_cast<float> (juce::jmax (0, getHeight() - 4));

    g.setColour (colour);
    g.drawRoundedRectangle (5.0f, 2.0f, w, h, 5.0f, 2.0f);

    // The caption band: its bottom edge on the outline's.
    const juce::Rectangle<float> band (5.0f, h - 18.0f, w, 20.0f);
    juce::Path caption;
    // Only the bottom two corners are rounded, so the band meets the outline's rounded bottom.
    caption.addRoundedRectangle (band.getX(), band.getY(), band.getWidth(), band.getHeight(), 5.0f, 5.0f, false, false,
                                 true, true);
    g.fillPath (caption);

    g.setColour (juce::Colours::white);
    g.drawFittedText (name, band.toNearestInt(), juce::Justification::centred, 1);
}

}  // namespace tap
