// The library's base classes: layout metrics from its look-and-feel, colour defaults that a
// look-and-feel overrides, and mouse events handed to callbacks.
#include "EditorFixture.h"

#include "editor/BaseComponent.h"
#include "editor/Look.h"
#include "editor/MouseAttachment.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quillop::test
{
namespace
{
bool operator== (const trelm::LayoutMetrics& a, const trelm::LayoutMetrics& b)
{
    return std::memcmp (&a, &b, sizeof (trelm::LayoutMetrics)) == 0;
}

/** A look of the library with metrics of its own and one colour id specified. */
class WideLook : public trelm::Look
{
public:
    static constexpr int specifiedId = 0x7a00001;

    WideLook() { setColour (specifiedId, juce::Colours::orange); }

    trelm::LayoutMetrics getLayoutMetrics() const override
    {
        trelm::LayoutMetrics wide;
        wide.margin = 12;
        wide.fontHeight = 20.0f;
        return wide;
    }
};

/** Restores JUCE's own default look-and-feel when it goes. */
struct DefaultLook
{
    explicit DefaultLook (juce::LookAndFeel* look) { juce::LookAndFeel::setDefaultLookAndFeel (look); }
    ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};
}  // namespace

TEST (BaseComponent, TakesItsMetricsFromALibraryLookInForceWhenMade)
{
    trelm::BaseComponent plain;
    const trelm::LayoutMetrics defaults{ 5, 10, 25, 50, 2, 100, 25, 1, 8, 16.0f, 1.0f, 0.2f };
    EXPECT_TRUE (plain.metrics == defaults);

    WideLook look;
    DefaultLook scope (&look);
    trelm::BaseComponent styled;
    EXPECT_TRUE (styled.metrics == look.getLayoutMetrics());

    // Taken once: a look set later changes nothing.
    plain.setLookAndFeel (&look);
    EXPECT_TRUE (plain.metrics == defaults);
    plain.setLookAndFeel (nullptr);
}

TEST (BaseComponent, ColourDefaultsGiveWayToTheLookAndFeel)
{
    constexpr int unspecifiedId = 0x7a00002;

    struct ColourCase
    {
        const char* label;
        int colourId;
        std::optional<juce::Colour> ownBefore;
        juce::Colour expected;
    };

    const std::vector<ColourCase> cases{
        // The look's colour wins; a colour of the component's own stays untouched.
        { "specified by the look", WideLook::specifiedId, std::nullopt, juce::Colours::orange },
        { "specified, with an own colour", WideLook::specifiedId, juce::Colours::blue, juce::Colours::blue },
        { "unspecified", unspecifiedId, std::nullopt, juce::Colours::red },
        // Only the look is asked: an own colour is replaced.
        { "unspecified, with an own colour", unspecifiedId, juce::Colours::blue, juce::Colours::red },
    };

    WideLook look;

    for (const auto& c : cases)
    {
        trelm::BaseComponent component;
        component.setLookAndFeel (&look);

        if (c.ownBefore)
            component.setColour (c.colourId, *c.ownBefore);

        component.setColourIfUnset (c.colourId, juce::Colours::red);
        EXPECT_EQ (component.findColour (c.colourId), c.expected) << c.label;
        component.setLookAndFeel (nullptr);
    }
}

TEST (MouseAttachment, HandsOnlyTheWatchedComponentsEventsToTheCallbacksThatAreSet)
{
    juce::Component watched, child;
    watched.setBounds (0, 0, 200, 200);
    watched.addAndMakeVisible (child);
    child.setBounds (100, 100, 50, 50);

    std::vector<std::string> calls;
    auto attachment = std::make_unique<trelm::MouseAttachment> (watched);
    attachment->onMouseUp = [&] (const juce::MouseEvent&) { calls.push_back ("up"); };

    // Through real dispatch: the component on the desktop, the mouse through its window.
    watched.addToDesktop (0);
    watched.setVisible (true);
    auto* peer = watched.getPeer();
    ASSERT_NE (peer, nullptr);
    auto time = juce::Time::currentTimeMillis();
    const auto click = [&] (juce::Point<float> position)
    {
        for (auto mods : { juce::ModifierKeys(), left, juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time += 500);
    };

    // A click on the child is not the watched component's.
    click ({ 120, 120 });
    EXPECT_TRUE (calls.empty());

    // A click on the component: presses, moves, entries and exits have no callback here.
    click ({ 20, 20 });
    EXPECT_EQ (calls, (std::vector<std::string>{ "up" }));

    attachment->onMouseDown = [&] (const juce::MouseEvent&) { calls.push_back ("down"); };
    attachment->onMouseMove = [&] (const juce::MouseEvent&) { calls.push_back ("move"); };
    click ({ 30, 20 });
    EXPECT_EQ (calls, (std::vector<std::string>{ "up", "move", "down", "up" }));

    // The component may go first.
    watched.removeFromDesktop();
    auto gone = std::make_unique<juce::Component>();
    trelm::MouseAttachment outlasting (*gone);
    gone.reset();
    EXPECT_EQ (outlasting.component.get(), nullptr);
}

TEST (Look, IsALookAndFeelThatCanBeMade)
{
    trelm::Look look;
    juce::LookAndFeel& base = look;
    EXPECT_NE (dynamic_cast<trelm::Look*> (&base), nullptr);
    EXPECT_EQ (look.getLayoutMetrics().margin, 5);
}

}  // namespace quillop::test
