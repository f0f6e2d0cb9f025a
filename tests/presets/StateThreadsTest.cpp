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
// Two presets that give every parameter of taps A to D but their switches a value of its own: a quarter and three
// quarters of its range. Loading one merges a few hundred values into the state tree, which
// takes long enough that a host's call on another thread meets it.
std::map<juce::String, std::map<juce::String, float>> presetValues (tap::TapDelayProcessor& processor)
{
    std::map<juce::String, std::map<juce::String, float>> presets;

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr || parameter->isBoolean() || parameter->paramID.substring (4, 5) > "D")
            continue;

        presets["Near"][parameter->paramID] = parameter->convertFrom0to1 (0.25f);
        presets["Far"][parameter->paramID] = parameter->convertFrom0to1 (0.75f);
    }

    return presets;
}
}  // namespace

TEST (StateThreads, AHostThreadSavesAndRestoresWhileTheMessageThreadLoadsPresetsAndAudioPlays)
{
    using namespace std::chrono_literals;

    ProcessorBench bench;
    auto& manager = bench.manager();
    auto& processor = *bench.processor;

    const auto presets = presetValues (processor);
    ASSERT_EQ (presets.at ("Near").size(), 4u * 100u);

    for (const auto& [name, values] : presets)
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillop preset_version=\"0.2.0\" "
                           "product_name=\"Quillop\" preset_name=\"" + name + "\">\n");

        for (const auto& [id, value] : values)
            text << "  <PARAM id=\"" << id << "\" value=\"" << juce::String (static_cast<double> (value), 9)
                 << "\"/>\n";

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
            auto* automated = processor.taps[12].x;

            for (int block = 0; running; ++block)
            {
                automated->setValueNotifyingHost (static_cast<float> (block % 100) / 100.0f);
                buffer.clear();
                processor.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (1ms);
            }
        });

    // The host's own thread, saving and restoring every few milliseconds.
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
                std::this_thread::sleep_for (2ms);
            }
        });

    // The message thread loads one preset after the other; between loads its timers run, the
    // parameter state's copy into its tree and the undo transactions (once a second). It goes on
    // for a few undo transactions and until the host has made a hundred calls (a sanitizer
    // build is slow), within bounds.
    const auto start = juce::Time::getMillisecondCounter();
    const auto elapsed = [start] { return juce::Time::getMillisecondCounter() - start; };

    for (int load = 0; (elapsed() < 3500 || hostCalls < 100) && elapsed() < 60000; ++load)
    {
        manager.loadPreset (1 + load % 2);
        runMessageLoopFor (4);
    }

    running = false;
    audio.join();
    host.join();
    EXPECT_GT (blocks, 20);
    EXPECT_GE (hostCalls, 100);

    // A last load, and a save on the host's thread: that preset's values, one node per parameter.
    manager.loadPreset (1);
    const auto loadedName = manager.getPresetFile (1)->getFileNameWithoutExtension();
    juce::MemoryBlock state;
    std::thread ([&] { processor.getStateInformation (state); }).join();

    const auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getNumChildren(), 16 * 101);

    // Each named parameter holds the preset's value (to its steps), and the state holds the same.
    const auto normalised = loadedName == "Near" ? 0.25f : 0.75f;

    for (const auto& [id, value] : presets.at (loadedName))
    {
        auto* parameter = processor.parameters.getParameter (id);
        const auto node = tree.getChildWithProperty ("id", id);
        ASSERT_NE (parameter, nullptr) << id;
        ASSERT_TRUE (node.isValid()) << id;
        EXPECT_NEAR (parameter->getValue(), normalised, 0.01f) << id;
        EXPECT_FLOAT_EQ (static_cast<float> (node.getProperty ("value")),
                         parameter->convertFrom0to1 (parameter->getValue()))
            << id;
    }

    processor.releaseResources();
}
