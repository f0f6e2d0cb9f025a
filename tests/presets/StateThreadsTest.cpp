// A host that saves and restores the state on a thread of its own while the message thread loads
// presets and runs the parameter state's and the undo manager's timers, and the audio thread plays
// with automation. In the thread sanitizer build this is where a race between those paths shows;
// in every build the state the host gets afterwards is whole and holds what was loaded.
#include "PresetFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace quillop::test;

namespace
{
// The values that each preset gives the three parameters it names.
const std::map<juce::String, std::map<juce::String, float>> presetValues{
    { "Near", { { "Tap-A-X", -0.5f }, { "Tap-B-Output", -12.0f }, { "Tap-C-Input-0", -6.0f } } },
    { "Far", { { "Tap-A-X", 0.5f }, { "Tap-B-Output", -24.0f }, { "Tap-C-Input-0", -30.0f } } },
};
}  // namespace

TEST (StateThreads, AHostThreadSavesAndRestoresWhileTheMessageThreadLoadsPresetsAndAudioPlays)
{
    using namespace std::chrono_literals;

    ProcessorBench bench;
    auto& manager = bench.manager();
    auto& processor = *bench.processor;

    for (const auto& [name, values] : presetValues)
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillop preset_version=\"0.2.0\" "
                           "product_name=\"Quillop\" preset_name=\"" + name + "\">\n");

        for (const auto& [id, value] : values)
            text << "  <PARAM id=\"" << id << "\" value=\"" << value << "\"/>\n";

        writeFile (bench.userFolder().getChildFile (name + ".tappreset"), text + "</Quillop>\n");
    }

    manager.updatePresetLists (juce::dontSendNotification);
    ASSERT_TRUE (manager.getPresetFile (1).has_value());
    ASSERT_TRUE (manager.getPresetFile (2).has_value());

    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> running{ true };
    std::atomic<int> blocks{ 0 }, hostCalls{ 0 };

    // The host's audio thread, automating a parameter that no preset names.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (12, 256);
            juce::MidiBuffer midi;
            auto* automated = processor.taps[3].x;

            for (int block = 0; running; ++block)
            {
                automated->setValueNotifyingHost (static_cast<float> (block % 100) / 100.0f);
                buffer.clear();
                processor.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (1ms);
            }
        });

    // The host's own thread, saving and restoring every few tens of milliseconds.
    std::thread host (
        [&]
        {
            juce::MemoryBlock saved;

            for (int call = 0; running; ++call)
            {
                if (call % 2 == 0)
                    processor.getStateInformation (saved);
                else
                    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

                ++hostCalls;
                std::this_thread::sleep_for (20ms);
            }
        });

    // The message thread loads one preset after the other; between loads its timers run, the
    // parameter state's copy into its tree and the undo transactions (once a second).
    const auto end = juce::Time::getMillisecondCounter() + 2500;

    for (int load = 0; juce::Time::getMillisecondCounter() < end; ++load)
    {
        manager.loadPreset (1 + load % 2);
        runMessageLoopFor (15);
    }

    running = false;
    audio.join();
    host.join();
    EXPECT_GT (blocks, 20);
    EXPECT_GT (hostCalls, 20);

    // A last load, and a save on the host's thread: that preset's values, one node per parameter.
    manager.loadPreset (1);
    const auto loaded = presetValues.at (manager.getPresetFile (1)->getFileNameWithoutExtension());
    juce::MemoryBlock state;
    std::thread ([&] { processor.getStateInformation (state); }).join();

    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getNumChildren(), 16 * 101);

    for (const auto& [id, value] : loaded)
    {
        const auto node = tree.getChildWithProperty ("id", id);
        ASSERT_TRUE (node.isValid()) << id;
        EXPECT_FLOAT_EQ (static_cast<float> (node.getProperty ("value")), value) << id;
    }

    processor.releaseResources();
}
