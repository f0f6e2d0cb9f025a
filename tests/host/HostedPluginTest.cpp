// The built Quillop.vst3, loaded the way a host loads it: through JUCE's VST3 hosting, so that
// everything below passes through the plug-in client that wraps the processor (its parameter
// list, bus arrangements, process call and state chunks) and not through the processor directly.
#include "Artefacts.h"
#include "DenseNetwork.h"
#include "GestureCount.h"
#include "MessagePump.h"
#include "RealScreen.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <elf.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// 16 taps of 101 parameters, then the bypass that the client adds because the processor has none.
constexpr int numPluginParameters = 16 * 101;

juce::String bundlePath()
{
    return QUILLOP_VST3_BUNDLE;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundlePath());

    if (types.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << bundlePath() << ", found " << types.size();
        return {};
    }

    // On the message thread VST3 instances are made synchronously.
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (plugin == nullptr)
        ADD_FAILURE() << "the plug-in did not load: " << error;

    return plugin;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

void setParameter (juce::AudioProcessor& plugin, const juce::String& name, float normalisedValue)
{
    if (auto* parameter = findParameter (plugin, name))
        parameter->setValueNotifyingHost (normalisedValue);
}

float getParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    auto* parameter = findParameter (plugin, name);
    return parameter != nullptr ? parameter->getValue() : -1.0f;
}

// The symbols a shared library defines for others to use: the global and weak entries of its
// dynamic symbol table that it does not take from elsewhere.
std::vector<std::string> exportedSymbols (const juce::File& library)
{
    juce::MemoryBlock bytes;

    if (! library.loadFileAsData (bytes) || bytes.getSize() < sizeof (Elf64_Ehdr))
        return { "(unreadable)" };

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    const auto* header = reinterpret_cast<const Elf64_Ehdr*> (data);

    if (std::memcmp (header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64
        || header->e_shoff + header->e_shnum * sizeof (Elf64_Shdr) > size)
        return { "(not a 64-bit ELF file)" };

    const auto* sections = reinterpret_cast<const Elf64_Shdr*> (data + header->e_shoff);
    std::vector<std::string> names;

    for (int i = 0; i < header->e_shnum; ++i)
    {
        const auto& table = sections[i];

        if (table.sh_type != SHT_DYNSYM || table.sh_link >= header->e_shnum)
            continue;

        const auto& strings = sections[table.sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*> (data + table.sh_offset);

        for (size_t k = 0; k < table.sh_size / sizeof (Elf64_Sym); ++k)
        {
            const auto binding = ELF64_ST_BIND (symbols[k].st_info);

            if (symbols[k].st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK))
                names.emplace_back (data + strings.sh_offset + symbols[k].st_name);
        }
    }

    std::sort (names.begin(), names.end());
    return names;
}

struct LayoutCase
{
    const char* label;
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
    bool accepted;
};

// The hosted editor on screen, in a host window whose top-left corner is the plug-in view's; the
// window keeps to the right half of the screen, where the windows of other tests running at the
// same time are not.
std::unique_ptr<juce::AudioProcessorEditor> openEditorWindow (juce::AudioPluginInstance& plugin, int top = 400)
{
    std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditorIfNeeded());

    if (window == nullptr)
        return {};

    window->setTopLeftPosition (960, top);
    window->addToDesktop (0);
    window->setVisible (true);
    quillop::test::runMessageLoopFor (300);
    return window;
}

void closeEditorWindow (juce::AudioPluginInstance& plugin, std::unique_ptr<juce::AudioProcessorEditor>& window)
{
    plugin.editorBeingDeleted (window.get());
    window.reset();
}

// Moves the held pointer from a point by a step at a time, the message loop running between the
// steps as a user's hand leaves it time to; returns where the pointer ends.
juce::Point<int> dragOnScreen (juce::Point<int> pointer, juce::Point<int> step, int steps)
{
    for (int i = 0; i < steps; ++i)
    {
        pointer += step;
        quillop::test::moveOnScreen (pointer);
        quillop::test::runMessageLoopFor (50);
    }

    return pointer;
}

// The editor's layout at its default size, 960 x 650: the room at the left under a 48-px header,
// a 400-px column at the right with the tap list (rows of 40 px, an 8-px scroll bar beside them)
// above the 240-px tap details. In a row 392 px wide the X slider lies at (64, 4, 56, 32) and the
// output knob at (351, 2, 36, 36). The details' "Input" page lies under a 30-px tab bar inside a
// 1-px outline, and its strip's gain fader at (8, 32, 27, 115) in it. In the top view the room's
// middle lies at (280, 301) of the room's view, 168 px to a unit of X and Y.
constexpr int listLeft = 560;
constexpr int listTop = 48;
constexpr int rowHeight = 40;
const juce::Point<int> xSliderInRow (64 + 28, 4 + 16);
const juce::Point<int> outputKnobInRow (351 + 18, 2 + 18);
const juce::Point<int> inputGainFader (560 + 1 + 8 + 13, 410 + 30 + 32 + 57);

// Where a tap at X and Y (-1 to 1) shows in the top view.
juce::Point<int> markerInTopView (float x, float y)
{
    return { juce::roundToInt (280.0f + 168.0f * x), listTop + juce::roundToInt (301.0f - 168.0f * y) };
}

