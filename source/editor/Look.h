#pragma once

#include "editor/LayoutMetrics.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace trelm
{

/** The library's look-and-feel: JUCE's current one plus the layout metrics that the library's
    components read when they are made while it is the default look-and-feel. */
class Look : public juce::LookAndFeel_V4
{
public:
    Look() = default;
    ~Look() override;

    virtual LayoutMetrics getLayoutMetrics() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Look)
};

}  // namespace trelm
