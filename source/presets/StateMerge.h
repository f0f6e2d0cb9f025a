#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace trelm
{

/** Copies the source's properties onto the target and merges its children into the target's,
    down to the given depth. "PARAM" nodes pair only with "PARAM" nodes of the same "id"; their
    "id" is never written, and a "value" that is not a finite number is skipped. */
void mergeStateTree (const juce::ValueTree& source, juce::ValueTree target, int depth);

}  // namespace trelm