// What the screen shows of the window once the check holds of it, or after about maxMilliseconds:
// a change shows only once the message loop has run the window's repaint, which a busy machine
// puts off.
template <typename Check>
juce::Image screenOnceShown (const juce::Component& window, Check shows, int maxMilliseconds = 3000)
{
    auto screen = quillop::test::captureScreen (window.getScreenBounds());

    if (! shows (screen))
        quillop::test::runMessageLoopUntil (
            [&]
            {
                screen = quillop::test::captureScreen (window.getScreenBounds());
                return shows (screen);
            },
            maxMilliseconds);

    return screen;
}

// The editor's own drawing: its header band and the dark column under the list.
bool showsTheEditor (const juce::Image& screen)
{
    return screen.isValid() && screen.getPixelAt (300, 2) == juce::Colour (0xff555555)
           && screen.getPixelAt (760, 560) == juce::Colour (0xff3c3c3c);
}

// A drag of a control in the editor with the real pointer: the knob starts at its top, 0 dB, and
// turns down as the pointer goes down; the fader jumps to the press and rises with the pointer.
// The marker moves tap A on its horizontal plane, and takes all three of its coordinates along.
struct DragCase
{
    static constexpr int steps = 4;

    const char* label;
    juce::Point<int> press;  // in the editor
    juce::Point<int> step;  // of each move with the button held
    bool followsPointer;  // the control lies under the pointer when the drag ends, not where it began
    std::vector<std::string> gestured;
    std::vector<std::string> moved;

    // Where the control lies once a drag has moved it.
    juce::Point<int> pressAgain() const { return followsPointer ? press + step * steps : press; }

    // Begins and ends on the gestured parameters, and no gesture on any other.
    quillop::test::GestureCount::Counts counts (int begins, int ends) const
    {
        quillop::test::GestureCount::Counts expected;

        for (const auto& name : gestured)
            expected[name] = { begins, ends };

        return expected;
    }
};

const std::vector<DragCase>& dragCases()
{
    static const std::vector<DragCase> cases{
        { "tap A's X slider in the list", juce::Point<int> (listLeft, listTop) + xSliderInRow, { 6, 0 }, false,
          { "Tap-A X" }, { "Tap-A X" } },
        { "tap A's output knob in the list", juce::Point<int> (listLeft, listTop) + outputKnobInRow, { 0, 6 }, false,
          { "Tap-A Output" }, { "Tap-A Output" } },
        { "the input strip's gain fader", inputGainFader, { 0, -6 }, false, { "Tap-A Input-0" }, { "Tap-A Input-0" } },
        { "tap A's marker", markerInTopView (0.0f, 0.0f), { 6, -4 }, true, { "Tap-A X", "Tap-A Y", "Tap-A Z" },
          { "Tap-A X", "Tap-A Y" } },
    };

    return cases;
}

std::vector<float> valuesOf (juce::AudioProcessor& plugin, const std::vector<std::string>& names)
{
    std::vector<float> values;

    for (const auto& name : names)
        values.push_back (getParameter (plugin, name));

    return values;
}

// Presses the control at a point of the editor with the real pointer and moves it a few steps with
// the button held, checking that the drag moved its parameters and that the gestures stand at the
// counts given; returns where the pointer is, the button still down. A control that was dragged
// before is dragged back (its step reversed), so that its values change again.
juce::Point<int> dragHalfway (juce::AudioProcessor& plugin, juce::Component& window, const DragCase& c,
                              juce::Point<int> press, juce::Point<int> step,
                              const quillop::test::GestureCount& gestures,
                              const quillop::test::GestureCount::Counts& open)
{
    const auto before = valuesOf (plugin, c.moved);
    const auto start = window.getScreenPosition() + press;
    EXPECT_TRUE (quillop::test::pressOnScreen (start));
    quillop::test::runMessageLoopFor (100);
    const auto pointer = dragOnScreen (start, step, DragCase::steps);

    quillop::test::runMessageLoopUntil ([&] { return gestures.counts() == open; }, 2000);
    EXPECT_EQ (gestures.counts(), open);
    const auto after = valuesOf (plugin, c.moved);

    for (size_t i = 0; i < c.moved.size(); ++i)
        EXPECT_NE (after[i], before[i]) << c.moved[i];

    return pointer;
}

// Lets the held button come up at the pointer, and checks that the gestures come to the counts given.
void releaseExpecting (juce::Point<int> pointer, const quillop::test::GestureCount& gestures,
                       const quillop::test::GestureCount::Counts& expected)
{
    quillop::test::releaseOnScreen (pointer);
    quillop::test::runMessageLoopUntil ([&] { return gestures.counts() == expected; }, 2000);
    EXPECT_EQ (gestures.counts(), expected);
}

}  // namespace

TEST (HostedPlugin, BundleHoldsOneDelayEffectFromVarnholt)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundlePath());

    ASSERT_EQ (types.size(), 1);
    const auto& description = *types[0];
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.name, "Quillop");
    EXPECT_EQ (description.manufacturerName, "Varnholt");
    EXPECT_EQ (description.version, "0.2.0");
    // The VST3 sub-categories, "Fx" first, as the client declares them.
    EXPECT_EQ (description.category, "Fx|Delay");
    EXPECT_FALSE (description.isInstrument);
}

TEST (HostedPlugin, ModuleExportsOnlyItsEntryPoints)
{
    // Another plug-in in the same host process, or another version of this one, can bind to
    // nothing of ours.
    const auto module = juce::File (bundlePath()).getChildFile ("Contents/x86_64-linux/Quillop.so");
    ASSERT_TRUE (module.existsAsFile());
    EXPECT_EQ (exportedSymbols (module), (std::vector<std::string>{ "GetPluginFactory", "ModuleEntry", "ModuleExit" }));
}

