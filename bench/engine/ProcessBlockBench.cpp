// The cost of the audio callback at 48 kHz, mono in, 7.1.4 out, against a reference kernel that
// does only the multiply-adds that a dense network cannot avoid. The main gives the processors a
// fresh HOME and a message manager, and prints a summary with the ratios at the end.
#include "BenchmarkMain.h"
#include "DenseNetwork.h"
#include "engine/TapDelayProcessor.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

using namespace quillop::bench;
using namespace quillop::dense;

juce::RangedAudioParameter& parameter (tap::TapDelayProcessor& processor, int tapIndex, const juce::String& suffix)
{
    const auto id = "Tap-" + tapLetter (tapIndex) + "-" + suffix;
    auto* p = processor.parameters.getParameter (id);

    if (p == nullptr)
    {
        std::fprintf (stderr, "no parameter %s\n", id.toRawUTF8());
        std::abort();
    }

    return *p;
}

void set (juce::RangedAudioParameter& p, float value)
{
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

// A prepared processor with its block, as a host drives it.
struct Engine
{
    explicit Engine (int size)
        : blockSize (size)
        , buffer (numOutputs, size)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void fillInput() noexcept
    {
        buffer.clear();
        noise.fill (buffer.getWritePointer (0), blockSize);
    }

    void processUntimed()
    {
        fillInput();
        processor.processBlock (buffer, midi);
    }

    void settle()
    {
        const auto blocks = (int) std::ceil (settleSeconds * sampleRate / blockSize);
        for (int b = 0; b < blocks; ++b)
            processUntimed();
    }

    // Every tap somewhere else in the room, every listed send at denseGainDb.
    void makeDense (const std::vector<SendInfo>& sends)
    {
        for (int t = 0; t < numTaps; ++t)
        {
            const auto place = denseTapPlace (t);
            set (parameter (processor, t, "X"), place.x);
            set (parameter (processor, t, "Y"), place.y);
            set (parameter (processor, t, "Z"), place.z);
        }

        for (const auto& s : sends)
        {
            set (parameter (processor, s.tapIndex, s.gainSuffix), denseGainDb);
            set (parameter (processor, s.tapIndex, s.timeSuffix), s.timeMs);
        }
    }

    int blockSize;
    tap::TapDelayProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    Noise noise;
};

struct SignalCheck
{
    long nonFinite = 0;
    long subnormal = 0;
    float peak = 0.0f;

    void scan (const juce::AudioBuffer<float>& b) noexcept
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            const auto* data = b.getReadPointer (c);
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const auto kind = std::fpclassify (data[i]);
                if (kind == FP_NAN || kind == FP_INFINITE)
                    ++nonFinite;
                else if (kind == FP_SUBNORMAL)
                    ++subnormal;
                else
                    peak = std::max (peak, std::abs (data[i]));
            }
        }
    }

    std::string describe() const
    {
        char text[96];

        if (nonFinite > 0)
            std::snprintf (text, sizeof (text), "sends %.0f dB, NON-FINITE samples %ld", (double) denseGainDb,
                           nonFinite);
        else
            std::snprintf (text, sizeof (text), "sends %.0f dB, history peak %.3g, subnormals %ld",
                           (double) denseGainDb, (double) peak, subnormal);

        return text;
    }
};

// Looks at everything the network holds: the output history and every tap's history.
SignalCheck checkHistories (const tap::TapDelayProcessor& processor)
{
    SignalCheck check;
    check.scan (processor.outputRing.buffer);
    for (const auto& t : processor.taps)
        check.scan (t.delayRing.buffer);
    return check;
}

void setRealtimeCounter (benchmark::State& state, int blockSize, double totalSeconds)
{
    const auto iterations = (double) state.iterations();
    if (iterations > 0.0 && totalSeconds > 0.0)
        state.counters["realtime_x"] = blockSize / sampleRate * iterations / totalSeconds;
}

