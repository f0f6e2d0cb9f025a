#pragma once

#include "editor/TapDelayEditor.h"
#include "engine/TapDelayProcessor.h"
#include "scene/SceneEditor.h"

#include "Artefacts.h"
#include "MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillop::test
{

/** A mouse event on a component, as JUCE would hand it to a handler: position in the component's
    own coordinates, the modifiers and buttons held, and the click count. With pressedAt, the
    pointer was pressed there and has been dragged since. */
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1,
                                    std::optional<juce::Point<float>> pressedAt = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, pressedAt.value_or (position),
                             now, clicks, pressedAt.has_value());
}

inline const juce::ModifierKeys left = juce::ModifierKeys::leftButtonModifier;
inline const juce::ModifierKeys right = juce::ModifierKeys::rightButtonModifier;
inline const juce::ModifierKeys leftWithAlt = juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier;
inline const juce::ModifierKeys leftWithShift =
    juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier;

/** Whether two colours agree channel by channel within the tolerance. */
inline testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs (int (a) - int (b)) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not "
                                       << expected.toDisplayString (true);
}

/** Records the gestures and value changes of parameters, in the order they came. */
class ParameterLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterLog (std::vector<juce::AudioProcessorParameter*> watchedParameters)
        : parameters (std::move (watchedParameters))
    {
        for (auto* parameter : parameters)
            parameter->addListener (this);
    }

    ~ParameterLog() override
    {
        for (auto* parameter : parameters)
            parameter->removeListener (this);
    }

    ParameterLog (const ParameterLog&) = delete;
    ParameterLog& operator= (const ParameterLog&) = delete;

    /** The gestures as "begin X", "end X", ... with the parameters' short names. */
    std::vector<std::string> gestures() const
    {
        const juce::ScopedLock lock (mutex);
        return gestureEvents;
    }

    int valueChanges() const
    {
        const juce::ScopedLock lock (mutex);
        return changes;
    }

    void clear()
    {
        const juce::ScopedLock lock (mutex);
        gestureEvents.clear();
        changes = 0;
    }

private:
    juce::String nameOf (int parameterIndex) const
    {
        for (auto* parameter : parameters)
            if (parameter->getParameterIndex() == parameterIndex)
                return parameter->getName (64).fromLastOccurrenceOf (" ", false, false);

        return "?";
    }

    void parameterValueChanged (int, float) override
    {
        const juce::ScopedLock lock (mutex);
        ++changes;
    }

    void parameterGestureChanged (int parameterIndex, bool starting) override
    {
        const juce::ScopedLock lock (mutex);
        gestureEvents.push_back ((starting ? "begin " : "end ") + nameOf (parameterIndex).toStdString());
    }

    std::vector<juce::AudioProcessorParameter*> parameters;
    juce::CriticalSection mutex;
    std::vector<std::string> gestureEvents;
    int changes = 0;
};

/** Whether a pixel close to the colour lies within the radius around the point (lines drawn between
    pixels, and their ends, cover the pixels around them only partly). */
inline testing::AssertionResult colourNearPoint (const juce::Image& image, juce::Point<int> point, juce::Colour expected,
                                                 int tolerance, int radius = 1)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (coloursNear (image.getPixelAt (point.x + dx, point.y + dy), expected, tolerance))
                return testing::AssertionSuccess();

    return testing::AssertionFailure() << "no pixel near " << expected.toDisplayString (true) << " around "
                                       << point.toString() << "; the point is "
                                       << image.getPixelAt (point.x, point.y).toDisplayString (true);
}

/** Opens the processor's editor the way a host does, and closes it again when it goes. */
class OpenEditor
{
public:
    explicit OpenEditor (tap::TapDelayProcessor& p)
        : processor (p)
        , editor (dynamic_cast<tap::TapDelayEditor*> (p.createEditorIfNeeded()))
    {
    }

    ~OpenEditor()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor);

        delete editor;
    }

    OpenEditor (const OpenEditor&) = delete;
    OpenEditor& operator= (const OpenEditor&) = delete;

    tap::TapDelayEditor* operator->() const noexcept { return editor; }
    tap::TapDelayEditor& operator*() const noexcept { return *editor; }

    tap::TapDelayProcessor& processor;
    tap::TapDelayEditor* const editor;
};

/** Puts the view in the mode and lets its camera follow. A new view is in the Orbit mode already,
    looking straight down: for Orbit it passes through the top view first, so that the angles are
    set. */
inline void showView (trelm::SceneEditor& view, trelm::SceneEditor::ViewMode mode)
{
    if (mode == trelm::SceneEditor::Orbit)
    {
        view.setViewMode (trelm::SceneEditor::Top);
        dispatchPendingMessages();
    }

    view.setViewMode (mode);
    dispatchPendingMessages();
}

/** The processor's room in a view of the editor's size, lying where the editor puts it, seen from
    the top. */
class RoomView : public testing::Test
{
protected:
    RoomView()
    {
        window.setSize (960, 650);
        window.addAndMakeVisible (view);
        view.setBounds (0, 48, 560, 602);
        view.setScene (&processor.scene);
        showView (view, trelm::SceneEditor::Top);
    }

    tap::TapDelayProcessor processor;
    juce::Component window;
    trelm::SceneEditor view;
};

/** Sets a tap's position in the room, as the host would. */
inline void setPosition (tap::Tap& t, float x, float y, float z)
{
    t.x->setValueNotifyingHost (t.x->convertTo0to1 (x));
    t.y->setValueNotifyingHost (t.y->convertTo0to1 (y));
    t.z->setValueNotifyingHost (t.z->convertTo0to1 (z));
}

}  // namespace quillop::test