TEST (HostedPlugin, HostSeesTheTapParametersInTheirGroupsAndTheClientsBypass)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), numPluginParameters + 1);

    // Tap A's first parameters, one of each send family, its last, then tap B's and tap P's bounds.
    const std::vector<std::pair<int, juce::String>> names{
        { 0, "Tap-A Active" },
        { 1, "Tap-A X" },
        { 3, "Tap-A Z" },
        { 4, "Tap-A Output" },
        { 5, "Tap-A Input-0" },
        { 6, "Tap-A Input-Time-0" },
        { 36, "Tap-A Input-Time-15" },
        { 37, "Tap-A Input-from-A" },
        { 38, "Tap-A Time-from-A" },
        { 68, "Tap-A Time-from-P" },
        { 69, "Tap-A Feedback-0" },
        { 100, "Tap-A Feedback-Time-15" },
        { 101, "Tap-B Active" },
        { 15 * 101, "Tap-P Active" },
        { numPluginParameters - 1, "Tap-P Feedback-Time-15" },
        { numPluginParameters, "Bypass" },
    };

    for (const auto& [index, name] : names)
        EXPECT_EQ (parameters[index]->getName (1024), name) << "parameter " << index;

    EXPECT_EQ (plugin->getBypassParameter(), parameters[numPluginParameters]);

    // The client turns each tap's group and its tap-to-tap sub-group into units, which the host
    // turns back into groups.
    const auto groups = plugin->getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 16);

    for (int i = 0; i < groups.size(); ++i)
    {
        const auto letter = juce::String::charToString (static_cast<juce::juce_wchar> ('A' + i));
        EXPECT_EQ (groups[i]->getName(), "Tap " + letter);

        const auto subgroups = groups[i]->getSubgroups (false);
        ASSERT_EQ (subgroups.size(), 1) << "tap " << letter;
        EXPECT_EQ (subgroups[0]->getName(), "Tap " + letter + " Matrix");
        EXPECT_EQ (subgroups[0]->getParameters (false).size(), 32) << "tap " << letter;
        EXPECT_EQ (groups[i]->getParameters (true).size(), 101) << "tap " << letter;
    }
}

TEST (HostedPlugin, ValuesAndTextsPassThroughTheNormalisedRange)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    struct TextCase
    {
        const char* name;
        float normalised;
        const char* text;
    };

    // Ranges: positions -1..1 (height 0..1), gains -100..0 dB, input times 0..3000 ms, the other
    // times 1..3000 ms.
    const TextCase cases[] = {
        { "Tap-A X", 0.25f, "-50%" },
        { "Tap-A Y", 1.0f, "100%" },
        { "Tap-A Z", 0.5f, "50%" },
        { "Tap-A Output", 0.0f, "-100dB" },
        { "Tap-A Input-0", 1.0f, "0dB" },
        { "Tap-A Input-Time-0", 0.0f, "0ms" },
        { "Tap-A Input-Time-0", 1.0f, "3.00s" },
        { "Tap-A Time-from-A", 0.0f, "1ms" },
    };

    for (const auto& c : cases)
    {
        if (auto* parameter = findParameter (*plugin, c.name))
        {
            EXPECT_EQ (parameter->getText (c.normalised, 1024), c.text) << c.name << " at " << c.normalised;
        }
    }

    struct DefaultCase
    {
        const char* name;
        float normalised;
    };

    // On, centred, full output, every send silent; the 0.2 ms default of the tap-to-tap and
    // feedback times lies below their range and reads as its start.
    const DefaultCase defaults[] = {
        { "Tap-C Active", 1.0f },
        { "Tap-C X", 0.5f },
        { "Tap-C Y", 0.5f },
        { "Tap-C Z", 0.0f },
        { "Tap-C Output", 1.0f },
        { "Tap-C Input-7", 0.0f },
        { "Tap-C Input-Time-7", 0.0f },
        { "Tap-C Input-from-K", 0.0f },
        { "Tap-C Time-from-K", 0.0f },
        { "Tap-C Feedback-9", 0.0f },
        { "Tap-C Feedback-Time-9", 0.0f },
        { "Bypass", 0.0f },
    };

    for (const auto& d : defaults)
    {
        if (auto* parameter = findParameter (*plugin, d.name))
        {
            EXPECT_NEAR (parameter->getDefaultValue(), d.normalised, 1.0e-6f) << d.name;
            EXPECT_NEAR (parameter->getValue(), d.normalised, 1.0e-6f) << d.name;
        }
    }
}

TEST (HostedPlugin, DefaultBusesAreMonoInAndSevenOneFourOut)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::mono());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::create7point1point4());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 1);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 12);
}

TEST (HostedPlugin, HostGetsOnlyTheLayoutsThePluginAccepts)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // A disabled bus is left out: VST3 lets the host switch buses off whatever the plug-in says,
    // and the client then feeds the processor silence in the layout it kept.
    using Set = juce::AudioChannelSet;
    const LayoutCase cases[] = {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "stereo in, 5.1 out", Set::stereo(), Set::create5point1(), true },
        { "7.1.4 in, 7.1.4 out", Set::create7point1point4(), Set::create7point1point4(), true },
        { "mono in, 16 channels out", Set::mono(), Set::create9point1point6(), true },
        { "mono in, 7.1.4 out", Set::mono(), Set::create7point1point4(), true },
        { "5.1 in, 7.1.4 out", Set::create5point1(), Set::create7point1point4(), false },
        { "mono in, mono out", Set::mono(), Set::mono(), false },
        { "mono in, first-order ambisonics out", Set::mono(), Set::ambisonic (1), false },
        { "mono in, 7.1 with left and right centre out", Set::mono(), Set::create7point1SDDS(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout requested;
        requested.inputBuses.add (c.input);
        requested.outputBuses.add (c.output);

        const auto before = plugin->getBusesLayout();
        const auto taken = plugin->setBusesLayout (requested);

        EXPECT_EQ (taken, c.accepted) << c.label;
        EXPECT_TRUE (plugin->getBusesLayout() == (c.accepted ? requested : before)) << c.label;
    }
}

