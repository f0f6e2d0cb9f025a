// For executables that run the engine without its editor (the engine and preset tests, the
// fuzzers, the engine and preset benchmarks): the processor makes no editor. The plug-in and the
// editor's tests take the real one from quillop_plugin_core.
#include "engine/TapDelayProcessor.h"

namespace tap
{

juce::AudioProcessorEditor* TapDelayProcessor::createEditor()
{
    return nullptr;
}

}  // namespace tap
