// The audio callback as a host sees it: the built Quillop.vst3, loaded through JUCE's VST3 hosting,
// 48 kHz, mono in, 7.1.4 out, each block timed around the hosted instance's process call (which
// carries the host's parameter changes into the plug-in). Four states:
// - default: every parameter at its default, nothing audible;
// - dense: every tap on, all 464 sends that a mono input and a 7.1.4 output run, each with its own
//   time, settled;
// - gliding: the dense network while the host automates the time of every one of those sends before
//   every block, so that every reader glides;
// - automated: as many time changes a block in the default state, of sends that stay silent and
//   still: the cost of taking 464 parameter changes a block, outside the audio work.
// As in a host, the blocks run on a thread of their own while the main thread runs JUCE's message
// loop, where the plug-in is loaded, prepared and released. These machines pause now and then, so
// each run reports the median of its blocks, and the summary the median of the runs.
#include "JuceEnvironment.h"
#include "DenseNetwork.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace quillop::dense;
using Clock = std::chrono::steady_clock;

constexpr int numRuns = 5;
constexpr size_t numRunningSends = 464;
constexpr double secondsPerRun = 2.0;

// Runs fn on the message thread and waits for it.
void onMessageThread (std::function<void()> fn)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync (
        [&]
        {
            fn();
            done.signal();
        });
    done.wait();
}

// The normalised value of a tap parameter, from its suffix and its value in the parameter's unit.
float normalised (const juce::String& suffix, float value)
{
    if (suffix == "X" || suffix == "Y")
        return 0.5f * (value + 1.0f);
    if (suffix == "Z")
        return value;
    if (suffix.startsWith ("Input-Time-"))
        return value / 3000.0f;
    if (suffix.contains ("Time"))
        return (value - 1.0f) / 2999.0f;
    return (value + 100.0f) / 100.0f;  // gains, in dB
}

// The plug-in loaded, prepared and fed as a host does it.
class HostedEngine
{
public:
    explicit HostedEngine (int size)
        : blockSize (size)
        , buffer (numOutputs, size)
    {
        onMessageThread (
            [this]
            {
                juce::VST3PluginFormat format;
                juce::OwnedArray<juce::PluginDescription> types;
                format.findAllTypesForFile (types, QUILLOP_VST3_BUNDLE);

                juce::String error;
                if (types.size() == 1)
                    plugin = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

                if (plugin == nullptr)
                {
                    std::fprintf (stderr, "%s did not load: %s\n", QUILLOP_VST3_BUNDLE, error.toRawUTF8());
                    std::abort();
                }

                for (auto* p : plugin->getParameters())
                    byName[p->getName (1024)] = p;

                plugin->prepareToPlay (sampleRate, blockSize);
            });

        if (plugin->getTotalNumInputChannels() != numInputs || plugin->getTotalNumOutputChannels() != numOutputs)
        {
            std::fprintf (stderr, "the plug-in is not mono in, 7.1.4 out\n");
            std::abort();
        }
    }

    ~HostedEngine()
    {
        onMessageThread (
            [this]
            {
                plugin->releaseResources();
                plugin.reset();
            });
    }

    // Sets a parameter from the host's side: the plug-in takes it with the next block.
    void set (int tapIndex, const juce::String& suffix, float value) { find (tapIndex, suffix).setValue (normalised (suffix, value)); }

    juce::AudioProcessorParameter& find (int tapIndex, const juce::String& suffix)
    {
        const auto it = byName.find ("Tap-" + tapLetter (tapIndex) + " " + suffix);

        if (it == byName.end())
        {
            std::fprintf (stderr, "no parameter for tap %d, %s\n", tapIndex, suffix.toRawUTF8());
            std::abort();
        }

        return *it->second;
    }

    // Every tap on its place, every send that runs at denseGainDb with its own time.
    void makeDense()
    {
        for (int t = 0; t < numTaps; ++t)
        {
            const auto place = denseTapPlace (t);
            set (t, "X", place.x);
            set (t, "Y", place.y);
            set (t, "Z", place.z);
        }

        for (const auto& s : allSends())
        {
            if (s.runs)
            {
                set (s.tapIndex, s.gainSuffix, denseGainDb);
                set (s.tapIndex, s.timeSuffix, s.timeMs);
            }
        }
    }

    // For the host's automation, with the normalised values of its dense time and of one
    // millisecond more: the time parameter of every running send, or as many time parameters of
    // input and feedback sends (which stay silent and still in the default state).
    struct Automated
    {
        juce::AudioProcessorParameter* parameter;
        float values[2];
    };

    std::vector<Automated> sendTimes (bool runningSends)
    {
        std::vector<Automated> times;

        for (const auto& s : allSends())
        {
            const auto chosen = runningSends ? s.runs : s.family != Family::tapToTap;

            if (chosen && times.size() < numRunningSends)
                times.push_back ({ &find (s.tapIndex, s.timeSuffix),
                                   { normalised (s.timeSuffix, s.timeMs), normalised (s.timeSuffix, s.timeMs + 1.0f) } });
        }

        return times;
    }

