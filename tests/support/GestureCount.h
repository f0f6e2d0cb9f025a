#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <string>
#include <utility>

namespace quillop::test
{

/** Counts, by parameter name, the gestures that begin and end on each parameter of a processor (the
    plug-in's own, or the one a host made of it). Gestures come on the message thread, where the
    editor handles the pointer's events. */
class GestureCount : private juce::AudioProcessorParameter::Listener
{
public:
    /** Begins and ends, for the parameters that had any. */
    using Counts = std::map<std::string, std::pair<int, int>>;

    explicit GestureCount (juce::AudioProcessor& p)
        : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureCount() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    GestureCount (const GestureCount&) = delete;
    GestureCount& operator= (const GestureCount&) = delete;

    const Counts& counts() const noexcept { return gestures; }
    void clear() { gestures.clear(); }

private:
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& count = gestures[processor.getParameters()[index]->getName (1024).toStdString()];
        ++(starting ? count.first : count.second);
    }

    juce::AudioProcessor& processor;
    Counts gestures;
};

}  // namespace quillop::test
