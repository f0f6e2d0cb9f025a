#include "engine/TapDelayProcessor.h"

#include "presets/StateStream.h"

#include <cmath>
#include <unordered_set>
#include <utility>

namespace tap
{
namespace
{
const trelm::ProductInfo productInfo{ "Quillop",
                                      QUILLOP_VERSION,
                                      "Immersive Tap Delay.",
                                      "Varnholt",
                                      "Copyright 2026 Varnholt",
                                      "https://varnholt.example",
                                      "support@varnholt.example",
                                      "",
                                      "" };

// Taps hold atomics and cannot move: they are built in place, "A" to "P".
template <size_t... index>
std::array<Tap, sizeof...(index)> makeTaps (TapDelayProcessor& processor, std::index_sequence<index...>)
{
    return { Tap (juce::String::charToString (static_cast<juce::juce_wchar> ('A' + index)), processor)... };
}

bool isAmbisonic (int type) noexcept
{
    return (type >= 24 && type <= 27) || (type >= 30 && type <= 61) || (type >= 72 && type <= 99);
}

float finiteOrZero (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}

float decibelsToGain (float decibels) noexcept
{
    // -100 dB and below (and a value that is not a number) is silence.
    return decibels > -100.0f ? std::pow (10.0f, 0.05f * decibels) : 0.0f;
}

// A send runs while its gain is audible or while its reader still glides.
bool sendIsRunning (const TapSend& send) noexcept
{
    return send.gain->get() > -99.1f || send.reader->isRamping();
}

void setSendTargets (TapSend& send, double sampleRate) noexcept
{
    const auto milliseconds = finiteOrZero (send.time->get());
    send.reader->delay.setTargetValue (static_cast<float> (static_cast<double> (milliseconds * 0.001f) * sampleRate));
    send.reader->gain.setTargetValue (decibelsToGain (send.gain->get()));
}
}  // namespace

TapDelayProcessor::TapDelayProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::mono(), true)
                                .withOutput ("Output", juce::AudioChannelSet::create7point1point4(), true))
    , taps (makeTaps (*this, std::make_index_sequence<numTaps>()))
    , parameters (*this, &undoManager, "Quillop", createParameterLayout())
    , presetManager (parameters, productInfo, "tappreset", trelm::config::ConfigRegistry())
    , scene (*this)
    , undoTransactionTimer ([this] { undoManager.beginNewTransaction(); })
{
    for (auto& slot : outputLevels)
        slot.store (0.0f);

    undoTransactionTimer.startTimer (1000);

    for (size_t i = 0; i < taps.size(); ++i)
        taps[i].colour = juce::Colour (static_cast<float> (i) / static_cast<float> (numTaps), 0.8333333f,
                                       180.0f / 255.0f, static_cast<juce::uint8> (255));
}

TapDelayProcessor::~TapDelayProcessor()
{
    undoTransactionTimer.stopTimer();
}

juce::AudioProcessorValueTreeState::ParameterLayout TapDelayProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (auto& t : taps)
        layout.add (t.createParameters());

    return layout;
}

const juce::String TapDelayProcessor::getName() const
{
    return "Quillop";
}

void TapDelayProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A rate that is negative or not finite prepares as for 0 Hz.
    const auto rate = std::isfinite (sampleRate) && sampleRate >= 0.0 ? sampleRate : 0.0;
    const auto layout = getBusesLayout();
    const auto inputSet = layout.getMainInputChannelSet();
    const auto outputSet = layout.getMainOutputChannelSet();

    ProcessingSpec prepared (rate, maximumExpectedSamplesPerBlock, trelm::dsp::SpeakerLayout (inputSet),
                             trelm::dsp::SpeakerLayout (outputSet));

    {
        const juce::ScopedLock lock (specLock);
        spec = std::move (prepared);
    }

    const auto length = historyLength (rate, maximumExpectedSamplesPerBlock);
    inputRing.prepare (inputSet.size(), length);

    for (auto& t : taps)
        t.prepare (spec);

    for (auto& slot : outputLevels)
        slot.store (0.0f);

    outputRing.prepare (outputSet.size(), length);

    preparedInputs = inputSet.size();
    preparedOutputs = outputSet.size();
}

juce::AudioChannelSet TapDelayProcessor::getPreparedOutputChannels() const
{
    const juce::ScopedLock lock (specLock);
    return spec.output.channels;
}

void TapDelayProcessor::releaseResources() {}

void TapDelayProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numInputs = getMainBusNumInputChannels();
    const auto numOutputs = getMainBusNumOutputChannels();
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto pieceLength = spec.blockSize;

    // Only what was prepared is processed: before the first preparation, or after a change of
    // layout that was not prepared, the block is silent.
    const auto prepared = numInputs == preparedInputs && numOutputs == preparedOutputs && numChannels >= numInputs
                          && numChannels >= numOutputs && numOutputs <= maxOutputChannels;

    if (! prepared || (pieceLength <= 0 && numSamples > 0))
    {
        buffer.clear();
        return;
    }

    // A host that sends more than it announced gets its block processed in announced pieces.
    auto start = 0;

    do
    {
        const auto length = std::min (pieceLength, numSamples - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numChannels, start, length);
        processPiece (piece, numInputs, numOutputs);
        start += length;
    } while (start < numSamples);
}

void TapDelayProcessor::processPiece (juce::AudioBuffer<float>& block, int numInputs, int numOutputs) noexcept
{
    const auto numSamples = block.getNumSamples();

    // The input history takes the main input, the first channels of the block.
    inputRing.append (block, numSamples);

    for (auto& t : taps)
        runSends (t, numSamples, numInputs, numOutputs);

    block.clear();

    for (auto& t : taps)
        mixTap (t, block, numSamples, numOutputs);

    const auto numChannels = block.getNumChannels();

    if (numChannels >= 1 && numChannels <= numLevelSlots)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto& slot = outputLevels[(size_t) c];
            const auto peak = numSamples > 0 ? block.getMagnitude (c, 0, numSamples) : 0.0f;
            slot.store (std::max (peak, std::abs (slot.load())));
        }
    }

    outputRing.append (block, numSamples);
}

void TapDelayProcessor::runSends (Tap& t, int numSamples, int numInputs, int numOutputs) noexcept
{
    if (! t.active->get())
    {
        t.workBuffer.clear();
        return;
    }

    auto* work = t.workBuffer.getWritePointer (0);
    juce::FloatVectorOperations::clear (work, numSamples);
    juce::dsp::AudioBlock<float> block (&work, 1, static_cast<size_t> (numSamples));
    const auto sampleRate = t.spec.sampleRate;

    // Input and feedback sends are tested before their targets are set, so a send turned down
    // while settled stops at once; tap-to-tap sends set their targets first and fade out.
    for (int n = 0; n < std::min (numInputs, Tap::numSends); ++n)
    {
        auto& send = t.inputSends[(size_t) n];

        if (sendIsRunning (send))
        {
            setSendTargets (send, sampleRate);
            send.reader->process (block, n);
        }
    }

    for (auto& send : t.tapSends)
    {
        setSendTargets (*send, sampleRate);

        if (sendIsRunning (*send))
            send->reader->process (block, 0);
    }

    for (int m = 0; m < std::min (numOutputs, Tap::numSends); ++m)
    {
        auto& send = t.feedbackSends[(size_t) m];

        if (sendIsRunning (send))
        {
            setSendTargets (send, sampleRate);
            send.reader->process (block, m);
        }
    }
}

void TapDelayProcessor::mixTap (Tap& t, juce::AudioBuffer<float>& block, int numSamples, int numOutputs) noexcept
{
    // The tap's history takes its signal before the output gain, whether the tap is on or off.
    t.delayRing.append (t.workBuffer, numSamples);

    if (! t.active->get())
    {
        t.level.store (0.0f);
        return;
    }

    auto* signal = t.workBuffer.getWritePointer (0);

    // The level follows the present peak: 0.995 of it while it falls.
    const auto peak = numSamples > 0 ? t.workBuffer.getMagnitude (0, 0, numSamples) : 0.0f;
    const auto p = peak < 1.0f ? (peak > 0.0f ? peak : 0.0f) : 1.0f;
    t.level.exchange (t.level.load() < p ? p : 0.995f * p);

    const auto gain = decibelsToGain (t.output->get());

    if (numSamples > 0)
    {
        const auto step = (gain - t.lastGain) / static_cast<float> (numSamples);

        if (juce::exactlyEqual (step, 0.0f))
        {
            if (! juce::exactlyEqual (gain, 1.0f))
                juce::FloatVectorOperations::multiply (signal, gain, numSamples);
        }
        else
        {
            auto running = t.lastGain;

            for (int i = 0; i < numSamples; ++i)
            {
                signal[i] *= running;
                running += step;
            }
        }
    }

    t.lastGain = gain;

    const auto x = finiteOrZero (t.x->get());
    const auto y = finiteOrZero (t.y->get());
    const auto z = finiteOrZero (t.z->get());
    const auto numChannels = std::min (block.getNumChannels(), numOutputs);

    if (auto* layered = std::get_if<LayeredPanner> (&t.panner))
    {
        layered->setPosition (x, y, z, false);
        const auto count = std::min (numChannels, static_cast<int> (layered->gains.size()));

        for (int c = 0; c < count; ++c)
        {
            const auto g = layered->gains[(size_t) c];

            if (! juce::exactlyEqual (g, 0.0f))
                juce::FloatVectorOperations::addWithMultiply (block.getWritePointer (c), signal, g, numSamples);
        }
    }
    else if (auto* distance = std::get_if<DistancePanner> (&t.panner))
    {
        if (! juce::approximatelyEqual (x, distance->x) || ! juce::approximatelyEqual (y, distance->y)
            || ! juce::approximatelyEqual (z, distance->z))
        {
            distance->x = x;
            distance->y = y;
            distance->z = z;
            distance->updateGains();
        }

        if (distance->gainMatrix.empty()
            || distance->gainMatrix.front().size() != static_cast<size_t> (block.getNumChannels()))
            return;

        const auto& gains = distance->gainMatrix.front();

        for (int c = 0; c < numChannels; ++c)
        {
            if (gains[(size_t) c] > 1.0e-4f)
                juce::FloatVectorOperations::addWithMultiply (block.getWritePointer (c), signal, gains[(size_t) c],
                                                              numSamples);
        }
    }
}

double TapDelayProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool TapDelayProcessor::acceptsMidi() const
{
    return false;
}
bool TapDelayProcessor::producesMidi() const
{
    return false;
}
bool TapDelayProcessor::hasEditor() const
{
    return true;
}
int TapDelayProcessor::getNumPrograms()
{
    return 1;
}
int TapDelayProcessor::getCurrentProgram()
{
    return 0;
}
void TapDelayProcessor::setCurrentProgram (int) {}
const juce::String TapDelayProcessor::getProgramName (int)
{
    return {};
}
void TapDelayProcessor::changeProgramName (int, const juce::String&) {}

void TapDelayProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Taken under the parameter state's lock, with the latest parameter values flushed in.
    juce::MemoryOutputStream stream (destData, false);
    parameters.copyState().writeToStream (stream);
}

void TapDelayProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // All or nothing: only one complete, well-formed tree is taken.
    if (data == nullptr || sizeInBytes <= 0 || ! isCompleteValueTreeStream (data, static_cast<size_t> (sizeInBytes)))
        return;

    auto tree = juce::ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));

    if (! tree.isValid())
        return;

    static const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

    // The value a parameter keeps, as the parameter state sees it (so a time still at its 0.2 ms
    // start reads as the 1 ms the parameter state holds, and stays at 0.2 ms).
    const auto currentValue = [] (const juce::RangedAudioParameter& parameter)
    { return parameter.convertFrom0to1 (parameter.getValue()); };

    // The parameter state binds a parameter to the last child with its id, of whatever type. Only
    // "PARAM" nodes may carry parameter values, so any other node naming a parameter goes; of
    // several nodes naming one parameter, the last one stays, so that the state holds the node
    // that the parameter follows and no other.
    std::unordered_set<juce::String> named;
    named.reserve (static_cast<size_t> (tree.getNumChildren()));

    for (auto i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);

        if (! child.hasProperty (idProperty))
            continue;

        const auto id = child.getProperty (idProperty).toString();
        const auto namesParameter = [this, &id] { return parameters.getParameter (id) != nullptr; };

        if (child.hasType (paramType) ? ! named.insert (id).second && namesParameter() : namesParameter())
            tree.removeChild (i, nullptr);
    }

    for (auto child : tree)
    {
        if (! child.hasType (paramType))
            continue;

        const auto id = child.getProperty (idProperty).toString();

        // A stored value that is not a finite number is ignored: the parameter keeps its value.
        if (child.hasProperty (valueProperty)
            && ! std::isfinite (static_cast<float> (child.getProperty (valueProperty))))
        {
            if (auto* parameter = parameters.getParameter (id))
                child.setProperty (valueProperty, currentValue (*parameter), nullptr);
            else
                child.removeProperty (valueProperty, nullptr);
        }
    }

    // Parameters that the tree does not name keep their values (the parameter state would
    // otherwise give them their defaults).
    for (auto* p : getParameters())
    {
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
            parameter != nullptr && named.count (parameter->paramID) == 0)
        {
            juce::ValueTree child (paramType);
            child.setProperty (idProperty, parameter->paramID, nullptr);
            child.setProperty (valueProperty, currentValue (*parameter), nullptr);
            tree.appendChild (child, nullptr);
        }
    }

    parameters.replaceState (tree);
}

bool TapDelayProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    if (input != juce::AudioChannelSet::mono() && input != juce::AudioChannelSet::stereo() && input != output)
        return false;

    // An empty set counts as discrete, so this also refuses an output without channels.
    if (output.size() > maxOutputChannels || output.size() < 2 || output.isDiscreteLayout())
        return false;

    for (int i = 0; i < output.size(); ++i)
    {
        const auto type = output.getTypeOfChannel (i);

        if (isAmbisonic (type) || type == juce::AudioChannelSet::leftCentre
            || type == juce::AudioChannelSet::rightCentre)
            return false;
    }

    return true;
}

}  // namespace tap