    double process()
    {
        buffer.clear();
        noise.fill (buffer.getWritePointer (0), blockSize);

        const auto start = Clock::now();
        plugin->processBlock (buffer, midi);
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    void settle()
    {
        const auto blocks = (int) std::ceil (settleSeconds * sampleRate / blockSize);
        for (int b = 0; b < blocks; ++b)
            process();
    }

    int blockSize;

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::map<juce::String, juce::AudioProcessorParameter*> byName;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    Noise noise;
};

// The median block time of every run, by case and block size.
std::map<std::string, std::vector<double>> runMedians;

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

template <typename BeforeBlock>
void timeBlocks (benchmark::State& state, const char* name, HostedEngine& engine, BeforeBlock&& beforeBlock)
{
    std::vector<double> seconds;
    seconds.reserve ((size_t) state.max_iterations);

    for (auto _ : state)
    {
        beforeBlock();
        const auto s = engine.process();
        state.SetIterationTime (s);
        seconds.push_back (s);
    }

    const auto perBlock = median (seconds);
    runMedians[std::string (name) + "/" + std::to_string (engine.blockSize)].push_back (perBlock);
    state.counters["median_us"] = perBlock * 1.0e6;
    state.counters["x_realtime"] = engine.blockSize / sampleRate / perBlock;
}

void hostedDefault (benchmark::State& state)
{
    HostedEngine engine ((int) state.range (0));
    engine.settle();
    timeBlocks (state, "default", engine, [] {});
}

void hostedDense (benchmark::State& state)
{
    HostedEngine engine ((int) state.range (0));
    engine.makeDense();
    engine.settle();
    timeBlocks (state, "dense", engine, [] {});
}

// Before each block the host moves the time of every running send by a millisecond, back and
// forth, so that every reader glides all the time. Setting the values is the host's work and is
// not timed; the plug-in's taking them with the block is.
void automateSendTimes (benchmark::State& state, const char* name, bool dense)
{
    HostedEngine engine ((int) state.range (0));

    if (dense)
        engine.makeDense();

    engine.settle();

    const auto times = engine.sendTimes (dense);
    auto odd = 0;

    timeBlocks (state, name, engine,
                [&]
                {
                    odd = 1 - odd;
                    for (const auto& t : times)
                        t.parameter->setValue (t.values[odd]);
                });
}

void hostedGliding (benchmark::State& state)
{
    automateSendTimes (state, "gliding", true);
}

// As many changes a block in the default state, of the times of input and feedback sends, which
// stay silent and still: what taking 464 parameter changes costs a block by itself (in the host,
// in JUCE's plug-in client and in the parameter state), beside any audio work. (A tap-to-tap
// send's reader follows its time even while silent, so those are not taken.)
void hostedAutomationOnly (benchmark::State& state)
{
    automateSendTimes (state, "automated", false);
}

int64_t iterationsFor (int blockSize)
{
    return (int64_t) std::ceil (secondsPerRun * sampleRate / blockSize);
}

void registerCase (const char* name, void (*fn) (benchmark::State&))
{
    for (const auto size : { 64, 512 })
        benchmark::RegisterBenchmark (name, fn)
            ->Arg (size)
            ->Iterations (iterationsFor (size))
            ->Repetitions (numRuns)
            ->ReportAggregatesOnly (false)
            ->UseManualTime()
            ->Unit (benchmark::kMicrosecond);
}

void printSummary()
{
    std::printf ("\nSummary: Quillop.vst3 in a JUCE host, 48 kHz, mono in, 7.1.4 out; median block of each of %d runs,"
                 " median of the runs\n",
                 numRuns);
    std::printf ("%-10s %6s %14s %14s %22s\n", "state", "block", "us per block", "x real time", "runs (x real time)");

    for (const auto* name : { "default", "dense", "gliding", "automated" })
    {
        for (const auto size : { 64, 512 })
        {
            const auto it = runMedians.find (std::string (name) + "/" + std::to_string (size));
            if (it == runMedians.end())
                continue;

            const auto perBlock = median (it->second);
            const auto [fastest, slowest] = std::minmax_element (it->second.begin(), it->second.end());
            std::printf ("%-10s %6d %14.2f %14.1f %10.1f .. %-10.1f\n", name, size, perBlock * 1.0e6,
                         size / sampleRate / perBlock, size / sampleRate / *slowest, size / sampleRate / *fastest);
        }
    }
}
}  // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    registerCase ("default", hostedDefault);
    registerCase ("dense", hostedDense);
    registerCase ("gliding", hostedGliding);
    registerCase ("automated", hostedAutomationOnly);

    {
        quillop::test::JuceEnvironment environment;

        std::thread audio (
            []
            {
                benchmark::RunSpecifiedBenchmarks();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            });

        juce::MessageManager::getInstance()->runDispatchLoop();
        audio.join();
    }

    printSummary();
    benchmark::Shutdown();
    return 0;
}
