#include "engine/TapDelayProcessor.h"

#include "presets/StateStream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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

// The largest magnitude among data[0, numSamples), once every sample lies within the engine's
// bound: a sample that is not finite becomes silence, one beyond the bound is held at it. Finite
// audio within the bound, all that a mix plays, is only looked at.
float boundedPeak (float* data, int numSamples, const kernels::KernelSet& kernels) noexcept
{
    constexpr auto bound = TapDelayProcessor::sampleBound;

    if (const auto peak = kernels.peak (data, numSamples); peak <= bound)  // false for NaN
        return peak;

    for (int i = 0; i < numSamples; ++i)
        data[i] = std::isfinite (data[i]) ? std::clamp (data[i], -bound, bound) : 0.0f;

    return kernels.peak (data, numSamples);
}

bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

// Sets the reader's targets from the send's parameters. A target is set again only when its
// parameter moved: setting the target that a ramp already has changes nothing.
void setSendTargets (TapSend& send, double sampleRate) noexcept
{
    const auto milliseconds = send.time->get();
    const auto decibels = send.gain->get();

    if (send.targetsSet && sameBits (milliseconds, send.timeSetFrom) && sameBits (decibels, send.gainSetFrom))
        return;

    if (! send.targetsSet || ! sameBits (milliseconds, send.timeSetFrom))
        send.reader->delay.setTargetValue (
            static_cast<float> (static_cast<double> (finiteOrZero (milliseconds) * 0.001f) * sampleRate));

    if (! send.targetsSet || ! sameBits (decibels, send.gainSetFrom))
        send.reader->gain.setTargetValue (decibelsToGain (decibels));

    send.targetsSet = true;
    send.timeSetFrom = milliseconds;
    send.gainSetFrom = decibels;
    send.ramping = send.reader->isRamping();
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
    , undoTransactionTimer (
          [this]
          {
              const juce::ScopedLock lock (getStateLock());
              undoManager.beginNewTransaction();
          })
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

    // Every history in one block of memory, each channel at a cache line; where that memory is
    // not to be had, each history holds its own.
    const auto length = historyLength (rate, maximumExpectedSamplesPerBlock);
    const auto stride = HistoryMemory::stride (length);
    const auto numHistoryChannels = static_cast<std::size_t> (inputSet.size() + numTaps + outputSet.size());
    auto* storage = length > 0 && historyMemory.allocate (static_cast<std::size_t> (stride) * numHistoryChannels)
                        ? historyMemory.data()
                        : nullptr;

    const auto take = [&storage, stride] (int numChannels)
    {
        auto* taken = storage;

        if (storage != nullptr)
            storage += static_cast<std::size_t> (stride) * static_cast<std::size_t> (numChannels);

        return taken;
    };

    inputRing.prepare (inputSet.size(), length, take (inputSet.size()), stride);

    for (auto& t : taps)
        t.prepare (spec, take (1), stride);

    for (auto& slot : outputLevels)
        slot.store (0.0f);

    outputRing.prepare (outputSet.size(), length, take (outputSet.size()), stride);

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
    const auto numChannels = block.getNumChannels();

    // The input history takes the main input, the first channels of the block, held within the
    // bound: a sample that is not finite enters as silence. Every channel of the block is written
    // over below.
    for (int c = 0; c < std::min (numInputs, numChannels); ++c)
        boundedPeak (block.getWritePointer (c), numSamples, *kernelSet);

    inputRing.append (block, numSamples);

    for (auto& t : taps)
        runSends (t, numSamples, numInputs, numOutputs);

    // Each output channel is the sum of the taps panned onto it, in the taps' order.
    PanSums sums;
    const auto numPanned = std::min (numChannels, numOutputs);

    for (auto& t : taps)
        finishTap (t, sums, numSamples, numChannels, numPanned);

    auto silentOutput = true;
    std::array<float, maxOutputChannels> peaks{};

    for (int c = 0; c < numChannels; ++c)
    {
        const auto count = c < numPanned ? sums.counts[(size_t) c] : 0;

        if (count > 0)
        {
            auto* out = block.getWritePointer (c);
            kernelSet->mix (out, numSamples, sums.sources[(size_t) c].data(), sums.gains[(size_t) c].data(), count);
            peaks[(size_t) c] = boundedPeak (out, numSamples, *kernelSet);
        }
        else
        {
            block.clear (c, 0, numSamples);
        }

        silentOutput = silentOutput && count == 0;
    }

    if (numChannels >= 1 && numChannels <= numLevelSlots)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto& slot = outputLevels[(size_t) c];
            const auto peak = c < numPanned ? peaks[(size_t) c] : 0.0f;
            // Stores for the editor, which takes the peaks in its own time: no fence needed.
            slot.store (std::max (peak, std::abs (slot.load (std::memory_order_relaxed))), std::memory_order_release);
        }
    }

    if (silentOutput)
        outputRing.appendSilence (numSamples);
    else
        outputRing.append (block, numSamples);
}

