/*
 * Builds the tabbed details of one tap, with pages for its input sends, its sends to and from the
 * other taps, an empty FX page and its feedback sends. Each send page is a horizontally scrolling
 * row of mixer strips, one per send with both a gain and a time parameter. Pages are made anew on
 * every setTap, and the badge shows the tap's colour and name.
 */
#include "editor/TapDetails.h"

#include "editor/TapColours.h"
#include "engine/TapDelayProcessor.h"

namespace tap
{
namespace
{
// With no input bus the set is empty, so the input page gets no strips and zero content width;
// mainOutput does the same for output.
juce::AudioChannelSet mainInput (const TapDelayProcessor& processor)
{
    const auto layout = processor.getBusesLayout();
    return layout.inputBuses.isEmpty() ? juce::AudioChannelSet() : layout.getMainInputChannelSet();
}

juce::AudioChannelSet mainOutput (const TapDelayProcessor& processor)
{
    const auto layout = processor.getBusesLayout();
    return layout.outputBuses.isEmpty() ? juce::AudioChannelSet() : layout.getMainOutputChannelSet();
}

// One strip per channel of the bus, for the sends of that channel (at most one per send).
template <typename Sends>
void addChannelStrips (TapSendPage& page, const juce::AudioChannelSet& channels, Sends& sends, bool oneIsInput)
{
    // The strip count is the smaller of the channel count and the send count, so a stereo bus with
    // four sends gives two strips.
    const auto types = channels.getChannelTypes();

    for (int j = 0; j < types.size() && j < static_cast<int> (sends.size()); ++j)
    {
        auto& send = sends[static_cast<size_t> (j)];

        // A skipped send still uses up its index, so later strips keep their own channel's name.
        if (send.gain == nullptr || send.time == nullptr)
            continue;

        // Only a mono input is called "Input"; a mono output on the feedback page keeps its
        // channel name.
        const auto name = oneIsInput && types.size() == 1 ? juce::String ("Input") : TapDetails::stripName (types[j]);
        page.addStrip (std::make_unique<TapMixerItem> (page.processor, name, juce::Colours::darkgrey, *send.gain,
                                                       *send.time));
    }
}
}  // namespace

TapSendPage::TapSendPage (TapDelayProcessor& owner)
    : processor (owner)
{
    // Never a vertical scroll bar; a horizontal one when the strips are wider than the page.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (false, true);
    addAndMakeVisible (viewport);
}

TapSendPage::~TapSendPage()
{
    strips.clear();
}

void TapSendPage::addStrip (std::unique_ptr<TapMixerItem> strip)
{
    // The strip is shown as a child of content, while the vector owns it and gives the
    // left-to-right order.
    content.addAndMakeVisible (*strip);
    strips.push_back (std::move (strip));
}

void TapSendPage::resized()
{
    viewport.setBounds (getLocalBounds());
    // The content is shortened by the scroll bar's thickness plus 2 px, so the strips sit above
    // the horizontal bar.
    content.setBounds (0, 0, getContentWidth(), getHeight() - viewport.getScrollBarThickness() - 2);

    auto remaining = content.getWidth();
    auto x = 0;

    for (auto& strip : strips)
    {
        // Strips are clipped to the width left, so any strip beyond the content width gets zero
        // width.
        const auto width = juce::jmin (remaining, TapMixerItem::width);
        strip->setBounds (x, 0, width, content.getHeight());
        x += width;
        remaining -= width;
    }
}

TapInputComponent::TapInputComponent (TapDelayProcessor& owner, Tap& tap)
    : TapSendPage (owner)
    , shownTap (tap)
{
    addChannelStrips (*this, mainInput (owner), shownTap.inputSends, true);
}

TapInputComponent::~TapInputComponent() = default;

int TapInputComponent::getContentWidth() const
{
    // The width is one strip per input channel, even when a skipped send leaves an empty slot at
    // the right.
    return TapMixerItem::width * mainInput (processor).size();
}

TapMatrixComponent::TapMatrixComponent (TapDelayProcessor& owner, std::uint64_t index)
    : TapSendPage (owner)
    , tapIndex (index)
{
    auto& shown = owner.taps[static_cast<size_t> (index)];

    // The strip for send j takes the name and colour of tap j, and the loop is bounded by both
    // sizes.
    for (size_t j = 0; j < shown.tapSends.size() && j < owner.taps.size(); ++j)
    {
        auto& send = *shown.tapSends[j];
        const auto& source = owner.taps[j];

        if (send.gain != nullptr && send.time != nullptr)
            addStrip (std::make_unique<TapMixerItem> (owner, source.name, source.colour, *send.gain, *send.time));
    }
}

TapMatrixComponent::~TapMatrixComponent() = default;

int TapMatrixComponent::getContentWidth() const
{
    // The width is fixed at numTaps strips, whatever number of sends was skipped.
    return TapMixerItem::width * TapDelayProcessor::numTaps;
}

TapFeedbackComponent::TapFeedbackComponent (TapDelayProcessor& owner, Tap& tap)
    : TapSendPage (owner)
    , shownTap (tap)
{
    addChannelStrips (*this, mainOutput (owner), shownTap.feedbackSends, false);
}

TapFeedbackComponent::~TapFeedbackComponent() = default;

int TapFeedbackComponent::getContentWidth() const
{
    return TapMixerItem::width * mainOutput (processor).size();
}

TapDetails::TapDetails (TapDelayProcessor& owner)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
    , processor (owner)
{
}

TapDetails::~TapDetails() = default;

juce::String TapDetails::stripName (juce::AudioChannelSet::ChannelType type)
{
    const auto name = juce::AudioChannelSet::getChannelTypeName (type);
    // Names of more than eight characters give way to JUCE's abbreviation, while "Left" (4) is
    // kept.
    return name.length() > 8 ? juce::AudioChannelSet::getAbbreviatedChannelTypeName (type) : name;
}

void TapDetails::setTap (std::uint64_t index)
{
    // An index out of range leaves the current tabs and the badge unchanged.
    if (index >= static_cast<std::uint64_t> (processor.taps.size()))
        return;

    // The open tab is read before clearTabs resets it; with no tabs yet it is -1, which jmax turns
    // into 0.
    const auto openTab = getCurrentTabIndex();
    clearTabs();
    tapIndex = index;

    auto& shown = processor.taps[static_cast<size_t> (index)];
    const auto tabColour = juce::Colours::lightgrey;
    // Each page is passed with ownership, so clearTabs on the next call deletes it. The fixed tab
    // order keeps index 3 on "Feedback" for every tap.
    addTab ("Input", tabColour, new TapInputComponent (processor, shown), true);
    addTab ("Taps", tabColour, new TapMatrixComponent (processor, index), true);
    addTab ("FX", tabColour, new juce::Component(), true);
    addTab ("Feedback", tabColour, new TapFeedbackComponent (processor, shown), true);

    // The tab that was open stays open; the first time, "Input".
    setCurrentTabIndex (juce::jmax (0, openTab));
}

juce::Rectangle<int> TapDetails::getBadgeArea() const noexcept
{
    // The badge is 70 px wide, 5 px from the right and top edges, and 10 px shorter than the tab
    // bar, floored at 0. A 30 px bar gives a 20 px badge.
    return { getWidth() - 75, 5, 70, juce::jmax (0, getTabBarDepth() - 10) };
}

void TapDetails::paint (juce::Graphics& g)
{
    // Only the badge: behind the pages the window's own background shows.
    const auto& shown = processor.taps[static_cast<size_t> (tapIndex)];
    const auto badge = getBadgeArea();

    g.setColour (shown.colour);
    g.fillRoundedRectangle (badge.toFloat(), 5.0f);

    // The text is black or white by the badge's brightness and fits on one line, e.g. "Tap A".
    g.setColour (textColourOn (shown.colour));
    g.drawFittedText ("Tap " + shown.name, badge, juce::Justification::centred, 1);
}

}  // namespace tap
