#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace trelm
{

/** Binds a slider to a parameter as JUCE's SliderParameterAttachment does (ranges, texts,
    double-click value, values both ways), and keeps the host's gestures whole:

    - a drag of the slider is one gesture on the parameter;
    - a gesture still open when the attachment goes (the editor closing, a row or strip bound to
      another tap, a list refresh) ends there, on the parameter it began on;
    - a drag that was already under way when the attachment was made belongs to no gesture of
      this attachment: it changes nothing, ends nothing, and its release sets the slider back to
      the parameter's value.

    With an undo manager, each gesture starts a new transaction, taken under undoLock when one is
    given: the undo manager may also be written on a host's thread while it saves or restores the
    state. */
class ParameterSliderAttachment : private juce::Slider::Listener
{
public:
    ParameterSliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& slider,
                               juce::UndoManager* undoManager = nullptr, juce::CriticalSection* undoLock = nullptr);
    ~ParameterSliderAttachment() override;

private:
    void setSliderValue (float denormalisedValue);
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void endGesture();

    juce::Slider& slider;
    juce::RangedAudioParameter& parameter;
    juce::UndoManager* const undoManager;
    juce::CriticalSection* const undoLock;

    // Made without the undo manager: the transactions are begun here, under the lock.
    juce::ParameterAttachment attachment;

    bool ignoreCallbacks = false;
    bool gestureOpen = false;
    bool draggedBeforeAttaching = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSliderAttachment)
};

}  // namespace trelm
