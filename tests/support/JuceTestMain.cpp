// The main of every test executable that builds JUCE objects: a fresh home folder and a message
// manager for the whole run.
#include "JuceEnvironment.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    quillop::test::JuceEnvironment environment;
    return RUN_ALL_TESTS();
}
