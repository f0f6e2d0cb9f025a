#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace trelm
{

/** The document element of a preset file; null when the file cannot be read or holds no XML.
    Only a regular file of at most PresetManager::maxPresetFileSize bytes is read, its text must be
    well-formed UTF-8, and text with a DTD, unknown entities or nesting deeper than any preset is
    refused before JUCE's parser sees it (it expands entities and recurses once per level), as is
    a document with a binary ("base64:") value that declares more bytes than it carries. */
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file);

}  // namespace trelm
