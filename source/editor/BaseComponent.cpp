#include "editor/BaseComponent.h"

#include "editor/Look.h"

namespace trelm
{

BaseComponent::BaseComponent()
{
    // Without a parent or a look-and-feel of its own, this is the default look-and-feel.
    if (auto* look = dynamic_cast<Look*> (&getLookAndFeel()))
        metrics = look->getLayoutMetrics();
}

BaseComponent::~BaseComponent() = default;

void BaseComponent::setColourIfUnset (int colourId, juce::Colour colour)
{
    // Only the look-and-feel is asked: a colour of the component's own is replaced.
    if (! getLookAndFeel().isColourSpecified (colourId))
        setColour (colourId, colour);
}

void BaseComponent::clearRefreshRequest() {}

}  // namespace trelm
