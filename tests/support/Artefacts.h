#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace quillop::test
{

/** Where tests leave pictures for people to look at: the build's artefacts folder, which the test
    executable's QUILLOP_ARTEFACT_DIR names. */
inline juce::File artefactFolder()
{
    juce::File folder (QUILLOP_ARTEFACT_DIR);
    folder.createDirectory();
    return folder;
}

/** Writes the picture as a PNG file into the artefacts folder. */
inline void writeArtefact (const juce::Image& image, const juce::String& fileName)
{
    auto file = artefactFolder().getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (image, stream)) << file.getFullPathName();
}

}  // namespace quillop::test
