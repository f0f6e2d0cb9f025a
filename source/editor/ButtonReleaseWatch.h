#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace trelm
{

/** Ends the drags whose button release never reached the plug-in's windows.

    JUCE keeps one pointer state for every window of the plug-in's code, and on Linux it learns of
    a button only from the button events that reach those windows. A host that hides or closes its
    window while a button is down takes that release away: JUCE goes on believing the button is
    down, so the dragged control follows the pointer once the window shows again, and the next
    press is taken as part of the old drag (after a closed window, as nothing at all).

    While JUCE holds a button down, a shared timer asks the window system every 50 ms which buttons
    are really down. Once none is, JUCE's button state is brought up to date, and each drag still
    under way gets the missing release through a window of the plug-in, as the windowing layer
    would hand it over: the dragged component gets its mouse-up and ends its drag, and its host
    gestures, through its normal path. A drag whose component has gone is ended without a mouse-up
    to anything, through any window of the plug-in; if it has none, as soon as a watched window
    gets one again, before it handles any event.

    One timer serves every editor of every instance, as long as one of them holds a watch; it
    looks in memory only, and asks the window system only while JUCE holds a button. Everything
    runs on the message thread. */
class ButtonReleaseWatch : private juce::ComponentListener
{
public:
    static constexpr int intervalMs = 50;

    /** Watches for as long as it lives, and also looks whenever the window (an editor) is put
        into or taken out of a native window: before it can take any event of its own. */
    explicit ButtonReleaseWatch (juce::Component& window);
    ~ButtonReleaseWatch() override;

    /** Looks now: when JUCE holds a button down that the window system says is up, ends every
        drag under way. */
    static void check();

    /** Hands JUCE a release for every mouse drag under way, as the windowing layer would once the
        buttons went up: the dragged component gets its mouse-up, a drag whose component has gone
        just ends. A drag that no window of the plug-in can take is left as it is. The release
        lies outside every window of the plug-in, where it took place, since it would otherwise
        have reached one. */
    static void endDrags (juce::ModifierKeys realModifiers);

private:
    class Poll;

    void componentParentHierarchyChanged (juce::Component&) override;

    juce::Component& window;
    juce::SharedResourcePointer<Poll> poll;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonReleaseWatch)
};

}  // namespace trelm
