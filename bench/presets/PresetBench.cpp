// What a user waits for on the message thread when presets move: loading one preset of every
// parameter (from XML already parsed, and from a file), scanning a folder of 200 presets into a
// fresh list, and the merge at several preset sizes, to show that its cost per value does not grow
// with the preset. Every load alternates between two presets that differ in every value, so that
// each one sets every parameter it names. The main gives the processors a fresh HOME and a message
// manager, and prints at the end the cost per value and the fixed cost of a load and of the merge.
#include "BenchmarkMain.h"
#include "engine/TapDelayProcessor.h"
#include "presets/StateMerge.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int numFolderPresets = 200;

// The first count parameters of the processor, each at the given fraction of its range, as the
// program writes a preset.
juce::ValueTree makePreset (tap::TapDelayProcessor& processor, int count, float fraction, const juce::String& name)
{
    juce::ValueTree preset ("Quillop");
    preset.setProperty ("preset_version", "0.2.0", nullptr);
    preset.setProperty ("product_name", "Quillop", nullptr);
    preset.setProperty ("preset_name", name, nullptr);

    const auto& all = processor.getParameters();

    for (int i = 0; i < count && i < all.size(); ++i)
    {
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[i]))
            preset.appendChild (
                { "PARAM", { { "id", parameter->paramID }, { "value", parameter->convertFrom0to1 (fraction) } } },
                nullptr);
    }

    return preset;
}

int numParameters (tap::TapDelayProcessor& processor)
{
    return processor.getParameters().size();
}

juce::File benchFolder (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    folder.createDirectory();
    return folder;
}

void setPerValueCounter (benchmark::State& state, int numValues)
{
    state.counters["per_value"] =
        benchmark::Counter (numValues, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Two presets, so that every iteration changes every value it names.
struct PresetPair
{
    PresetPair (tap::TapDelayProcessor& processor, int count)
        : xml{ makePreset (processor, count, 0.25f, "Low").createXml(),
               makePreset (processor, count, 0.75f, "High").createXml() }
    {
    }

    const juce::XmlElement& next() noexcept { return *xml[(turn++) & 1]; }

    std::array<std::unique_ptr<juce::XmlElement>, 2> xml;
    unsigned turn = 0;
};

// A full preset, parsed already, through the manager's XML loader: the tree made of the XML, the
// merge, and the parameter state's copies before and after it.
void loadFullFromXml (benchmark::State& state)
{
    tap::TapDelayProcessor processor;
    const auto count = numParameters (processor);
    PresetPair presets (processor, count);

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.presetManager.loadStateFromXml (&presets.next()));

    setPerValueCounter (state, count);
}

// The same from a file outside both preset folders: reading, the checks before parsing, parsing,
// loading, and looking the file up in the list.
void loadFullFromFile (benchmark::State& state)
{
    tap::TapDelayProcessor processor;
    const auto count = numParameters (processor);
    const auto folder = benchFolder ("load");
    const std::array<juce::File, 2> files{ folder.getChildFile ("Low.tappreset"),
                                           folder.getChildFile ("High.tappreset") };

    if (! makePreset (processor, count, 0.25f, "Low").createXml()->writeTo (files[0])
        || ! makePreset (processor, count, 0.75f, "High").createXml()->writeTo (files[1]))
    {
        state.SkipWithError ("could not write the presets");
        return;
    }

    unsigned turn = 0;

    for (auto _ : state)
        processor.presetManager.loadPresetFile (files[(turn++) & 1]);

    setPerValueCounter (state, count);
    state.counters["file_bytes"] = static_cast<double> (files[0].getSize());
}

// The first scan of a folder of 200 full presets into a fresh list. The files were just written,
// so they are read from the page cache.
void scanFolder (benchmark::State& state)
{
    tap::TapDelayProcessor processor;
    const auto folder = benchFolder ("scan");

    for (int i = 0; i < numFolderPresets; ++i)
    {
        const auto name = "Preset " + juce::String (i + 1).paddedLeft ('0', 3);
        const auto preset = makePreset (processor, numParameters (processor), 0.5f, name);

        if (! preset.createXml()->writeTo (folder.getChildFile (name + ".tappreset")))
        {
            state.SkipWithError ("could not write the presets");
            return;
        }
    }

    for (auto _ : state)
    {
        juce::ValueTree list ("preset_list");
        const auto found = processor.presetManager.scanPresetFolder (folder, 1, list, true, 0);

        if (found != numFolderPresets)
        {
            state.SkipWithError ("the scan did not list every preset");
            return;
        }
    }

    state.SetItemsProcessed (state.iterations() * numFolderPresets);
    state.counters["per_preset"] = benchmark::Counter (numFolderPresets, benchmark::Counter::kIsIterationInvariantRate
                                                                             | benchmark::Counter::kInvert);
}

// A preset of the first N parameters through the XML loader; the parameter state's two copies do
// not depend on N.
void loadPartFromXml (benchmark::State& state)
{
    tap::TapDelayProcessor processor;
    const auto count = static_cast<int> (state.range (0));
    PresetPair presets (processor, count);

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.presetManager.loadStateFromXml (&presets.next()));

    state.SetComplexityN (count);
    setPerValueCounter (state, count);
}

