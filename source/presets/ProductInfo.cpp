/*
 * Builds a company/name folder path from a ProductInfo, then places it under the user's
 * application-data folder with blanks replaced or under the documents folder with blanks kept.
 */
#include "presets/ProductInfo.h"

namespace trelm
{
namespace
{
juce::String toText (const char* text)
{
    // A null text counts as empty.
    return text != nullptr ? juce::String (text) : juce::String();
}
}  // namespace

juce::String makeVendorPath (const ProductInfo& info, const juce::String& subPath, bool keepBlanks)
{
    auto path = toText (info.company) + "/" + toText (info.name);

    if (subPath.isNotEmpty())
        path << "/" << subPath;

    // Company "My Co", name "Verb One" and subPath "Presets" give "My_Co/Verb_One/Presets", or
    // keep their blanks when keepBlanks is set.
    return keepBlanks ? path : path.replaceCharacter (' ', '_');
}

juce::File makeAppDataFolder (const ProductInfo& info, const juce::String& subPath)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (makeVendorPath (info, subPath, false));
}

juce::File makeDocumentsFolder (const ProductInfo& info, const juce::String& subPath)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile (makeVendorPath (info, subPath, true));
}

}  // namespace trelm