void TapDelayProcessor::runSends (Tap& t, int numSamples, int numInputs, int numOutputs) noexcept
{
    auto* work = t.workBuffer.getWritePointer (0);

    // Settled reads that lie in one piece are summed in one pass; the others (gliding, or
    // wrapping at the end of their history) are added after it, in the order of the sends.
    SettledBatch batch;

    struct Later
    {
        TapSend* send;
        int sourceChannel;
    };

    Later later[3 * Tap::numSends];  // left uninitialised: only the first numLater are used
    size_t numLater = 0;

    const auto read = [&] (TapSend& send, int sourceChannel)
    {
        if (! send.reader->addToBatch (batch, numSamples, sourceChannel))
            later[numLater++] = { &send, sourceChannel };
    };

    if (t.active->get())
    {
        const auto sampleRate = t.spec.sampleRate;

        // Only the sends whose parameters moved since the tap last ran look at them again.
        const auto changed = t.changedSends.load (std::memory_order_relaxed) != 0
                                 ? t.changedSends.exchange (0, std::memory_order_acquire)
                                 : std::uint64_t { 0 };

        const auto hasChanged = [changed] (TapSend& send, int slot)
        {
            if (((changed >> slot) & 1u) == 0 && send.gainKnown)
                return false;

            send.gainKnown = true;
            send.gainRuns = send.gain->get() > -99.1f;
            return true;
        };

        // A send runs while its gain is audible or while its reader still glides. Input and
        // feedback sends are tested before their targets are set, so a send turned down while
        // settled stops at once; tap-to-tap sends set their targets first and fade out.
        const auto runTestedFirst = [&] (TapSend& send, int slot, int sourceChannel)
        {
            const auto moved = hasChanged (send, slot);

            if (send.gainRuns || send.ramping)
            {
                if (moved || ! send.targetsSet)
                    setSendTargets (send, sampleRate);

                read (send, sourceChannel);
            }
        };

        for (int n = 0; n < std::min (numInputs, Tap::numSends); ++n)
            runTestedFirst (t.inputSends[(size_t) n], Tap::inputSlot (n), n);

        for (size_t j = 0; j < t.tapSends.size(); ++j)
        {
            auto& send = *t.tapSends[j];

            if (hasChanged (send, Tap::tapSlot ((int) j)))
                setSendTargets (send, sampleRate);

            if (send.gainRuns || send.ramping)
                read (send, 0);
        }

        for (int m = 0; m < std::min (numOutputs, Tap::numSends); ++m)
            runTestedFirst (t.feedbackSends[(size_t) m], Tap::feedbackSlot (m), m);
    }

    t.silent = batch.count == 0 && numLater == 0;

    if (batch.count > 0 || (numLater > 0 && t.zeroedSamples < numSamples))
    {
        kernelSet->mix (work, numSamples, batch.sources, batch.gains, batch.count);
        t.zeroedSamples = batch.count > 0 ? 0 : numSamples;
    }
    else if (t.silent && t.zeroedSamples < numSamples)
    {
        juce::FloatVectorOperations::clear (work, numSamples);
        t.zeroedSamples = numSamples;
    }

    for (size_t i = 0; i < numLater; ++i)
    {
        auto& send = *later[i].send;
        send.reader->process (work, numSamples, later[i].sourceChannel, *kernelSet);
        send.ramping = send.reader->isRamping();
        t.zeroedSamples = 0;
    }
}

void TapDelayProcessor::finishTap (Tap& t, PanSums& sums, int numSamples, int numChannels, int numPanned) noexcept
{
    // The tap's signal, held within the bound before its history, its level or the output see it.
    auto* signal = t.workBuffer.getWritePointer (0);
    const auto peak = t.silent ? 0.0f : boundedPeak (signal, numSamples, *kernelSet);

    // The tap's history takes its signal before the output gain, whether the tap is on or off.
    if (t.silent)
        t.delayRing.appendSilence (numSamples);
    else
        t.delayRing.append (t.workBuffer, numSamples);

    if (! t.active->get())
    {
        t.level.store (0.0f, std::memory_order_release);
        return;
    }

    // The level follows the present peak: 0.995 of it while it falls.
    const auto p = std::min (peak, 1.0f);
    t.level.store (t.level.load (std::memory_order_relaxed) < p ? p : 0.995f * p, std::memory_order_release);

    const auto gain = decibelsToGain (t.output->get());

    // Silence stays silence under any gain (a gain is always finite).
    if (numSamples > 0 && ! t.silent)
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

    const auto pan = [&sums, signal] (int c, float g)
    {
        auto& count = sums.counts[(size_t) c];
        sums.sources[(size_t) c][(size_t) count] = signal;
        sums.gains[(size_t) c][(size_t) count] = g;
        ++count;
    };

    if (auto* layered = std::get_if<LayeredPanner> (&t.panner))
    {
        layered->setPosition (x, y, z, false);

        if (t.silent)
            return;

        const auto count = std::min (numPanned, static_cast<int> (layered->gains.size()));

        for (int c = 0; c < count; ++c)
        {
            const auto g = layered->gains[(size_t) c];

            if (! juce::exactlyEqual (g, 0.0f))
                pan (c, g);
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

        if (t.silent || distance->gainMatrix.empty()
            || distance->gainMatrix.front().size() != static_cast<size_t> (numChannels))
            return;

        const auto& gains = distance->gainMatrix.front();

        for (int c = 0; c < numPanned; ++c)
        {
            if (gains[(size_t) c] > 1.0e-4f)
                pan (c, gains[(size_t) c]);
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
    // Taken under the parameter state's lock, with the latest parameter values flushed in; the
    // state lock keeps a preset load or a restore on another thread out meanwhile.
    juce::ValueTree state;
    {
        const juce::ScopedLock lock (getStateLock());
        state = parameters.copyState();
    }

    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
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

    // The state is read and replaced in one piece: no preset load, save or undo transaction on
    // another thread comes in between.
    const juce::ScopedLock lock (getStateLock());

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
