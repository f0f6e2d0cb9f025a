/*
 * Turns the preset list tree into nested popup menus, and builds recoloured SVG icons.
 */
#include "presets/PresetIds.h"
#include "presets/PresetManager.h"

namespace trelm
{
using detail::ids;

void PresetManager::addPresetsToMenu (juce::PopupMenu& menu, const juce::ValueTree& tree)
{
    for (const auto& child : tree)
    {
        // Any node with a folder name becomes a sub-menu, whatever its type, and is filled by
        // recursion.
        if (child.hasProperty (ids().presetFolderName))
        {
            juce::PopupMenu subMenu;
            addPresetsToMenu (subMenu, child);
            menu.addSubMenu (child.getProperty (ids().presetFolderName, "User").toString(), subMenu, true);
        }
        else if (child.hasType (ids().presetData))
        {
            const auto id = static_cast<int> (child.getProperty (ids().presetId, -1));

            // Menu item ids must be non-zero, so "Initialize" (id 0) becomes item 1; callers
            // subtract one.
            if (id >= 0)
                menu.addItem (id + 1, child.getProperty (ids().presetName, "No Name").toString(), true, false);
        }
    }
}

std::unique_ptr<juce::Drawable> createIcon (const juce::String& svgText, juce::Colour colour)
{
    if (svgText.isEmpty())
        return {};

    juce::XmlDocument document (svgText);
    const auto xml = document.getDocumentElement();

    if (xml == nullptr)
        return {};

    auto drawable = juce::Drawable::createFromSVG (*xml);

    // With black as the colour, recolouring would change nothing, so it is skipped.
    if (drawable != nullptr && colour != juce::Colours::black)
        drawable->replaceColour (juce::Colours::black, colour);

    return drawable;
}

}  // namespace trelm
