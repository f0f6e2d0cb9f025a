#include "engine/TapDelayProcessor.h"

// The plug-in clients create one processor per plug-in instance and own it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tap::TapDelayProcessor();
}