TEST (HostedPlugin, InputSendAtFrontCentreComesOutOfTheCentreChannelOnly)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // Tap A's send from input 0 at 0 dB and 0 ms, at X 0, Y 1 (front), Z 0. Every other send of
    // every tap stays at -100 dB, so nothing else sounds, and there is no dry path.
    setParameter (*plugin, "Tap-A Input-0", 1.0f);
    setParameter (*plugin, "Tap-A Input-Time-0", 0.0f);
    setParameter (*plugin, "Tap-A X", 0.5f);
    setParameter (*plugin, "Tap-A Y", 1.0f);
    setParameter (*plugin, "Tap-A Z", 0.0f);

    plugin->prepareToPlay (sampleRate, blockSize);

    const auto outputSet = plugin->getChannelLayoutOfBus (false, 0);
    ASSERT_EQ (outputSet, juce::AudioChannelSet::create7point1point4());
    const auto centre = outputSet.getChannelIndexForType (juce::AudioChannelSet::centre);
    ASSERT_EQ (centre, 2);

    juce::AudioBuffer<float> buffer (outputSet.size(), blockSize);
    juce::MidiBuffer midi;

    // A send whose gain was just raised fades in over 0.1 s; let it settle on silence first.
    const auto settleBlocks = static_cast<int> (std::ceil (0.2 * sampleRate / blockSize));

    for (int block = 0; block < settleBlocks; ++block)
    {
        buffer.clear();
        plugin->processBlock (buffer, midi);
    }

    std::vector<float> input (static_cast<size_t> (blockSize));

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f
                   * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * static_cast<float> (i)
                               / static_cast<float> (sampleRate));

    buffer.clear();
    buffer.copyFrom (0, 0, input.data(), blockSize);
    plugin->processBlock (buffer, midi);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR (buffer.getSample (centre, i), input[static_cast<size_t> (i)], 1.0e-6f) << "sample " << i;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        if (channel != centre)
        {
            EXPECT_LE (buffer.getMagnitude (channel, 0, blockSize), 1.0e-6f)
                << juce::AudioChannelSet::getChannelTypeName (outputSet.getTypeOfChannel (channel));
        }
    }

    plugin->releaseResources();
}

// A setting made through the host: a parameter's name and its value in the parameter's own units
// (dB, ms), which the host hands over normalised.
struct HostedSetting
{
    juce::String name;
    float value;
};

// Sets every setting through the host's parameter objects, looked up by name once.
void setInUnits (juce::AudioProcessor& plugin, const std::vector<HostedSetting>& settings)
{
    std::map<juce::String, juce::AudioProcessorParameter*> byName;

    for (auto* parameter : plugin.getParameters())
        byName[parameter->getName (1024)] = parameter;

    for (const auto& s : settings)
    {
        const auto found = byName.find (s.name);

        if (found == byName.end())
        {
            ADD_FAILURE() << "no parameter named " << s.name;
            continue;
        }

        // Gains span -100 to 0 dB, input times 0 to 3000 ms and the other times 1 to 3000 ms.
        auto normalised = (s.value + 100.0f) / 100.0f;

        if (s.name.contains ("Input-Time"))
            normalised = s.value / 3000.0f;
        else if (s.name.contains ("Time"))
            normalised = (s.value - 1.0f) / 2999.0f;

        found->second->setValueNotifyingHost (normalised);
    }
}

// Tap A, in the middle of the room, hears the input after 100 ms and the left side surround after
// 300 ms at the given gain.
std::vector<HostedSetting> tapAWithFeedback (float feedbackDecibels)
{
    return { { "Tap-A Input-0", 0.0f },
             { "Tap-A Input-Time-0", 100.0f },
             { "Tap-A Feedback-4", feedbackDecibels },
             { "Tap-A Feedback-Time-4", 300.0f } };
}

// All 16 taps, left in the middle of the room, every send that runs at -40 dB with a time of its
// own.
std::vector<HostedSetting> denseNetwork()
{
    namespace dense = quillop::dense;
    std::vector<HostedSetting> settings;

    for (const auto& s : dense::allSends())
    {
        if (s.runs)
        {
            const auto prefix = "Tap-" + dense::tapLetter (s.tapIndex) + " ";
            settings.push_back ({ prefix + s.gainSuffix, dense::denseGainDb });
            settings.push_back ({ prefix + s.timeSuffix, s.timeMs });
        }
    }

    return settings;
}

