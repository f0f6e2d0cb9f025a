#pragma once

#include "editor/LayoutMetrics.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace trelm
{

/** A component of the library: carries layout metrics (those of a trelm::Look in force when it is
    made, else the defaults) and can give its colour ids defaults that a look-and-feel overrides. */
class BaseComponent : public juce::Component
{
public:
    BaseComponent();
    ~BaseComponent() override;

    /** Sets the colour for the id unless the effective look-and-feel specifies that id. */
    void setColourIfUnset (int colourId, juce::Colour colour);

    virtual void clearRefreshRequest();

    // Taken once, at construction: a look-and-feel set later does not change them.
    LayoutMetrics metrics;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseComponent)
};

}  // namespace trelm
