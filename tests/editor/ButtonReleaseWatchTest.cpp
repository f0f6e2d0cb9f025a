// A drag whose button release never reached a window of ours: the release that the window system
// kept from JUCE is handed to it, through a window on the X display, as the windowing layer would.
#include "editor/ButtonReleaseWatch.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A window on the desktop, in the screen's top-left corner, that counts the presses and releases
// it gets. It is on screen once made, so that points in it find it.
struct Pad : juce::Component
{
    Pad()
    {
        setBounds (40, 40, 200, 100);
        addToDesktop (0);
        setVisible (true);
        quillop::test::runMessageLoopFor (200);
    }

    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }

    int downs = 0;
    int ups = 0;
};

// The left button going down or up in the window, as the windowing layer reports it.
void button (juce::Component& window, bool down)
{
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 50.0f, 50.0f },
                                        down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

void click (juce::Component& window)
{
    button (window, true);
    button (window, false);
}

bool dragging()
{
    return juce::Desktop::getInstance().getMainMouseSource().isDragging();
}
}  // namespace

TEST (ButtonReleaseWatch, TheDraggedComponentGetsTheReleaseAndTheNextPressIsAPress)
{
    Pad pad;
    button (pad, true);
    ASSERT_TRUE (dragging());

    trelm::ButtonReleaseWatch::endDrags ({});
    EXPECT_FALSE (dragging());
    EXPECT_EQ (pad.ups, 1);

    click (pad);
    EXPECT_EQ (pad.downs, 2);
    EXPECT_EQ (pad.ups, 2);
}

TEST (ButtonReleaseWatch, ADragWhoseWindowWentEndsInTheNextWindowWithoutAMouseUp)
{
    auto first = std::make_unique<Pad>();
    button (*first, true);
    first.reset();

    // With no window to take it, the drag waits for one.
    ASSERT_EQ (juce::ComponentPeer::getNumPeers(), 0);
    trelm::ButtonReleaseWatch::endDrags ({});
    EXPECT_TRUE (dragging());

    // The next window ends it, and hands its components nothing they did not ask for; its first
    // press is a press.
    Pad next;
    trelm::ButtonReleaseWatch::endDrags ({});
    EXPECT_FALSE (dragging());
    EXPECT_EQ (next.ups, 0);

    click (next);
    EXPECT_EQ (next.downs, 1);
    EXPECT_EQ (next.ups, 1);
}