// A loaded and prepared instance with the settings made, and the block it processes.
struct HostedRender
{
    explicit HostedRender (const std::vector<HostedSetting>& settings)
        : plugin (loadPlugin())
    {
        if (plugin == nullptr)
            return;

        setInUnits (*plugin, settings);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    // One block with the given mono input; returns how many of its output samples are not finite.
    int run (const float* input)
    {
        buffer.clear();
        buffer.copyFrom (0, 0, input, blockSize);
        plugin->processBlock (buffer, midi);

        auto nonFinite = 0;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                nonFinite += std::isfinite (buffer.getSample (c, i)) ? 0 : 1;

        return nonFinite;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer{ 12, blockSize };
    juce::MidiBuffer midi;
};

TEST (HostedPlugin, NonFiniteInputIsTakenAsSilenceAndNothingNonFiniteComesOut)
{
    // The bad input lies at the start of a block a little after 1 s, where the input is silent.
    constexpr int badBlock = 94;
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const auto notANumber = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* label;
        std::vector<HostedSetting> settings;
        float value;
        int length;
    };

    const Case cases[] = {
        { "one NaN, one tap with feedback", tapAWithFeedback (-6.0f), notANumber, 1 },
        { "one +Inf, one tap with feedback", tapAWithFeedback (-6.0f), infinity, 1 },
        { "one -Inf, one tap with feedback", tapAWithFeedback (-6.0f), -infinity, 1 },
        { "a block of NaN, one tap with feedback", tapAWithFeedback (-6.0f), notANumber, blockSize },
        { "one NaN, the dense network", denseNetwork(), notANumber, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        HostedRender clean (c.settings), bad (c.settings);
        ASSERT_NE (clean.plugin, nullptr);
        ASSERT_NE (bad.plugin, nullptr);

        juce::Random random (7);
        std::vector<float> input (static_cast<size_t> (blockSize));
        long nonFinite = 0, differing = 0;

        // Half-scale noise, silent for the quarter second around the bad block; three seconds.
        for (int block = 0; block < 3 * static_cast<int> (sampleRate) / blockSize; ++block)
        {
            const auto quiet = std::abs (block - badBlock) * blockSize < static_cast<int> (sampleRate) / 4;

            for (auto& sample : input)
                sample = quiet ? 0.0f : random.nextFloat() - 0.5f;

            nonFinite += clean.run (input.data());

            if (block == badBlock)
                std::fill (input.begin(), input.begin() + c.length, c.value);

            nonFinite += bad.run (input.data());

            for (int ch = 0; ch < clean.buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    differing +=
                        juce::exactlyEqual (bad.buffer.getSample (ch, i), clean.buffer.getSample (ch, i)) ? 0 : 1;
        }

        EXPECT_EQ (nonFinite, 0) << "non-finite output samples";
        EXPECT_EQ (differing, 0) << "output samples that differ from the render with silence there";
    }
}

TEST (HostedPlugin, ARunawayFeedbackStaysFiniteAndDiesAwayOnceLowered)
{
    // Tap A feeds itself back from both side surrounds at 0 dB after 10 ms: a loop gain above one.
    // A tenth of a second of noise starts it; it would overflow single precision after about 5 s.
    HostedRender render ({ { "Tap-A Input-0", 0.0f },
                           { "Tap-A Input-Time-0", 100.0f },
                           { "Tap-A Feedback-4", 0.0f },
                           { "Tap-A Feedback-Time-4", 10.0f },
                           { "Tap-A Feedback-5", 0.0f },
                           { "Tap-A Feedback-Time-5", 10.0f } });
    ASSERT_NE (render.plugin, nullptr);

    juce::Random random (11);
    std::vector<float> input (static_cast<size_t> (blockSize));
    const auto blocksPerSecond = static_cast<int> (sampleRate) / blockSize;
    long nonFinite = 0;
    auto loudest = 0.0f;

    for (int block = 0; block < 8 * blocksPerSecond; ++block)
    {
        for (auto& sample : input)
            sample = block < blocksPerSecond / 10 ? 2.0f * random.nextFloat() - 1.0f : 0.0f;

        nonFinite += render.run (input.data());

        for (int ch = 0; ch < render.buffer.getNumChannels(); ++ch)
            loudest = std::max (loudest, render.buffer.getMagnitude (ch, 0, blockSize));
    }

    EXPECT_EQ (nonFinite, 0) << "non-finite output samples while the loop grows";
    EXPECT_GT (loudest, 1.0e6f) << "the loop no longer grows far above full scale";

    // Lowered to -12 dB: a second later the output lies below -100 dBFS.
    setInUnits (*render.plugin, { { "Tap-A Feedback-4", -12.0f }, { "Tap-A Feedback-5", -12.0f } });
    std::fill (input.begin(), input.end(), 0.0f);
    auto afterOneSecond = 0.0f;

    for (int block = 0; block < 2 * blocksPerSecond; ++block)
    {
        nonFinite += render.run (input.data());

        if (block > blocksPerSecond)
            for (int ch = 0; ch < render.buffer.getNumChannels(); ++ch)
                afterOneSecond = std::max (afterOneSecond, render.buffer.getMagnitude (ch, 0, blockSize));
    }

    EXPECT_EQ (nonFinite, 0) << "non-finite output samples after the feedback was lowered";
    EXPECT_LT (afterOneSecond, 1.0e-5f) << "a second after the feedback was lowered, the output is not below -100 dBFS";
}

TEST (HostedPlugin, StateSavedByOneInstanceRestoresAnother)
{
    auto source = loadPlugin();
    auto destination = loadPlugin();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (destination, nullptr);

    struct Change
    {
        const char* name;
        float normalised;
    };

    // Normalised values that land on whole steps of each range: -0.5, 1500 ms, 0 dB, -50 dB, off.
    const Change changes[] = {
        { "Tap-C X", 0.25f },           { "Tap-F Input-Time-3", 0.5f }, { "Tap-P Feedback-15", 1.0f },
        { "Tap-H Input-from-B", 0.5f }, { "Tap-B Active", 0.0f },
    };

    for (const auto& c : changes)
        setParameter (*source, c.name, c.normalised);

    const auto& sourceParameters = source->getParameters();
    const auto& destinationParameters = destination->getParameters();
    ASSERT_EQ (sourceParameters.size(), destinationParameters.size());

    const auto sameValues = [&]
    {
        for (int i = 0; i < sourceParameters.size(); ++i)
            if (std::abs (sourceParameters[i]->getValue() - destinationParameters[i]->getValue()) > 1.0e-6f)
                return false;

        return true;
    };

    ASSERT_FALSE (sameValues());

    // The plug-in copies parameter values into the tree it saves on a timer of its own, so a state
    // taken right after a change may still lack it; a host saving a little later gets it.
    juce::MemoryBlock state;
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    do
    {
        juce::Thread::sleep (20);
        source->getStateInformation (state);
        destination->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    } while (! sameValues() && juce::Time::getMillisecondCounter() < deadline);

    EXPECT_FALSE (state.isEmpty());

    for (const auto& c : changes)
        EXPECT_NEAR (getParameter (*destination, c.name), c.normalised, 1.0e-6f) << c.name;

    for (int i = 0; i < sourceParameters.size(); ++i)
        EXPECT_NEAR (destinationParameters[i]->getValue(), sourceParameters[i]->getValue(), 1.0e-6f)
            << sourceParameters[i]->getName (1024);
}

TEST (HostedPlugin, EditorOpensInAHostWindowAndItsMetersFollowTheAudio)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    // The host's window around the plug-in's view takes the view's size.
    std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), 960);
    EXPECT_EQ (window->getHeight(), 650);

