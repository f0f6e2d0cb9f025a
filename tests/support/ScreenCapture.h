#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillop::test
{

/** What the X server shows in an area of the screen, windows of other libraries included (a
    plug-in draws into a window of its own inside the host's). An empty image without a display. */
juce::Image captureScreen (juce::Rectangle<int> area);

}  // namespace quillop::test
