#pragma once

#include "JuceEnvironment.h"

#include "engine/TapDelayProcessor.h"

#include <cstdio>

namespace quillop::fuzz
{

/** The main of a seed writer: takes the corpus folder as the only argument, creates it, and hands
    it to writeSeeds with a fresh processor (under a temporary HOME). writeSeeds returns whether
    every seed was written. */
template <typename WriteSeeds>
int runSeedWriter (int argc, char** argv, WriteSeeds&& writeSeeds)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }

    quillop::test::JuceEnvironment environment;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
        return 1;

    tap::TapDelayProcessor processor;
    return writeSeeds (folder, processor) ? 0 : 1;
}

}  // namespace quillop::fuzz