    // On screen, the plug-in's editor opens inside it and runs its frames. The window keeps to the
    // right half of the screen, where the windows of other tests running at the same time are not.
    window->setTopLeftPosition (960, 400);
    window->addToDesktop (0);
    window->setVisible (true);
    quillop::test::runMessageLoopFor (300);
    EXPECT_EQ (window->getWidth(), 960);
    EXPECT_EQ (window->getHeight(), 650);
    EXPECT_TRUE (window->isShowing());

    // What the screen shows there is the plug-in's own drawing: its header band, the dark column
    // and the black room, and the meters still dark.
    const auto meterArea = juce::Rectangle<int> (235, 550, 325, 100);
    const auto litPixels = [&]
    {
        const auto screen = quillop::test::captureScreen (window->getScreenBounds());
        int lit = 0;

        for (int y = meterArea.getY(); y < meterArea.getBottom(); ++y)
            for (int x = meterArea.getX(); x < meterArea.getRight(); ++x)
                if (const auto pixel = screen.getPixelAt (x, y); pixel.getGreen() > 80 && pixel.getRed() < 60)
                    ++lit;

        return lit;
    };

    const auto screen = screenOnceShown (*window, showsTheEditor);
    ASSERT_TRUE (screen.isValid());
    EXPECT_EQ (screen.getPixelAt (300, 2), juce::Colour (0xff555555));
    EXPECT_EQ (screen.getPixelAt (760, 560), juce::Colour (0xff3c3c3c));
    EXPECT_EQ (screen.getPixelAt (20, 100), juce::Colour (0xff000000));
    EXPECT_EQ (litPixels(), 0);

    // Audio through tap A's input send, on a thread of its own as a host's audio thread: the meters
    // light up where they lie, over the room's bottom-right corner.
    setParameter (*plugin, "Tap-A Input-0", 1.0f);
    std::atomic<bool> playing{ true };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (12, blockSize);
            juce::MidiBuffer midi;

            for (int block = 0; playing; ++block)
            {
                buffer.clear();

                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (0, i, 0.7f * std::sin (0.03f * static_cast<float> (block * blockSize + i)));

                plugin->processBlock (buffer, midi);
                juce::Thread::sleep (5);
            }
        });

    // Frames come at the display's rate; a loaded machine may take a while for the first ones.
    auto lit = 0;
    quillop::test::runMessageLoopUntil ([&] { return (lit = litPixels()) > 200; }, 3000);

    playing = false;
    audio.join();
    EXPECT_GT (lit, 200);

    plugin->editorBeingDeleted (window.get());
    window.reset();
    quillop::test::runMessageLoopFor (50);
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    plugin->releaseResources();
}

