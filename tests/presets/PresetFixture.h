#pragma once

#include "engine/TapDelayProcessor.h"
#include "presets/PresetManager.h"

#include "MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quillop::test
{

/** A processor with four parameters, enough for a parameter state to load presets into. The ids
    and ranges are those of the plug-in's tap A, so preset files read like the real ones. */
class SmallProcessor final : public juce::AudioProcessor
{
public:
    SmallProcessor()
        : parameters (*this, nullptr, "Quillop", makeLayout())
    {
    }

    const juce::String getName() const override { return "Small"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (
            std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ "Tap-A-Active", 1 }, "Active", true));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ "Tap-A-X", 1 }, "X",
                                                                 juce::NormalisableRange<float> (-1.0f, 1.0f), 0.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ "Tap-A-Output", 1 }, "Output",
                                                                 juce::NormalisableRange<float> (-100.0f, 0.0f, 1.0f),
                                                                 0.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ "Tap-A-Input-0", 1 }, "Input",
                                                                 juce::NormalisableRange<float> (-100.0f, 0.0f, 1.0f),
                                                                 -100.0f));
        return layout;
    }
};

/** Parameter value helpers in the parameters' own units. */
inline float valueOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

inline void setValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The ids of the state's "PARAM" children, in tree order. */
inline std::vector<juce::String> parameterIds (const juce::ValueTree& state)
{
    std::vector<juce::String> ids;

    for (const auto& child : state)
        if (child.hasType ("PARAM"))
            ids.push_back (child.getProperty ("id").toString());

    return ids;
}

/** One line per node: its type and its properties in order, texts quoted and other values bare
    (so that a number stored as text shows), children indented below it. */
inline std::string renderTree (const juce::ValueTree& node, int depth = 0)
{
    auto line = std::string (static_cast<size_t> (depth * 2), ' ') + node.getType().toString().toStdString();

    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);
        const auto& value = node.getProperty (name);
        const auto quote = value.isString() ? "\"" : "";
        line.append (" ").append (name.toString().toStdString()).append ("=");
        line.append (quote).append (value.toString().toStdString()).append (quote);
    }

    line += "\n";

    for (const auto& child : node)
        line += renderTree (child, depth + 1);

    return line;
}

/** One "PARAM" of a preset file, its value written as given (so that it can be anything). */
struct Param
{
    juce::String id;
    juce::String value;
};

/** A preset file as this program writes it, with a free choice of name, values and extra root
    attributes (written after the three preset attributes). */
inline juce::String presetText (const juce::String& name, std::initializer_list<Param> params,
                                const juce::String& extraRootAttributes = {})
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<Quillop preset_version=\"0.2.0\" product_name=\"Quillop\" preset_name=\"");
    text << name << "\"" << extraRootAttributes << ">\n";

    for (const auto& p : params)
        text << "  <PARAM id=\"" << p.id << "\" value=\"" << p.value << "\"/>\n";

    return text + "</Quillop>\n";
}

inline juce::File writeFile (const juce::File& file, const juce::String& text)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    EXPECT_TRUE (file.replaceWithText (text)) << file.getFullPathName();
    return file;
}

/** Records the notifications in order, and whether every one came on the message thread. */
class Recorder final : public trelm::PresetManager::PresetListener
{
public:
    void presetListChanged() override { record ("list"); }
    void presetStateChanged() override { record ("state"); }
    void presetLoaded() override { record ("loaded"); }

    /** The notifications since the last call. */
    std::vector<std::string> take() { return std::exchange (events, {}); }

    int callsOffMessageThread = 0;

private:
    void record (const char* event)
    {
        events.emplace_back (event);

        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++callsOffMessageThread;
    }

    std::vector<std::string> events;
};

/** Catches what the preset code writes to the debug output (std::cerr on Linux) while it lives. */
class DebugCapture
{
public:
    DebugCapture()
        : previous (std::cerr.rdbuf (captured.rdbuf()))
    {
    }

    ~DebugCapture() { std::cerr.rdbuf (previous); }

    DebugCapture (const DebugCapture&) = delete;
    DebugCapture& operator= (const DebugCapture&) = delete;

    std::string text() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::streambuf* previous;
};

/** A debug line as the preset code writes it. */
inline std::string debugLine (const juce::String& message)
{
    return ("FAULT!|" + message + "!\n").toStdString();
}

/** A preset manager over a SmallProcessor, with preset folders of its own: each bench has its own
    company name (with blanks, so that the two folder paths differ), and removes its folders again.
    The manager is made by start(), once the test has written its files. */
