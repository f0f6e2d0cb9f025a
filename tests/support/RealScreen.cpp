// Kept apart from the JUCE headers: Xlib's macros would rename some of their identifiers.
#include "RealScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace quillop::test
{
namespace
{
// Runs the fake input on a connection of its own, each event sent to the server before the next
// is made, so that the server sees them in order and apart. A button held by the test extension
// stays down after the connection closes, so a drag may span several connections.
template <typename Input>
bool withTestExtension (Input&& input)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const auto available = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;

    if (available)
        input (display);

    XCloseDisplay (display);
    return available;
}

void movePointer (Display* display, juce::Point<int> position)
{
    XTestFakeMotionEvent (display, DefaultScreen (display), position.x, position.y, CurrentTime);
    XSync (display, False);
}

void setLeftButton (Display* display, bool down)
{
    XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
    XSync (display, False);
}
}  // namespace

juce::Image captureScreen (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    juce::Image picture;

    if (auto* captured = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                    (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes,
                                    ZPixmap))
    {
        picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (captured, x, y);
                picture.setPixelAt (x, y,
                                    juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff),
                                                  (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
            }

        XDestroyImage (captured);
    }

    XCloseDisplay (display);
    return picture;
}

bool clickOnScreen (juce::Point<int> position)
{
    return withTestExtension (
        [position] (Display* display)
        {
            movePointer (display, position);
            setLeftButton (display, true);
            setLeftButton (display, false);
        });
}

bool pressOnScreen (juce::Point<int> position)
{
    return withTestExtension (
        [position] (Display* display)
        {
            movePointer (display, position);
            setLeftButton (display, true);
        });
}

bool moveOnScreen (juce::Point<int> position)
{
    return withTestExtension ([position] (Display* display) { movePointer (display, position); });
}

bool releaseOnScreen (juce::Point<int> position)
{
    return withTestExtension (
        [position] (Display* display)
        {
            movePointer (display, position);
            setLeftButton (display, false);
        });
}

}  // namespace quillop::test