TEST (HostedPlugin, ARealClickOnTheNextArrowStepsToTheNextPresetAndTheHostSeesItsValues)
{
    // A factory preset in the plug-in's preset folder, there before the plug-in loads.
    const auto factoryFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                   .getChildFile ("Varnholt/Quillop/Presets");
    const auto cleanUp = [] ()
    {
        for (auto location : { juce::File::userApplicationDataDirectory, juce::File::userDocumentsDirectory })
            juce::File::getSpecialLocation (location).getChildFile ("Varnholt").deleteRecursively();
    };
    cleanUp();
    ASSERT_TRUE (factoryFolder.createDirectory());
    ASSERT_TRUE (factoryFolder.getChildFile ("Wide.tappreset")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<Quillop preset_version=\"0.2.0\" product_name=\"Quillop\" preset_name=\"Wide\">\n"
                                       "  <PARAM id=\"Tap-A-X\" value=\"0.5\"/>\n"
                                       "  <PARAM id=\"Tap-B-Output\" value=\"-24\"/>\n"
                                       "</Quillop>\n"));

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    window->setTopLeftPosition (960, 400);
    window->addToDesktop (0);
    window->setVisible (true);
    quillop::test::runMessageLoopFor (300);

    // The next arrow at the right end of the preset bar, (565, 5, 390, 38) in the window: a new
    // instance has no preset selected, so the first click selects "Initialize" (which changes no
    // value) and the second the factory preset.
    const auto nextArrow = window->getScreenPosition() + juce::Point<int> (565 + 371 + 9, 5 + 19);

    ASSERT_TRUE (quillop::test::clickOnScreen (nextArrow));
    quillop::test::runMessageLoopFor (600);
    ASSERT_TRUE (quillop::test::clickOnScreen (nextArrow));

    quillop::test::runMessageLoopUntil ([&] { return std::abs (getParameter (*plugin, "Tap-A X") - 0.75f) <= 1.0e-6f; },
                                        3000);

    EXPECT_NEAR (getParameter (*plugin, "Tap-A X"), 0.75f, 1.0e-6f);
    EXPECT_NEAR (getParameter (*plugin, "Tap-B Output"), 0.76f, 1.0e-6f);

    // The host's saved state holds the preset's values, and a fresh instance takes them.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_NEAR (getParameter (*restored, "Tap-A X"), 0.75f, 1.0e-6f);
    EXPECT_NEAR (getParameter (*restored, "Tap-B Output"), 0.76f, 1.0e-6f);

    plugin->editorBeingDeleted (window.get());
    window.reset();
    quillop::test::runMessageLoopFor (50);
    restored.reset();
    plugin.reset();
    cleanUp();
}

TEST (HostedPlugin, ClosingTheEditorMidDragEndsEachGestureTheDragBegan)
{
    for (const auto& c : dragCases())
    {
        SCOPED_TRACE (c.label);
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
        quillop::test::GestureCount gestures (*plugin);
        auto window = openEditorWindow (*plugin);
        ASSERT_NE (window, nullptr);

        const auto pointer = dragHalfway (*plugin, *window, c, c.press, c.step, gestures, c.counts (1, 0));

        // The host closes the editor with the button still down; it comes up over what is left.
        closeEditorWindow (*plugin, window);
        quillop::test::runMessageLoopFor (100);
        releaseExpecting (pointer, gestures, c.counts (1, 1));

        plugin->releaseResources();
    }
}

TEST (HostedPlugin, GrowingTheWindowMidDragEndsTheGestureOfTheRowThatShowsAnotherTap)
{
    // The list keeps 4 more row components than it shows whole rows, and gives row r the component
    // r modulo their number. Scrolled to its end in a 362-px list, tap P's row has the third of 13.
    // In the 562 px of an 850-px window it shows all but 78 px of its 640, so it scrolls back up,
    // with 18 components: the third shows tap C. Tap P's marker is put in the room's front-left
    // corner, away from the others, for a click on it to select tap P and scroll the list there.
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    setParameter (*plugin, "Tap-P X", 0.0f);
    setParameter (*plugin, "Tap-P Y", 1.0f);
    quillop::test::GestureCount gestures (*plugin);

    // Higher on the screen than the other windows: it grows to 850 px.
    auto window = openEditorWindow (*plugin, 200);
    ASSERT_NE (window, nullptr);
    const auto origin = window->getScreenPosition();

    ASSERT_TRUE (quillop::test::clickOnScreen (origin + markerInTopView (-1.0f, 1.0f)));
    quillop::test::runMessageLoopUntil ([&] { return gestures.counts().count ("Tap-P X") > 0; }, 2000);
    ASSERT_EQ (gestures.counts().count ("Tap-P X"), 1u) << "the click missed tap P's marker";
    gestures.clear();

    // 16 rows of 40 px in a list 362 px high: scrolled to its end, tap P's row is at its bottom.
    const auto listHeight = 650 - listTop - 240;
    const auto rowP = listTop + listHeight - rowHeight;
    const auto start = origin + juce::Point<int> (listLeft, rowP) + xSliderInRow;
    const auto tapPX = getParameter (*plugin, "Tap-P X");
    const auto tapCX = getParameter (*plugin, "Tap-C X");

    ASSERT_TRUE (quillop::test::pressOnScreen (start));
    quillop::test::runMessageLoopFor (100);
    auto pointer = dragOnScreen (start, { 6, 0 }, 3);

    quillop::test::runMessageLoopUntil ([&] { return ! gestures.counts().empty(); }, 2000);
    EXPECT_EQ (gestures.counts(), (quillop::test::GestureCount::Counts{ { "Tap-P X", { 1, 0 } } }));
    EXPECT_NE (getParameter (*plugin, "Tap-P X"), tapPX);

    // The host grows its window; the plug-in's view grows with it (its column's background shows
    // where the host's black was), and the component being dragged now shows tap C. Tap P's
    // gesture ends there, with the button still down.
    const quillop::test::GestureCount::Counts oneOnTapP{ { "Tap-P X", { 1, 1 } } };
    window->setSize (960, 850);
    quillop::test::runMessageLoopUntil ([&] { return gestures.counts() == oneOnTapP; }, 2000);
    const auto columnGrown = [] (const juce::Image& screen)
    { return screen.isValid() && screen.getPixelAt (760, 760) == juce::Colour (0xff3c3c3c); };
    EXPECT_EQ (screenOnceShown (*window, columnGrown).getPixelAt (760, 760), juce::Colour (0xff3c3c3c));
    EXPECT_EQ (gestures.counts(), oneOnTapP);

    // The rest of the drag belongs to no gesture: it moves neither tap.
    const auto tapPXAtRebind = getParameter (*plugin, "Tap-P X");
    pointer = dragOnScreen (pointer, { 6, 0 }, 3);

    quillop::test::writeArtefact (quillop::test::captureScreen (window->getScreenBounds()),
                                  "HostedEditorGrownMidDrag.png");
    quillop::test::releaseOnScreen (pointer);
    quillop::test::runMessageLoopFor (300);

    EXPECT_EQ (gestures.counts(), oneOnTapP);
    EXPECT_EQ (getParameter (*plugin, "Tap-P X"), tapPXAtRebind);
    EXPECT_EQ (getParameter (*plugin, "Tap-C X"), tapCX);

    closeEditorWindow (*plugin, window);
    quillop::test::runMessageLoopFor (50);
    plugin->releaseResources();
}

