#include "engine/TapDelayProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock savedState (tap::TapDelayProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
}  // namespace

// state-regressions/ keeps the saved states that the state fuzzer found breaking the restore, and
// a few crafted ones of the kinds that JUCE's reader cannot take safely (huge counts, a stream cut
// off inside a child). None of them may be taken: the saved state must stay as it was.
TEST (StateRegression, StoredInputsChangeNothing)
{
    const auto files = juce::File (QUILLOP_STATE_REGRESSIONS_DIR)
                           .findChildFiles (juce::File::findFiles, false, "*.bin", juce::File::FollowSymlinks::no);
    ASSERT_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        juce::MemoryBlock input;
        ASSERT_TRUE (file.loadFileAsData (input)) << file.getFileName();

        tap::TapDelayProcessor processor;
        const auto before = savedState (processor);
        processor.setStateInformation (input.getData(), static_cast<int> (input.getSize()));
        EXPECT_TRUE (savedState (processor) == before) << file.getFileName();
    }
}
