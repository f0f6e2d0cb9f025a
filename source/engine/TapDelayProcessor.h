#pragma once

#include "engine/HistoryMemory.h"
#include "engine/RingBuffer.h"
#include "engine/Tap.h"
#include "presets/PresetManager.h"
#include "scene/TapScene.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tap
{

/** The plug-in's audio processor: sixteen taps that each mix delayed copies of the input, of
    every tap and of the output into one mono signal and pan it onto the output layout. */
class TapDelayProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numTaps = 16;
    static constexpr int numLevelSlots = 32;
    static constexpr int maxOutputChannels = 16;

    /** The largest magnitude of any sample in a history or in the output: 2^32, about +193 dBFS.
        Audio within it is never touched; a loop that would grow past it is held at it, and a
        sample that is not finite enters nowhere (the input takes it as silence). Far above
        anything a mix plays, yet so far below single precision's limit (2^128) that no sum the
        engine forms of such samples (48 reads into a tap, 16 taps onto a channel) can overflow. */
    static constexpr float sampleBound = 4294967296.0f;

    TapDelayProcessor();
    ~TapDelayProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The output channel set of the last preparation (empty before the first), whole even while
        another thread prepares: for the editor, never for the audio thread. */
    juce::AudioChannelSet getPreparedOutputChannels() const;

    /** Keeps the parameter-state tree and the undo manager to one thread at a time: held by the
        state calls, the preset loads, the undo transactions and the send strips' gestures; never
        by the audio thread. */
    juce::CriticalSection& getStateLock() const noexcept { return presetManager.getStateLock(); }

    RingBuffer inputRing;
    RingBuffer outputRing;
    std::array<Tap, numTaps> taps;
    juce::UndoManager undoManager{ 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;
    ProcessingSpec spec;
    std::array<std::atomic<float>, numLevelSlots> outputLevels{};
    trelm::PresetManager presetManager;
    TapScene scene;

    /** The inner loops the audio thread runs: the fastest set this CPU has. Tests may choose
        another set between blocks. */
    const kernels::KernelSet* kernelSet = &kernels::fastest();

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    // The taps panned onto each output channel: their signals and gains, in the taps' order.
    struct PanSums
    {
        std::array<std::array<const float*, numTaps>, maxOutputChannels> sources;
        std::array<std::array<float, numTaps>, maxOutputChannels> gains;
        std::array<int, maxOutputChannels> counts{};
    };

    void processPiece (juce::AudioBuffer<float>& block, int numInputs, int numOutputs) noexcept;
    void runSends (Tap& tap, int numSamples, int numInputs, int numOutputs) noexcept;
    void finishTap (Tap& tap, PanSums& sums, int numSamples, int numChannels, int numPanned) noexcept;

    // The memory of every history: input, taps and output.
    HistoryMemory historyMemory;

    // The channel counts of the last preparation; a block whose layout does not match them is
    // output as silence.
    int preparedInputs = -1;
    int preparedOutputs = -1;

    // Held while the spec is replaced and while the editor reads its output channel set, so that
    // the editor never sees half of one. The audio thread never takes it.
    mutable juce::CriticalSection specLock;

    // Host automation records every value change in the undo manager; closing a transaction
    // once a second lets its limits drop the oldest ones.
    juce::TimedCallback undoTransactionTimer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapDelayProcessor)
};

}  // namespace tap
