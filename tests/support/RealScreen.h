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

/** A drag with the real pointer, in three steps made by the X server's test extension as a user's
    mouse makes them: the pointer moves to the point and the left button goes down there; it moves
    with the button held; the button comes up at the point. The button stays down between the
    calls, whatever windows open or close meanwhile, until a release: a test that pressed releases
    before it ends, or the tests after it get a held button. The events reach the window that the
    press went to (the one under the pointer, or the server's root once that one has gone) when
    the message loop runs; run it between the steps, as a user's hand gives it time to. False
    without a display or the extension. */
bool pressOnScreen (juce::Point<int> position);
bool moveOnScreen (juce::Point<int> position);
bool releaseOnScreen (juce::Point<int> position);

}  // namespace quillop::test
