#pragma once

#include "editor/TapMixerItem.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tap
{
class TapDelayProcessor;
struct Tap;

/** A page of send strips side by side in a viewport that scrolls sideways. */
class TapSendPage : public juce::Component
{
public:
    ~TapSendPage() override;

    void resized() override;

    /** How wide the strips are together. */
    virtual int getContentWidth() const = 0;

    /** Adds a strip at the right of the others. */
    void addStrip (std::unique_ptr<TapMixerItem> strip);

    TapDelayProcessor& processor;
    juce::Component content;
    juce::Viewport viewport;
    std::vector<std::unique_ptr<TapMixerItem>> strips;

protected:
    explicit TapSendPage (TapDelayProcessor& owner);
};

/** The input sends of a tap: one strip per channel of the main input bus. */
class TapInputComponent : public TapSendPage
{
public:
    TapInputComponent (TapDelayProcessor& owner, Tap& tap);
    ~TapInputComponent() override;

    int getContentWidth() const override;

    Tap& shownTap;
};

/** The tap-to-tap sends of a tap: one strip per tap "A" to "P", in that tap's colour. */
class TapMatrixComponent : public TapSendPage
{
public:
    TapMatrixComponent (TapDelayProcessor& owner, std::uint64_t index);
    ~TapMatrixComponent() override;

    int getContentWidth() const override;

    const std::uint64_t tapIndex;
};

/** The feedback sends of a tap: one strip per channel of the main output bus. */
class TapFeedbackComponent : public TapSendPage
{
public:
    TapFeedbackComponent (TapDelayProcessor& owner, Tap& tap);
    ~TapFeedbackComponent() override;

    int getContentWidth() const override;

    Tap& shownTap;
};

/** The selected tap's sends on four tabs, "Input", "Taps", "FX" (empty) and "Feedback", with a badge
    in the tab bar that names the tap in its colour. */
class TapDetails : public juce::TabbedComponent
{
public:
    explicit TapDetails (TapDelayProcessor& owner);
    ~TapDetails() override;

    /** Builds the pages anew for the tap (0 for A to 15 for P), keeping the tab that is open. Any
        other index is ignored. */
    void setTap (std::uint64_t index);

    void paint (juce::Graphics& g) override;

    /** The badge's area, at the right end of the tab bar. */
    juce::Rectangle<int> getBadgeArea() const noexcept;

    /** The name of a strip for a channel of a bus: the channel's name, or its short name when that
        is longer than eight characters. */
    static juce::String stripName (juce::AudioChannelSet::ChannelType type);

    TapDelayProcessor& processor;
    std::uint64_t tapIndex = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapDetails)
};

}  // namespace tap
