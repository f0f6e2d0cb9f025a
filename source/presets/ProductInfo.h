#pragma once

#include <juce_core/juce_core.h>

namespace trelm
{

/** What a product says about itself: it names the preset folders and marks every preset file.
    The texts point at static, zero-terminated strings. */
struct ProductInfo
{
    const char* name = "";
    const char* version = "";
    const char* description = "";
    const char* company = "";
    const char* notice = "";
    const char* webAddress = "";
    const char* email = "";
    const char* extra1 = "";  // reserved; nothing reads it
    const char* extra2 = "";  // reserved; nothing reads it
};

/** company + "/" + name, then "/" + subPath when it is not empty; unless keepBlanks is set, every
    blank of the result becomes '_'. */
juce::String makeVendorPath (const ProductInfo& info, const juce::String& subPath, bool keepBlanks);

/** The vendor path below the user's application-data folder, blanks replaced. */
juce::File makeAppDataFolder (const ProductInfo& info, const juce::String& subPath);

/** The vendor path below the user's documents folder, blanks kept. */
juce::File makeDocumentsFolder (const ProductInfo& info, const juce::String& subPath);

}  // namespace trelm