template <typename BeforeBlock>
double timeBlocks (benchmark::State& state, Engine& engine, BeforeBlock&& beforeBlock)
{
    auto total = 0.0;

    for (auto _ : state)
    {
        beforeBlock();
        engine.fillInput();

        const auto start = Clock::now();
        engine.processor.processBlock (engine.buffer, engine.midi);
        const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();

        benchmark::DoNotOptimize (engine.buffer.getReadPointer (0));
        state.SetIterationTime (seconds);
        total += seconds;
    }

    return total;
}

// The multiply-adds that the dense case cannot do without: one vector multiply-add of a block per
// running send (464), and for each tap one per output channel (192). With historyReads, each send
// reads its source the way a settled reader does, from its own history of the engine's length at
// its own delay; otherwise every send reads the same cache-hot block, the arithmetic alone.
class ReferenceKernel
{
public:
    ReferenceKernel (int size, bool readHistories)
        : blockSize (size)
        , historyReads (readHistories)
        , length ((int) (sampleRate * 3.0 + 2 * size))
        , histories (numSources, readHistories ? length : size)
        , work (numTaps, size)
        , out (numOutputs, size)
    {
        juce::Random random (1);
        for (int c = 0; c < numSources; ++c)
            for (int i = 0; i < histories.getNumSamples(); ++i)
                histories.setSample (c, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

        for (const auto& s : allSends())
        {
            if (! s.runs)
                continue;

            const auto channel = s.family == Family::input      ? 0
                                 : s.family == Family::tapToTap ? numInputs + s.index
                                                                : numInputs + numTaps + s.index;
            reads.push_back ({ s.tapIndex, channel, juce::roundToInt (s.timeMs * 0.001 * sampleRate) });
        }

        work.clear();
        out.clear();
    }

    int numMultiplyAdds() const noexcept { return (int) reads.size() + numTaps * numOutputs; }

    // One block; returns the seconds it took.
    double run() noexcept
    {
        const auto start = Clock::now();

        for (const auto& r : reads)
        {
            auto* destination = work.getWritePointer (r.tapIndex);
            const auto* source = histories.getReadPointer (r.sourceChannel);

            if (! historyReads)
            {
                juce::FloatVectorOperations::addWithMultiply (destination, source, sendGain, blockSize);
                continue;
            }

            auto first = write - blockSize - r.delaySamples;
            if (first < 0)
                first += length;

            const auto piece = std::min (blockSize, length - first);
            juce::FloatVectorOperations::addWithMultiply (destination, source + first, sendGain, piece);
            if (piece < blockSize)
                juce::FloatVectorOperations::addWithMultiply (destination + piece, source, sendGain, blockSize - piece);
        }

        for (int t = 0; t < numTaps; ++t)
            for (int c = 0; c < numOutputs; ++c)
                juce::FloatVectorOperations::addWithMultiply (out.getWritePointer (c), work.getReadPointer (t), panGain,
                                                              blockSize);

        const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
        benchmark::DoNotOptimize (out.getReadPointer (0));
        benchmark::ClobberMemory();

        write = (write + blockSize) % length;
        return seconds;
    }

private:
    // The engine's 29 source channels: input 0, the 16 tap histories, the 12 output channels.
    static constexpr int numSources = numInputs + numTaps + numOutputs;
    static constexpr float panGain = 0.25f;

    struct Read
    {
        int tapIndex;
        int sourceChannel;
        int delaySamples;
    };

    int blockSize;
    bool historyReads;
    int length;
    juce::AudioBuffer<float> histories;
    juce::AudioBuffer<float> work;
    juce::AudioBuffer<float> out;
    std::vector<Read> reads;
    float sendGain = juce::Decibels::decibelsToGain (denseGainDb);
    int write = 0;
};

// Every parameter at its default: all sends at -100 dB, only the bookkeeping runs.
void processBlockDefault (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    Engine engine (blockSize);
    engine.settle();

    const auto total = timeBlocks (state, engine, [] {});
    setRealtimeCounter (state, blockSize, total);
}

// All 16 taps active, every send that runs is audible with its own time, all ramps finished.
void processBlockDense (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    Engine engine (blockSize);
    engine.makeDense (allSends());
    engine.settle();

    const auto total = timeBlocks (state, engine, [] {});
    setRealtimeCounter (state, blockSize, total);
    state.SetLabel (checkHistories (engine.processor).describe());
}

// The dense network with the time of every running send changed before each block, so that every
// reader ramps and reads each sample with interpolation. Setting the 464 times is not timed.
void processBlockWorstCase (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    Engine engine (blockSize);
    const auto sends = allSends();
    engine.makeDense (sends);
    engine.settle();

    std::vector<std::pair<juce::RangedAudioParameter*, float>> times;
    for (const auto& s : sends)
        if (s.runs)
            times.emplace_back (&parameter (engine.processor, s.tapIndex, s.timeSuffix), s.timeMs);

    auto odd = false;
    const auto total = timeBlocks (state, engine,
                                   [&]
                                   {
                                       odd = ! odd;
                                       for (auto& [p, ms] : times)
                                           set (*p, odd ? ms + 1.0f : ms);
                                   });
    setRealtimeCounter (state, blockSize, total);
    state.SetLabel (checkHistories (engine.processor).describe());
}

// What a host waits for when it loads the plug-in: construction and the first preparation.
// Destruction is not timed.
void constructAndPrepare (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto processor = std::make_unique<tap::TapDelayProcessor>();
        processor->setRateAndBufferSizeDetails (sampleRate, 512);
        processor->prepareToPlay (sampleRate, 512);
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - start).count());

        benchmark::DoNotOptimize (processor.get());
        processor.reset();
    }
}

