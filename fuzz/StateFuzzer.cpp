// Feeds every input to the restore of one long-lived processor, as a host would with saved
// states of any origin, and checks that a refused input changes nothing and that a taken one
// leaves a saved state that restores to itself.
#include "JuceEnvironment.h"

#include "presets/StateStream.h"
#include "engine/TapDelayProcessor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
juce::MemoryBlock savedState (tap::TapDelayProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

struct Fixture
{
    quillop::test::JuceEnvironment environment;
    tap::TapDelayProcessor processor;

    // The saved state as the last input left it. Nothing else runs between two inputs (no
    // message loop, no audio), so it stands for the state before the next input without saving
    // it again.
    juce::MemoryBlock saved = savedState (processor);
};

// Built on the first input, so that nothing of JUCE runs before the environment is set up.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

[[noreturn]] void fail (const char* message)
{
    std::fprintf (stderr, "StateFuzzer: %s\n", message);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    auto& f = fixture();
    const auto accepted = tap::isCompleteValueTreeStream (data, size);

    f.processor.setStateInformation (data, static_cast<int> (size));
    auto after = savedState (f.processor);

    if (! accepted)
    {
        if (after != f.saved)
            fail ("a refused state changed the saved state");

        return 0;
    }

    f.processor.setStateInformation (after.getData(), static_cast<int> (after.getSize()));

    if (savedState (f.processor) != after)
        fail ("restoring a saved state did not give the same saved state back");

    f.saved = std::move (after);
    return 0;
}
