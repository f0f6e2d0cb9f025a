#include "editor/ButtonReleaseWatch.h"

namespace trelm
{
namespace
{
bool holdsAnyButton()
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
           || juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
}

// The window that takes the release: the dragged component's own, or else any of the plug-in's.
juce::ComponentPeer* windowFor (const juce::MouseInputSource& source)
{
    if (auto* dragged = source.getComponentUnderMouse())
        if (auto* peer = dragged->getPeer())
            return peer;

    return juce::ComponentPeer::getNumPeers() > 0 ? juce::ComponentPeer::getPeer (0) : nullptr;
}
}  // namespace

class ButtonReleaseWatch::Poll : private juce::Timer
{
public:
    Poll() { startTimer (intervalMs); }
    ~Poll() override { stopTimer(); }

private:
    void timerCallback() override { check(); }
};

ButtonReleaseWatch::ButtonReleaseWatch (juce::Component& windowToWatch)
    : window (windowToWatch)
{
    window.addComponentListener (this);
}

ButtonReleaseWatch::~ButtonReleaseWatch()
{
    window.removeComponentListener (this);
}

void ButtonReleaseWatch::componentParentHierarchyChanged (juce::Component&)
{
    check();
}

void ButtonReleaseWatch::check()
{
    if (! holdsAnyButton())
        return;

    // Asking the window system also brings JUCE's own button state up to date.
    const auto real = juce::ComponentPeer::getCurrentModifiersRealtime();

    if (! real.isAnyMouseButtonDown())
        endDrags (real);
}

void ButtonReleaseWatch::endDrags (juce::ModifierKeys realModifiers)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumMouseSources(); ++i)
    {
        const auto* source = desktop.getMouseSource (i);

        if (source == nullptr || ! source->isMouse() || ! source->isDragging())
            continue;

        // Just above and left of the window: outside it, so that nothing but the dragged component
        // hears of the release.
        if (auto* peer = windowFor (*source))
            peer->handleMouseEvent (source->getType(), { -1.0f, -1.0f }, realModifiers.withoutMouseButtons(),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis(), {}, source->getIndex());
    }
}

}  // namespace trelm
