#pragma once

#include <juce_events/juce_events.h>

namespace juce::detail
{
// JUCE's own message loop step (juce_Messaging_linux.cpp); its plug-in clients declare it the same
// way. With modal loops off it is the only way to run the message loop from a test.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}  // namespace juce::detail

namespace quillop::test
{

/** Runs every message already posted to the message thread, and returns once the queue is empty. */
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Runs the message loop for a while: posted messages, timers, window events and display frames. */
inline void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Runs the message loop in steps of 100 ms until done() holds or about maxMilliseconds have
    passed; done() is asked after each step. */
template <typename Condition>
void runMessageLoopUntil (Condition done, int maxMilliseconds)
{
    for (int waited = 0; waited < maxMilliseconds; waited += 100)
    {
        runMessageLoopFor (100);

        if (done())
            return;
    }
}

}  // namespace quillop::test