// The merge alone of a preset of the first N parameters into the parameter state.
void mergePart (benchmark::State& state)
{
    tap::TapDelayProcessor processor;
    const auto count = static_cast<int> (state.range (0));
    std::array<juce::ValueTree, 2> presets{ makePreset (processor, count, 0.25f, "Low"),
                                            makePreset (processor, count, 0.75f, "High") };

    // As the loader hands it over: the preset's own attributes never reach the state.
    for (auto& preset : presets)
        for (const auto* name : { "preset_name", "preset_version", "product_name" })
            preset.removeProperty (name, nullptr);

    unsigned turn = 0;

    for (auto _ : state)
        trelm::mergeStateTree (presets[(turn++) & 1], processor.parameters.state, 3);

    state.SetComplexityN (count);
    setPerValueCounter (state, count);
}

// The summary: the cost of a load and of the merge fitted over the preset sizes.
class SummaryReporter : public quillop::bench::SecondsReporter
{
public:
    // A straight line through every size (least squares): its slope is the cost of one more
    // value, its value at 0 the part that does not depend on the preset; the largest distance of a
    // size from the line says how well a line fits.
    void printSummary() const
    {
        std::printf ("\nSummary: time = fixed + values x per value, fitted over every preset size\n");
        std::printf ("%-18s %8s %14s %14s %14s %14s\n", "benchmark", "values", "us largest", "ns per value", "us fixed",
                     "worst fit %");

        for (const auto& [name, byCount] : bySize())
        {
            if (byCount.size() < 3)
                continue;

            const auto n = static_cast<double> (byCount.size());
            auto sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;

            for (const auto& [count, time] : byCount)
            {
                const auto x = static_cast<double> (count);
                sumX += x;
                sumY += time;
                sumXX += x * x;
                sumXY += x * time;
            }

            const auto perValue = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
            const auto fixed = (sumY - perValue * sumX) / n;
            auto worst = 0.0;

            for (const auto& [count, time] : byCount)
                worst = std::max (worst, std::abs (time - (fixed + perValue * count)) / time);

            std::printf ("%-18s %3d-%-4d %14.1f %14.1f %14.1f %14.1f\n", name.c_str(), byCount.begin()->first,
                         byCount.rbegin()->first, byCount.rbegin()->second * 1.0e6, perValue * 1.0e9, fixed * 1.0e6,
                         worst * 100.0);
        }
    }

private:
    // The runs with a preset size, by benchmark and size.
    std::map<std::string, std::map<int, double>> bySize() const
    {
        std::map<std::string, std::map<int, double>> result;

        for (const auto& [name, time] : seconds)
            if (const auto slash = name.find ('/'); slash != std::string::npos && slash + 1 < name.size())
                result[name.substr (0, slash)][std::stoi (name.substr (slash + 1))] = time;

        return result;
    }
};
}  // namespace

BENCHMARK (loadFullFromXml)->Unit (benchmark::kMicrosecond);
BENCHMARK (loadFullFromFile)->Unit (benchmark::kMicrosecond);
BENCHMARK (scanFolder)->MinTime (2.0)->Unit (benchmark::kMillisecond);
// From the parameters of one tap (101) to those of all sixteen, evenly spaced for the fit.
BENCHMARK (loadPartFromXml)->DenseRange (101, 1616, 303)->Complexity (benchmark::oN)->Unit (benchmark::kMicrosecond);
BENCHMARK (mergePart)->DenseRange (101, 1616, 303)->Complexity (benchmark::oN)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    return quillop::bench::runBenchmarks<SummaryReporter> (argc, argv);
}
