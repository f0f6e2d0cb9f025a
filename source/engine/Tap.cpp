/*
 * Builds a tap's parameters and send readers, and prepares the tap for a processing spec.
 * createParameters() ties each send family to a history: input sends read the processor's
 * inputRing, each matrix send reads one entry of processor.taps' delayRing, and feedback sends
 * read outputRing. Every send's watcher owns one bit of changedSends. prepare() resets all sends
 * so the engine sets their targets anew, prepares whichever panner the variant holds, and sizes
 * the cleared work buffer and the mono history.
 */
#include "engine/Tap.h"

#include "engine/TapDelayProcessor.h"
#include "engine/TapParameters.h"

namespace tap
{

Tap::Tap (juce::String tapName, TapDelayProcessor& owner)
    : name (std::move (tapName))
    , processor (owner)
{
    // Until the first preparation the panner holds the gains of a stereo pair.
    std::get<LayeredPanner> (panner).prepare (trelm::dsp::SpeakerLayout (juce::AudioChannelSet::stereo()));
}

std::unique_ptr<juce::AudioProcessorParameterGroup> Tap::createParameters()
{
    // With name "A", IDs read like "Tap-A-Active" or "Tap-A-Input-Time-3".
    const auto prefix = "Tap-" + name;
    auto group = std::make_unique<juce::AudioProcessorParameterGroup> (name, "Tap " + name, "|");

    auto onOff = std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ prefix + "-Active", 1 },
                                                             prefix + " Active", true);
    active = onOff.get();
    group->addChild (std::move (onOff));

    const juce::NormalisableRange<float> position{ -1.0f, 1.0f, 0.0f, 1.0f };
    const juce::NormalisableRange<float> height{ 0.0f, 1.0f, 0.0f, 1.0f };
    // Gains run from -100 to 0 dB in 1 dB steps, and times in whole milliseconds; positions and
    // height are continuous.
    const juce::NormalisableRange<float> gainRange{ -100.0f, 0.0f, 1.0f, 1.0f };
    const juce::NormalisableRange<float> inputTimeRange{ 0.0f, 3000.0f, 1.0f, 1.0f };
    const juce::NormalisableRange<float> sendTimeRange{ 1.0f, 3000.0f, 1.0f, 1.0f };

    // Tap-to-tap and feedback times start at 0.2 ms, below their range: the value holds until
    // the parameter is first set.
    constexpr float sendTimeDefault = 0.2f;

    addFloatParameter (prefix, "X", *group, x, position, 0.0f, percentToText, textToPercent);
    addFloatParameter (prefix, "Y", *group, y, position, 0.0f, percentToText, textToPercent);
    addFloatParameter (prefix, "Z", *group, z, height, 0.0f, percentToText, textToPercent);
    addFloatParameter (prefix, "Output", *group, output, gainRange, 0.0f, decibelsToText, textToDecibels);

    for (int n = 0; n < numSends; ++n)
    {
        auto& send = inputSends[(size_t) n];
        // Input sends start at -100 dB, the bottom of the gain range.
        addFloatParameter (prefix, "Input-" + juce::String (n), *group, send.gain, gainRange, -100.0f, decibelsToText,
                           textToDecibels);
        addFloatParameter (prefix, "Input-Time-" + juce::String (n), *group, send.time, inputTimeRange, 0.0f,
                           millisecondsToText, textToMilliseconds);
        send.reader = std::make_unique<SendReader> (&processor.inputRing);
        // spec holds whatever it held before any prepare(); prepare() resets every reader again
        // with the prepared rate.
        send.reader->reset (spec.sampleRate);
        send.watchParameters (changedSends, inputSlot (n));
    }

    auto matrix =
        std::make_unique<juce::AudioProcessorParameterGroup> ("matrix-" + name, "Tap " + name + " Matrix", "|");

    // Every tap in processor.taps, this one included, gets a send here in that list's order. So
    // send i reads tap i and owns bit tapSlot(i).
    for (auto& source : processor.taps)
    {
        auto& send = *tapSends.emplace_back (std::make_unique<TapSend>());
        addFloatParameter (prefix, "Input-from-" + source.name, *matrix, send.gain, gainRange, -100.0f, decibelsToText,
                           textToDecibels);
        addFloatParameter (prefix, "Time-from-" + source.name, *matrix, send.time, sendTimeRange, sendTimeDefault,
                           millisecondsToText, textToMilliseconds);
        send.reader = std::make_unique<SendReader> (&source.delayRing);
        send.reader->reset (spec.sampleRate);
        send.watchParameters (changedSends, tapSlot (static_cast<int> (tapSends.size()) - 1));
    }

    group->addChild (std::move (matrix));

    for (int n = 0; n < numSends; ++n)
    {
        auto& send = feedbackSends[(size_t) n];
        addFloatParameter (prefix, "Feedback-" + juce::String (n), *group, send.gain, gainRange, -100.0f,
                           decibelsToText, textToDecibels);
        addFloatParameter (prefix, "Feedback-Time-" + juce::String (n), *group, send.time, sendTimeRange,
                           sendTimeDefault, millisecondsToText, textToMilliseconds);
        send.reader = std::make_unique<SendReader> (&processor.outputRing);
        send.reader->reset (spec.sampleRate);
        // Feedback bits end at feedbackSlot(15) = 47, within the 64 bits of changedSends.
        send.watchParameters (changedSends, feedbackSlot (n));
    }

    return group;
}

void Tap::prepare (const ProcessingSpec& newSpec, float* historyStorage, int historyStride)
{
    spec = newSpec;

    // The delay targets follow the sample rate: every send sets its targets anew.
    const auto resetSend = [this] (TapSend& send)
    {
        // Cleared targetsSet makes the engine set targets on the next block. ramping false matches
        // the reader, whose reset let both ramps jump to their targets. gainKnown false makes the
        // engine look at the gain parameter again.
        send.reader->reset (spec.sampleRate);
        send.targetsSet = false;
        send.ramping = false;
        send.gainKnown = false;
    };

    for (auto& send : inputSends)
        resetSend (send);

    for (auto& send : tapSends)
        resetSend (*send);

    for (auto& send : feedbackSends)
        resetSend (send);

    std::visit (
        [this] (auto& p)
        {
            // A LayeredPanner takes only the output layout; a DistancePanner takes the whole spec.
            if constexpr (std::is_same_v<std::decay_t<decltype (p)>, LayeredPanner>)
                p.prepare (spec.output);
            else
                p.prepare (spec);
        },
        panner);

    const auto blockSize = std::max (spec.blockSize, 0);
    // This setSize neither keeps nor clears samples, so the buffer is cleared next. silent and
    // zeroedSamples then describe an all-zero buffer.
    workBuffer.setSize (1, blockSize, false, false, false);
    workBuffer.clear();
    silent = true;
    zeroedSamples = blockSize;
    delayRing.prepare (1, historyLength (spec.sampleRate, blockSize), historyStorage, historyStride);
}

}  // namespace tap
