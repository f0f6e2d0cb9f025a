// The main of every test executable that builds JUCE objects: a fresh home folder and a message
// manager for the whole run, on an X display that JUCE's windows can open on.
#include "JuceEnvironment.h"
#include "WindowManagerAtoms.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    quillop::test::defineWindowManagerAtoms();
    quillop::test::JuceEnvironment environment;
    return RUN_ALL_TESTS();
}
