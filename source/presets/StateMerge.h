#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace trelm
{

/** Copies the source's properties onto the target and merges its children into the target's,
    down to the given depth. "PARAM" nodes pair only with "PARAM" nodes of the same "id"; their
    "id" is never written, and a "value" that is not a finite number is skipped. A node of another
    type whose "id" names one of the target's "PARAM" nodes is left out: only "PARAM" nodes carry
    parameter values. */
void mergeStateTree (const juce::ValueTree& source, juce::ValueTree target, int depth);

}  // namespace trelm
