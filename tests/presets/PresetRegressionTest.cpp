#include "engine/TapDelayProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// preset-regressions/ keeps the preset files that the preset fuzzer found breaking the loader.
// Whatever such a file does, the state must keep one "PARAM" node per parameter with its own id,
// hold no preset attributes at its root, and every parameter must stay finite and in its range.
TEST (PresetRegression, StoredFilesLeaveASoundState)
{
    const auto files =
        juce::File (QUILLOP_PRESET_REGRESSIONS_DIR)
            .findChildFiles (juce::File::findFiles, false, "*.tappreset", juce::File::FollowSymlinks::no);
    ASSERT_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        tap::TapDelayProcessor processor;

        std::vector<juce::String> idsBefore;
        for (const auto& child : processor.parameters.copyState())
            idsBefore.push_back (child.getProperty ("id").toString());

        processor.presetManager.loadPresetFile (file);
        const auto state = processor.parameters.copyState();

        for (const auto* name : { "preset_name", "preset_version", "product_name" })
            EXPECT_FALSE (state.hasProperty (name)) << name;

        std::vector<juce::String> idsAfter;
        for (const auto& child : state)
        {
            if (! child.hasType ("PARAM"))
                continue;

            idsAfter.push_back (child.getProperty ("id").toString());
            EXPECT_TRUE (std::isfinite (static_cast<float> (child.getProperty ("value"))))
                << child.getProperty ("id").toString();
        }

        EXPECT_EQ (idsAfter, idsBefore);

        for (auto* parameter : processor.getParameters())
        {
            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            const auto value = ranged->getValue();
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << ranged->paramID;
        }
    }
}
