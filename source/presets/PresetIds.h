/*
 * Holds the identifiers used as tree types and property names throughout the preset code. They
 * live in one struct that ids() builds the first time it is called, and every caller then shares
 * that instance by reference.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace trelm::detail
{

// Made on first use rather than at load time.
struct Ids
{
    const juce::Identifier presetList{ "preset_list" };
    const juce::Identifier factoryFolder{ "factory_folder" };
    const juce::Identifier userFolder{ "user_folder" };
    const juce::Identifier presetFolderName{ "preset_folder_name" };
    const juce::Identifier presetData{ "preset_data" };
    const juce::Identifier presetName{ "preset_name" };
    const juce::Identifier presetFilePath{ "preset_file_path" };
    const juce::Identifier presetId{ "preset_id" };
    const juce::Identifier presetVersion{ "preset_version" };
    const juce::Identifier productName{ "product_name" };
    const juce::Identifier param{ "PARAM" };
    const juce::Identifier id{ "id" };
    const juce::Identifier value{ "value" };
    const juce::Identifier invalidPropName{ "***invalidPropName***" };
};

inline const Ids& ids()
{
    // A function-local static is built once, on the first call, even when threads race to make it.
    static const Ids instance;
    return instance;
}

}  // namespace trelm::detail
