/*
 * Binds a slider to a parameter. The constructor gives the slider the parameter's text
 * conversions, default value and range, then lets a ParameterAttachment push the current value in.
 * Parameter changes reach the slider through setSliderValue with the slider's callbacks muted, and
 * slider changes go back through sliderValueChanged. A drag's start and end open and close one
 * host gesture, tracked in gestureOpen so that the destructor can close a gesture that is still
 * open.
 */
#include "editor/ParameterSliderAttachment.h"

#include <utility>

namespace trelm
{
namespace
{
// The parameter's range with the start and end that the slider gives it.
juce::NormalisableRange<float> withBounds (juce::NormalisableRange<float> range, double start, double end)
{
    // Only the bounds are replaced; the copy keeps the parameter range's skew, interval and any
    // custom mapping functions.
    range.start = static_cast<float> (start);
    range.end = static_cast<float> (end);
    return range;
}

// The parameter's range for the slider, mapping through the parameter's own conversions.
juce::NormalisableRange<double> sliderRange (const juce::RangedAudioParameter& parameter)
{
    const auto range = parameter.getNormalisableRange();

    // The three lambdas capture the float range by value, so the slider's mapping keeps using the
    // parameter's own conversions for whatever start and end the slider passes.
    juce::NormalisableRange<double> result{
        static_cast<double> (range.start), static_cast<double> (range.end),
        [range] (double start, double end, double normalised)
        { return static_cast<double> (withBounds (range, start, end).convertFrom0to1 (static_cast<float> (normalised))); },
        [range] (double start, double end, double mapped)
        { return static_cast<double> (withBounds (range, start, end).convertTo0to1 (static_cast<float> (mapped))); },
        [range] (double start, double end, double mapped)
        { return static_cast<double> (withBounds (range, start, end).snapToLegalValue (static_cast<float> (mapped))); }
    };
    result.interval = static_cast<double> (range.interval);
    result.skew = static_cast<double> (range.skew);
    result.symmetricSkew = range.symmetricSkew;
    return result;
}
}  // namespace

ParameterSliderAttachment::ParameterSliderAttachment (juce::RangedAudioParameter& parameterToUse,
                                                      juce::Slider& sliderToUse, juce::UndoManager* undoManagerToUse,
                                                      juce::CriticalSection* undoLockToUse)
    : slider (sliderToUse)
    , parameter (parameterToUse)
    , undoManager (undoManagerToUse)
    , undoLock (undoLockToUse)
    , attachment (parameterToUse, [this] (float value) { setSliderValue (value); }, nullptr)
    , draggedBeforeAttaching (sliderToUse.getThumbBeingDragged() >= 0)
{
    // The text lambdas capture the parameter by reference, so they read it live rather than a
    // copy.
    auto& p = parameter;
    slider.valueFromTextFunction = [&p] (const juce::String& text)
    { return static_cast<double> (p.convertFrom0to1 (p.getValueForText (text))); };
    slider.textFromValueFunction = [&p] (double value)
    { return p.getText (p.convertTo0to1 (static_cast<float> (value)), 0); };
    slider.setDoubleClickReturnValue (true, static_cast<double> (p.convertFrom0to1 (p.getDefaultValue())));
    slider.setNormalisableRange (sliderRange (p));

    // sendInitialUpdate hands the current value to setSliderValue, so the slider shows the
    // parameter before the listener is added; valueChanged then runs the slider's own reaction
    // once.
    attachment.sendInitialUpdate();
    slider.valueChanged();
    // Added last, so nothing in the setup above is written back to the parameter.
    slider.addListener (this);
}

ParameterSliderAttachment::~ParameterSliderAttachment()
{
    slider.removeListener (this);
    endGesture();
}

void ParameterSliderAttachment::setSliderValue (float denormalisedValue)
{
    // setValue notifies synchronously, back into sliderValueChanged; the flag keeps that echo from
    // being written to the parameter again.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    slider.setValue (static_cast<double> (denormalisedValue), juce::sendNotificationSync);
}

void ParameterSliderAttachment::sliderValueChanged (juce::Slider*)
{
    // A drag that began before this attachment existed never writes to the parameter.
    if (! ignoreCallbacks && ! draggedBeforeAttaching)
        attachment.setValueAsPartOfGesture (static_cast<float> (slider.getValue()));
}

void ParameterSliderAttachment::sliderDragStarted (juce::Slider*)
{
    // Any drag that starts now is this attachment's own.
    draggedBeforeAttaching = false;

    // A second drag start without an end keeps the one open gesture instead of nesting a new one.
    if (gestureOpen)
        return;

    // The transaction begins before the gesture, so the whole drag lands in one new undo step.
    if (undoManager != nullptr && undoLock != nullptr)
    {
        const juce::ScopedLock lock (*undoLock);
        undoManager->beginNewTransaction();
    }
    else if (undoManager != nullptr)
    {
        undoManager->beginNewTransaction();
    }

    gestureOpen = true;
    parameter.beginChangeGesture();
}

void ParameterSliderAttachment::sliderDragEnded (juce::Slider*)
{
    // Reads and clears the flag in one step, so only the first end of a foreign drag is treated
    // this way.
    if (std::exchange (draggedBeforeAttaching, false))
    {
        // The slider followed a drag that was not ours: it shows the parameter again.
        attachment.sendInitialUpdate();
        return;
    }

    endGesture();
}

void ParameterSliderAttachment::endGesture()
{
    // The exchange makes this a no-op once the gesture is closed, so the destructor after a drag
    // end ends nothing twice.
    if (std::exchange (gestureOpen, false))
        parameter.endChangeGesture();
}

}  // namespace trelm
