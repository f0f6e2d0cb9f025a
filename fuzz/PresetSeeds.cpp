// Writes the seed inputs of PresetFuzzer into the folder given as the only argument: a preset
// saved from a fresh processor, cut down to tap A's parameters (the fuzzer takes inputs of up to
// 8 KiB, and a whole preset is ten times that), a preset of a part of the parameters, and odd
// ones: values that are no finite number, nodes that name no parameter or name one twice, repeated
// attributes, files that are no preset, and text that the loader must not hand to the XML parser.
#include "SeedWriter.h"

#include <iterator>

namespace
{
bool write (const juce::File& folder, const char* name, const juce::String& text)
{
    return folder.getChildFile (name).replaceWithText (text, false, false, "\n");
}

// JUCE's own encoding of a binary property in XML: the attribute "base64:" + name.
juce::String binaryAttribute (const char* name, const juce::String& bytes)
{
    const juce::MemoryBlock block (bytes.toRawUTF8(), bytes.getNumBytesAsUTF8());
    return "base64:" + juce::String (name) + "=\"" + block.toBase64Encoding() + "\"";
}

// Every twentieth parameter, each set to three quarters of its range.
juce::String partialPreset (tap::TapDelayProcessor& processor)
{
    juce::ValueTree preset ("Quillop");
    preset.setProperty ("preset_version", "0.2.0", nullptr);
    preset.setProperty ("product_name", "Quillop", nullptr);
    preset.setProperty ("preset_name", "Partial", nullptr);

    const auto& all = processor.getParameters();

    for (int i = 0; i < all.size(); i += 20)
    {
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[i]))
            preset.appendChild (
                { "PARAM", { { "id", parameter->paramID }, { "value", parameter->convertFrom0to1 (0.75f) } } },
                nullptr);
    }

    return preset.toXmlString();
}

const char* const oddValues = R"(<?xml version="1.0" encoding="UTF-8"?>
<Quillop preset_version="0.2.0" product_name="Quillop" preset_name="Odd values">
  <PARAM id="Tap-A-X" value="nan"/>
  <PARAM id="Tap-A-Y" value="-inf"/>
  <PARAM id="Tap-A-Z" value="1e39"/>
  <PARAM id="Tap-A-Output" value="abc"/>
  <PARAM id="Tap-A-Input-0" value=""/>
  <PARAM id="Tap-A-Input-Time-0" value=" 1500 "/>
  <PARAM id="Tap-A-Input-from-B" value="+5"/>
  <PARAM id="Tap-A-Time-from-B" value="5000"/>
  <PARAM id="Tap-A-Feedback-0" value="-1e30"/>
  <PARAM id="Tap-A-Feedback-Time-0" value="0x10"/>
  <PARAM id="Tap-A-Active" value="0"/>
  <PARAM id="Tap-A-Feedback-Time-1" value="1e-45"/>
  <PARAM id="Tap-B-Y"/>
</Quillop>
)";

const char* const notPresets[] = {
    R"(<Quillop preset_version="0.2.0" product_name="Quillop"><PARAM id="Tap-A-X" value="0.9"/></Quillop>)",
    R"(<Quillop preset_version="0.2.0" product_name="Quillop" preset_name=""><PARAM id="Tap-A-X" value="0.9"/></Quillop>)",
    R"(<Quillop preset_name="Unclosed"><PARAM id="Tap-A-X" value="0.9">)",
    "Quillop preset_name=\"No markup\"",
};

// A DTD entity and nesting deeper than any preset.
const char* const guarded = R"(<?xml version="1.0"?>
<!DOCTYPE Quillop [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>
<Quillop preset_name="&b;"><PARAM id="Tap-A-X" value="0.5"/></Quillop>
)";

juce::String deeplyNested()
{
    juce::String text ("<Quillop preset_name=\"Deep\">");

    for (int i = 0; i < 40; ++i)
        text << "<Level n=\"" << i << "\">";

    for (int i = 0; i < 40; ++i)
        text << "</Level>";

    return text + "<PARAM id=\"Tap-A-X\" value=\"0.5\"/></Quillop>";
}

juce::String oddStructure()
{
    return R"(<Preset preset_name="Odd structure" colour="red" id="root">
  <PARAM value="0.25" id="Tap-C-X"/>
  <PARAM id="No-Such-Parameter" value="1"/>
  <PARAM value="0.75"/>
  <PARAM/>
  <PARAM id="Tap-C-Z" value="0.5"><PARAM id="Tap-C-Output" value="-6"/><Extra a="1"><Inner/></Extra></PARAM>
  <PARAM )" + binaryAttribute ("id", "Tap-D-X")
           + R"( value="0.5"/>
  <PARAM id="Tap-D-Y" )"
           + binaryAttribute ("value", "0.5") + R"(/>
  <Other id="Tap-C-Active" value="0"><Inner b="2"/></Other>
  <Other/>
  <preset_data preset_name="x" preset_id="3"/>
  <Extra/>
</Preset>
)";
}

const char* const repeatedAttributes = R"(<Quillop preset_name="Twice" product_name="Quillop" preset_name="Again">
  <PARAM id="Tap-E-X" value="0.5" id="Tap-E-Y"/>
  <PARAM id="Tap-E-Z" value="0.5" value="nan"/>
</Quillop>
)";
}  // namespace

int main (int argc, char** argv)
{
    return quillop::fuzz::runSeedWriter (
        argc, argv,
        [] (const juce::File& folder, tap::TapDelayProcessor& processor)
        {
            // Saved as the program saves every preset, then cut down to tap A's parameters.
            const auto saved = folder.getChildFile ("tap-a.tappreset");
            processor.presetManager.savePreset (saved);
            auto preset = juce::parseXML (saved);

            if (preset == nullptr)
                return false;

            for (auto* child = preset->getFirstChildElement(); child != nullptr;)
            {
                auto* next = child->getNextElement();

                if (! child->getStringAttribute ("id").startsWith ("Tap-A-"))
                    preset->removeChildElement (child, true);

                child = next;
            }

            auto ok = preset->writeTo (saved) && write (folder, "partial.tappreset", partialPreset (processor))
                      && write (folder, "odd-values.tappreset", oddValues)
                      && write (folder, "odd-structure.tappreset", oddStructure())
                      && write (folder, "repeated-attributes.tappreset", repeatedAttributes)
                      && write (folder, "guarded-entities.tappreset", guarded)
                      && write (folder, "guarded-nesting.tappreset", deeplyNested());

            for (int i = 0; i < static_cast<int> (std::size (notPresets)); ++i)
                ok = ok
                     && write (folder, ("not-a-preset-" + juce::String (i) + ".tappreset").toRawUTF8(), notPresets[i]);

            return ok;
        });
}