TEST (HostedPlugin, AReleaseWhileTheHostHidesTheEditorEndsTheDragAndTheShownEditorWaitsForAPress)
{
    for (const auto& c : dragCases())
    {
        SCOPED_TRACE (c.label);
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
        quillop::test::GestureCount gestures (*plugin);
        auto window = openEditorWindow (*plugin);
        ASSERT_NE (window, nullptr);

        auto pointer = dragHalfway (*plugin, *window, c, c.press, c.step, gestures, c.counts (1, 0));

        // The host hides its window with the button down, the editor living on in it, and the
        // button comes up while it is hidden: the release goes to whatever lies under the pointer.
        window->setVisible (false);
        quillop::test::runMessageLoopFor (100);
        releaseExpecting (pointer, gestures, c.counts (1, 1));

        // Shown again, the pointer passes over the control with no button down, and stops a little
        // past where the drag left it: nothing moves.
        window->setVisible (true);
        EXPECT_TRUE (showsTheEditor (screenOnceShown (*window, showsTheEditor)));
        const auto shown = valuesOf (*plugin, c.moved);
        const auto hoverStart = window->getScreenPosition() + c.pressAgain() - c.step * DragCase::steps;
        quillop::test::moveOnScreen (hoverStart);
        quillop::test::runMessageLoopFor (50);
        dragOnScreen (hoverStart, c.step, DragCase::steps + 2);

        EXPECT_EQ (valuesOf (*plugin, c.moved), shown);
        EXPECT_EQ (gestures.counts(), c.counts (1, 1));
        quillop::test::writeArtefact (quillop::test::captureScreen (window->getScreenBounds()),
                                      "HostedEditorShownAgain-" + juce::String (&c - dragCases().data()) + ".png");

        // The next press begins a drag of its own, with gestures of its own.
        pointer = dragHalfway (*plugin, *window, c, c.pressAgain(), -c.step, gestures, c.counts (2, 1));
        releaseExpecting (pointer, gestures, c.counts (2, 2));

        closeEditorWindow (*plugin, window);
        quillop::test::runMessageLoopFor (50);
        plugin->releaseResources();
    }
}

TEST (HostedPlugin, AfterTheEditorClosedMidDragTheNextEditorTakesItsFirstPress)
{
    // The instances of one plug-in in a host share its code, and so its pointer state. For the X
    // slider and the fader the plug-in has no window left when the button comes up, and the next
    // editor is the same instance's; for the knob and the marker, the next editor is another
    // instance's, open all along under the closed one (and there tap A is still in the middle of
    // the room).
    for (const auto& c : dragCases())
    {
        SCOPED_TRACE (c.label);
        const auto anotherInstance = (&c - dragCases().data()) % 2 == 1;
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
        quillop::test::GestureCount gestures (*plugin);

        auto other = anotherInstance ? loadPlugin() : nullptr;
        std::unique_ptr<juce::AudioProcessorEditor> otherWindow;

        if (other != nullptr)
        {
            otherWindow = openEditorWindow (*other, 430);
            ASSERT_NE (otherWindow, nullptr);
        }

        auto window = openEditorWindow (*plugin, 0);
        ASSERT_NE (window, nullptr);

        // The host closes the editor with the button down; it comes up over what is left.
        auto pointer = dragHalfway (*plugin, *window, c, c.press, c.step, gestures, c.counts (1, 0));
        closeEditorWindow (*plugin, window);
        quillop::test::runMessageLoopFor (100);
        releaseExpecting (pointer, gestures, c.counts (1, 1));

        // The first press-drag-release in the next editor moves its control within a gesture of
        // its own.
        auto& next = other != nullptr ? *other : *plugin;
        auto& nextWindow = other != nullptr ? otherWindow : window;
        quillop::test::GestureCount nextGestures (next);

        if (nextWindow == nullptr)
        {
            nextWindow = openEditorWindow (next);
            ASSERT_NE (nextWindow, nullptr);
        }

        EXPECT_TRUE (showsTheEditor (screenOnceShown (*nextWindow, showsTheEditor)));
        pointer = dragHalfway (next, *nextWindow, c, anotherInstance ? c.press : c.pressAgain(),
                               anotherInstance ? c.step : -c.step, nextGestures, c.counts (1, 0));
        releaseExpecting (pointer, nextGestures, c.counts (1, 1));

        closeEditorWindow (next, nextWindow);
        quillop::test::runMessageLoopFor (50);
        plugin->releaseResources();
    }
}