void referenceKernel (benchmark::State& state, bool historyReads)
{
    const auto blockSize = (int) state.range (0);
    ReferenceKernel kernel (blockSize, historyReads);
    auto total = 0.0;

    for (auto _ : state)
    {
        const auto seconds = kernel.run();
        state.SetIterationTime (seconds);
        total += seconds;
    }

    state.counters["multiply_adds"] = kernel.numMultiplyAdds();
    setRealtimeCounter (state, blockSize, total);
}

// The summary: each case per block and as a real-time factor, and the dense case against the
// reference kernel.
class SummaryReporter : public quillop::bench::SecondsReporter
{
public:
    void printSummary() const
    {
        std::printf ("\nSummary: 48 kHz, mono in, 7.1.4 out, sends of the dense and worst cases at %.0f dB\n",
                     (double) denseGainDb);
        std::printf ("%-34s %6s %14s %14s\n", "benchmark", "block", "us per block", "x real time");

        for (const auto& name : caseNames)
        {
            for (const auto blockSize : { 64, 512 })
            {
                const auto perBlock = find (name, blockSize);
                if (perBlock > 0.0)
                    std::printf ("%-34s %6d %14.2f %14.1f\n", name, blockSize, perBlock * 1.0e6,
                                 blockSize / sampleRate / perBlock);
            }
        }

        if (const auto construction = SecondsReporter::find ("constructAndPrepare"); construction > 0.0)
            std::printf ("%-34s %6d %14.2f\n", "constructAndPrepare (ms)", 512, construction * 1.0e3);

        for (const auto blockSize : { 64, 512 })
        {
            const auto dense = find ("processBlockDense", blockSize);

            for (const auto* reference : { "referenceKernel/histories", "referenceKernel/cacheHot" })
            {
                const auto kernel = find (reference, blockSize);
                if (dense > 0.0 && kernel > 0.0)
                    std::printf ("dense / %-26s at %3d samples: %.2f\n", reference, blockSize, dense / kernel);
            }
        }
    }

private:
    static constexpr const char* caseNames[] = { "processBlockDefault", "processBlockDense", "processBlockWorstCase",
                                                 "referenceKernel/histories", "referenceKernel/cacheHot" };

    double find (const std::string& name, int blockSize) const
    {
        return SecondsReporter::find (name, std::to_string (blockSize));
    }
};
}  // namespace

BENCHMARK (processBlockDefault)->Arg (64)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockDense)->Arg (64)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockWorstCase)->Arg (64)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (constructAndPrepare)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (referenceKernel, histories, true)
    ->Arg (64)
    ->Arg (512)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (referenceKernel, cacheHot, false)
    ->Arg (64)
    ->Arg (512)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    return quillop::bench::runBenchmarks<SummaryReporter> (argc, argv);
}
