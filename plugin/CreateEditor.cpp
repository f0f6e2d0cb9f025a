// The processor's editor is made where both the engine and the editor are linked: the engine does
// not depend on the editor's code.
#include "editor/TapDelayEditor.h"

namespace tap
{

juce::AudioProcessorEditor* TapDelayProcessor::createEditor()
{
    return new TapDelayEditor (*this);
}

}  // namespace tap
