// The table of files built into the plug-in and its two lookups.
#include "EditorFixture.h"

#include "editor/EmbeddedResourceLookup.h"

#include <cstring>
#include <string>
#include <vector>

namespace quillop::test
{
namespace
{
struct Resource
{
    const char* name;
    const char* fileName;
};

// The table's order.
const std::vector<Resource> table{
    { "QuillopLogo_svg", "Quillop-Logo.svg" },
    { "DMSansRegular_ttf", "DMSans-Regular.ttf" },
    { "DMSansBold_ttf", "DMSans-Bold.ttf" },
    { "DMSansExtraLight_ttf", "DMSans-ExtraLight.ttf" },
    { "RobotoBold_ttf", "Roboto-Bold.ttf" },
    { "RobotoItalic_ttf", "Roboto-Italic.ttf" },
    { "RobotoBoldItalic_ttf", "Roboto-BoldItalic.ttf" },
    { "RobotoLight_ttf", "Roboto-Light.ttf" },
    { "RobotoLightItalic_ttf", "Roboto-LightItalic.ttf" },
    { "RobotoRegular_ttf", "Roboto-Regular.ttf" },
    { "RobotoCondensedBold_ttf", "RobotoCondensed-Bold.ttf" },
    { "RobotoCondensedLight_ttf", "RobotoCondensed-Light.ttf" },
    { "RobotoCondensedRegular_ttf", "RobotoCondensed-Regular.ttf" },
    { "RobotoMonoBold_ttf", "RobotoMono-Bold.ttf" },
    { "RobotoMonoLight_ttf", "RobotoMono-Light.ttf" },
    { "RobotoMonoRegular_ttf", "RobotoMono-Regular.ttf" },
    { "trelm_logo_invert_svg", "trelm_logo_invert.svg" },
};
}  // namespace

// Checks the embedded table against the resource folder on disk: for each row, the name and
// file-name lists, the size and bytes that the byte lookup returns, and the reverse lookup to the
// file name.
TEST (EmbeddedResources, HoldsEveryFileWholeInTableOrderWithATrailingZero)
{
    // Asserted and not just expected: the loop below indexes both generated arrays up to
    // table.size(), so a shorter list would be read past its end.
    ASSERT_EQ (EmbeddedResources::namedResourceListSize, (int) table.size());

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& resource = table[i];
        EXPECT_STREQ (EmbeddedResources::namedResourceList[i], resource.name);
        EXPECT_STREQ (EmbeddedResources::originalFilenames[i], resource.fileName);

        // Starts at -1 so that a lookup that never writes the size fails the size check, because
        // no file has -1 bytes.
        int size = -1;
        const auto* bytes = EmbeddedResources::findResourceByName (resource.name, size);
        ASSERT_NE (bytes, nullptr) << resource.name;

        juce::MemoryBlock file;
        ASSERT_TRUE (juce::File (QUILLOP_RESOURCES_DIR).getChildFile (resource.fileName).loadFileAsData (file));
        EXPECT_EQ (size, (int) file.getSize()) << resource.name;
        EXPECT_EQ (std::memcmp (bytes, file.getData(), file.getSize()), 0) << resource.name;
        // Reads the byte just past the counted data: the embedded copy must end in a zero that the
        // reported size leaves out.
        EXPECT_EQ (bytes[size], 0) << resource.name;

        EXPECT_STREQ (EmbeddedResources::findResourceOriginalFileName (resource.name), resource.fileName);
    }

    // The logo is also reached directly.
    int size = 0;
    // Compares pointers, so the lookup must hand back the very array behind the named symbol, not
    // a copy of its bytes.
    EXPECT_EQ (EmbeddedResources::findResourceByName ("QuillopLogo_svg", size), EmbeddedResources::QuillopLogo_svg);
    EXPECT_EQ (size, EmbeddedResources::QuillopLogo_svgSize);
}

TEST (EmbeddedResources, LookupsFindNothingForNamesThatAreNotResourceNames)
{
    struct MissCase
    {
        const char* label;
        const char* name;
    };

    // The misses cover exact case matching, an empty name, a null pointer (which must be handled,
    // not dereferenced), and an original file name, which neither lookup accepts as a resource
    // name.
    for (const auto& c : { MissCase{ "other letter case", "quillopLogo_svg" }, MissCase{ "empty", "" },
                           MissCase{ "null", nullptr }, MissCase{ "a file name", "Roboto-Light.ttf" } })
    {
        // Any value other than 0 would do here: it shows that a miss overwrites the size with
        // zero.
        int size = 123;
        EXPECT_EQ (EmbeddedResources::findResourceByName (c.name, size), nullptr) << c.label;
        EXPECT_EQ (size, 0) << c.label;
        EXPECT_EQ (EmbeddedResources::findResourceOriginalFileName (c.name), nullptr) << c.label;
    }
}

TEST (EmbeddedResources, TheByteLookupComparesHashesOnly)
{
    // h = 31 h + c: one more in the first letter and 31 less in the second give the same hash.
    int size = 0;
    // 'Q'+1 is 'R', and 'u' (117) less 31 is 'V' (86), so the two changes cancel in the hash and
    // the byte lookup returns the logo.
    EXPECT_EQ (EmbeddedResources::findResourceByName ("RVillopLogo_svg", size), EmbeddedResources::QuillopLogo_svg);
    EXPECT_EQ (size, EmbeddedResources::QuillopLogo_svgSize);
    // The file-name lookup returns nothing for the same name, so only the byte lookup matches on
    // the hash alone.
    EXPECT_EQ (EmbeddedResources::findResourceOriginalFileName ("RVillopLogo_svg"), nullptr);
}

TEST (EmbeddedResources, TheLogoIsAMarkInBlackOnly)
{
    auto logo = juce::Drawable::createFromImageData (EmbeddedResources::QuillopLogo_svg,
                                                     (size_t) EmbeddedResources::QuillopLogo_svgSize);
    ASSERT_NE (logo, nullptr);
    EXPECT_FALSE (logo->getDrawableBounds().isEmpty());

    // Recoloured, nothing of it stays black.
    logo->replaceColour (juce::Colours::black, juce::Colours::silver);
    // The final argument clears the image to transparent, so untouched pixels have zero alpha and
    // are not counted below.
    juce::Image image (juce::Image::ARGB, 300, 80, true);
    {
        juce::Graphics g (image);
        logo->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    int silver = 0, dark = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            // Only fully opaque pixels are counted, so anti-aliased edges blended with the
            // transparent background count as neither silver nor dark.
            if (pixel.getAlpha() == 255)
                (coloursNear (pixel, juce::Colours::silver, 0) ? silver : dark) += 1;
        }

    EXPECT_GT (silver, 1000);
    EXPECT_EQ (dark, 0);
}

}  // namespace quillop::test
