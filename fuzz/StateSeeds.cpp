// Writes the seed inputs of StateFuzzer into the folder given as the only argument: a fresh
// processor's saved state cut down to tap A's parameters (the fuzzer takes inputs of up to 8 KiB,
// and a whole state is ten times that), a small state of a few parameters, and trees that hold
// every kind of value the format has.
#include "SeedWriter.h"

namespace
{
bool write (const juce::File& folder, const char* name, const juce::MemoryBlock& bytes)
{
    return folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock written (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    out.flush();
    return block;
}
}  // namespace

int main (int argc, char** argv)
{
    return quillop::fuzz::runSeedWriter (
        argc, argv,
        [] (const juce::File& folder, tap::TapDelayProcessor& processor)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);

            // Tap A's parameters of the real state, and the first few of them.
            auto tapA = juce::ValueTree::readFromData (state.getData(), state.getSize());
            for (auto i = tapA.getNumChildren(); --i >= 0;)
                if (! tapA.getChild (i).getProperty ("id").toString().startsWith ("Tap-A-"))
                    tapA.removeChild (i, nullptr);

            auto few = tapA.createCopy();
            while (few.getNumChildren() > 3)
                few.removeChild (few.getNumChildren() - 1, nullptr);

            // Parameters of the real kind with values of every type, and other content beside them.
            juce::MemoryBlock bytes;
            bytes.append ("\x00\x01\xff", 3);
            juce::ValueTree values ("Quillop");
            values.appendChild ({ "PARAM", { { "id", "Tap-A-X" }, { "value", 0.5 } } }, nullptr);
            values.appendChild ({ "PARAM", { { "id", "Tap-A-Active" }, { "value", false } } }, nullptr);
            values.appendChild ({ "PARAM", { { "id", "Tap-B-Output" }, { "value", "-6" } } }, nullptr);
            values.appendChild ({ "PARAM", { { "id", "Tap-C-Y" }, { "value", 1 } } }, nullptr);
            values.appendChild ({ "PARAM", { { "id", "Tap-D-Z" }, { "value", static_cast<juce::int64> (1) << 40 } } },
                                nullptr);
            values.appendChild (
                { "Other",
                  { { "array", juce::Array<juce::var>{ 1, "two", juce::var(), juce::Array<juce::var>{ 3.5 } } },
                    { "binary", bytes },
                    { "undefined", juce::var::undefined() },
                    { "void", juce::var() } },
                  { juce::ValueTree ("Inner") } },
                nullptr);

            const auto ok = write (folder, "tap-a.bin", written (tapA)) && write (folder, "few.bin", written (few))
                            && write (folder, "values.bin", written (values));
            return ok;
        });
}
