#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillop::test
{

/** What the X server shows in an area of the screen, windows of other libraries included (a
    plug-in draws into a window of its own inside the host's). An empty image without a display. */
juce::Image captureScreen (juce::Rectangle<int> area);

/** A click of the left button at a point of the screen, made by the X server's test extension as a
    user's mouse makes it: the pointer moves there, the button goes down and up. The events reach
    whichever window lies there once the message loop runs. False without a display or the
    extension. */
bool clickOnScreen (juce::Point<int> position);

}  // namespace quillop::test