class PresetBench
{
public:
    explicit PresetBench (trelm::config::ConfigRegistry registryToUse = {})
        : company ("Preset Bench " + std::to_string (++count()))
        , registry (std::move (registryToUse))
    {
        info.name = "Quillop";
        info.version = "0.2.0";
        info.description = "Immersive Tap Delay.";
        info.company = company.c_str();
        removeFolders();
    }

    ~PresetBench()
    {
        if (manager != nullptr)
            manager->removeListener (&recorder);

        manager.reset();
        removeFolders();
    }

    PresetBench (const PresetBench&) = delete;
    PresetBench& operator= (const PresetBench&) = delete;

    juce::File factoryFolder() const { return trelm::makeAppDataFolder (info, "Presets"); }
    juce::File userFolder() const { return trelm::makeDocumentsFolder (info, "Presets"); }

    juce::File writeFactory (const juce::String& relativePath, const juce::String& text) const
    {
        return writeFile (factoryFolder().getChildFile (relativePath), text);
    }

    juce::File writeUser (const juce::String& relativePath, const juce::String& text) const
    {
        return writeFile (userFolder().getChildFile (relativePath), text);
    }

    trelm::PresetManager& start()
    {
        manager =
            std::make_unique<trelm::PresetManager> (processor.parameters, info, "tappreset", std::move (registry));
        manager->addListener (&recorder);
        return *manager;
    }

    juce::AudioProcessorValueTreeState& state() { return processor.parameters; }
    float get (const juce::String& id) { return valueOf (processor.parameters, id); }
    void set (const juce::String& id, float value) { setValue (processor.parameters, id, value); }

    /** What the parameter state's timer does: copies changed parameter values into its tree. */
    void tick() { processor.parameters.copyState(); }

    std::string company;
    trelm::ProductInfo info;
    SmallProcessor processor;
    Recorder recorder;
    std::unique_ptr<trelm::PresetManager> manager;

private:
    static int& count()
    {
        static int n = 0;
        return n;
    }

    void removeFolders() const
    {
        factoryFolder().getParentDirectory().getParentDirectory().deleteRecursively();
        userFolder().getParentDirectory().getParentDirectory().deleteRecursively();
    }

    trelm::config::ConfigRegistry registry;
};

/** A factory preset "F" (id 1) and a user preset "U" (id 2), one per folder so that their ids do not
    depend on the order in which the file system lists them. */
inline void writeTwoPresets (PresetBench& bench)
{
    bench.writeFactory ("f.tappreset", presetText ("F", { { "Tap-A-X", "0.5" }, { "Tap-A-Output", "-6" } }));
    bench.writeUser ("Mine/u.tappreset", presetText ("U", { { "Tap-A-X", "-0.5" }, { "Tap-A-Output", "-12" } }));
}

/** The plug-in's processor with the preset manager it owns, over the plug-in's own preset folders,
    which are removed before the processor is made and again at the end. */
class ProcessorBench
{
public:
    ProcessorBench()
    {
        removeFolders();
        processor = std::make_unique<tap::TapDelayProcessor>();
        manager().addListener (&recorder);
    }

    ~ProcessorBench()
    {
        manager().removeListener (&recorder);
        processor.reset();
        removeFolders();
    }

    ProcessorBench (const ProcessorBench&) = delete;
    ProcessorBench& operator= (const ProcessorBench&) = delete;

    trelm::PresetManager& manager() { return processor->presetManager; }
    juce::AudioProcessorValueTreeState& state() { return processor->parameters; }
    juce::File userFolder() const { return processor->presetManager.getUserPresetFolder(); }
    float get (const juce::String& id) { return valueOf (processor->parameters, id); }
    void set (const juce::String& id, float value) { setValue (processor->parameters, id, value); }
    void tick() { processor->parameters.copyState(); }

    /** Every parameter's value, in the processor's order. */
    std::vector<float> values() const
    {
        std::vector<float> result;

        for (auto* p : processor->getParameters())
            if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
                result.push_back (parameter->convertFrom0to1 (parameter->getValue()));

        return result;
    }

    Recorder recorder;
    std::unique_ptr<tap::TapDelayProcessor> processor;

private:
    static void removeFolders()
    {
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Varnholt")
            .deleteRecursively();
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
            .getChildFile ("Varnholt")
            .deleteRecursively();
    }
};

}  // namespace quillop::test
