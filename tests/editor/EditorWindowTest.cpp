// The editor in a real window on the X display, as a host shows it: it runs its display frames and
// paints through its window, and the mouse reaches it through the window's peer.
#include "EditorFixture.h"

#include "scene/TapSceneObject.h"

#include <cmath>

namespace quillop::test
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

class EditorWindow : public testing::Test
{
protected:
    EditorWindow()
    {
        processor.prepareToPlay (48000.0, 512);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoopFor (300);
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    // A point of the room in the editor's pixels.
    juce::Point<int> inEditor (float x, float y, float z)
    {
        auto& view = editor->getSceneEditor();
        return view.projectPoint (x, y, z).roundToInt() + view.getPosition();
    }

    // Taps around the room at different heights, A and B in one place (A drawn over B), a few of
    // them sounding, and tap H off.
    void spreadTaps()
    {
        for (size_t i = 2; i < processor.taps.size(); ++i)
        {
            const auto angle = 2.0f * pi * static_cast<float> (i) / 14.0f;
            setPosition (processor.taps[i], 0.75f * std::sin (angle), 0.75f * std::cos (angle),
                         static_cast<float> (i % 4) / 3.0f);
        }

        setPosition (processor.taps[0], -0.3f, 0.2f, 0.0f);
        setPosition (processor.taps[1], -0.3f, 0.2f, 0.0f);
        processor.taps[3].level = 1.0f;
        processor.taps[6].level = 0.1f;
        processor.taps[9].level = 0.5f;
        processor.taps[7].active->setValueNotifyingHost (0.0f);
        runMessageLoopFor (100);
    }

    tap::TapDelayProcessor processor;
    OpenEditor editor{ processor };
};

// Counts the pixels of the area that are close to the colour.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (coloursNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;

    return count;
}
}  // namespace

TEST_F (EditorWindow, OpensAt960By650WithTheRoomSeenFromTheTop)
{
    EXPECT_EQ (editor->getWidth(), 960);
    EXPECT_EQ (editor->getHeight(), 650);
    ASSERT_NE (editor->getPeer(), nullptr);
    EXPECT_EQ (editor->getSceneEditor().getViewMode(), trelm::SceneEditor::Top);
    EXPECT_TRUE (editor->getViewButton (trelm::SceneEditor::Top).getToggleState());

    const auto image = snapshot();

    // The header band, away from the logo.
    EXPECT_TRUE (coloursNear (image.getPixelAt (300, 2), juce::Colour (0xff555555), 0));

    // The logo at the header's left is silver, with nothing of its black left.
    const juce::Rectangle<int> logoArea (5, 5, 200, 38);
    EXPECT_GT (countNear (image, logoArea, juce::Colours::silver, 8), 500);
    EXPECT_EQ (countNear (image, logoArea, juce::Colours::black, 40), 0);

    // The room's corners where the projection puts them, drawn in the edge colour, and black
    // outside the room.
    for (const auto& corner : { inEditor (-1, 1, 0), inEditor (1, 1, 0), inEditor (1, -1, 0), inEditor (-1, -1, 0) })
        EXPECT_TRUE (colourNearPoint (image, corner, juce::Colours::silver, 40));

    EXPECT_EQ (inEditor (-1, 1, 0), juce::Point<int> (112, 181));
    EXPECT_EQ (inEditor (1, -1, 0), juce::Point<int> (448, 517));
    EXPECT_TRUE (coloursNear (image.getPixelAt (60, 300), juce::Colours::black, 0));

    // Sixteen taps at the room's centre: tap A's marker lies on top, its disc in its colour.
    EXPECT_TRUE (coloursNear (image.getPixelAt (265 + 7, 334 + 15), processor.taps[0].colour, 4));
}

TEST_F (EditorWindow, WritesScreenshotsOfTheFourViews)
{
    spreadTaps();
    auto top = snapshot();
    writeArtefact (top, "editor-top.png");

    // Tap A is drawn over tap B, which shares its place.
    const auto a = inEditor (-0.3f, 0.2f, 0.0f);
    EXPECT_TRUE (coloursNear (top.getPixelAt (a.x - 8, a.y), processor.taps[0].colour, 4));

    editor->getViewButton (trelm::SceneEditor::Orbit).triggerClick();
    runMessageLoopFor (200);
    ASSERT_EQ (editor->getSceneEditor().getViewMode(), trelm::SceneEditor::Orbit);
    ASSERT_FLOAT_EQ (editor->getSceneEditor().getCachedAzimuth(), 19.0f);

    const auto orbit = snapshot();
    writeArtefact (orbit, "editor-orbit.png");

    EXPECT_TRUE (editor->getViewButton (trelm::SceneEditor::Orbit).getToggleState());
    EXPECT_FALSE (editor->getViewButton (trelm::SceneEditor::Top).getToggleState());

    for (const auto& corner : { inEditor (-1, -1, 0), inEditor (1, -1, 0), inEditor (-1, -1, 1), inEditor (1, 1, 1) })
        EXPECT_TRUE (colourNearPoint (orbit, corner, juce::Colours::silver, 40));

    // From the side and from behind the room is a rectangle from floor to ceiling; the labels name
    // the walls the camera sees to its left and right.
    for (const auto& [mode, fileName] : { std::pair (trelm::SceneEditor::Side, "editor-side.png"),
                                          std::pair (trelm::SceneEditor::Rear, "editor-rear.png") })
    {
        editor->getViewButton (mode).triggerClick();
        runMessageLoopFor (200);
        const auto picture = snapshot();
        writeArtefact (picture, fileName);
        EXPECT_TRUE (colourNearPoint (picture, inEditor (0, -1, 1), juce::Colours::silver, 40)) << fileName;
        EXPECT_TRUE (colourNearPoint (picture, inEditor (1, 1, 0), juce::Colours::silver, 40)) << fileName;
    }
}

TEST_F (EditorWindow, DraggingTapAThroughTheWindowMovesItInOneGesture)
{
    auto& tapA = processor.taps[0];
    ParameterLog log ({ tapA.x, tapA.y, tapA.z });
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    const auto start = editor->getSceneEditor().objects[0]->getBounds().getCentre().toFloat()
                       + editor->getSceneEditor().getPosition().toFloat();
    auto time = juce::Time::currentTimeMillis();
    const auto send = [&] (juce::Point<float> position, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time += 20);
    };

    send (start, {});
    send (start, left);

    for (int step = 1; step <= 10; ++step)
        send (start + juce::Point<float> (2.0f, -10.0f) * static_cast<float> (step), left);

    send (start + juce::Point<float> (20.0f, -100.0f), {});
    runMessageLoopFor (50);

    // Top view: 168 px to one room unit, the room's centre at (280, 301) of the view.
    const auto end = start + juce::Point<float> (20.0f, -100.0f) - editor->getSceneEditor().getPosition().toFloat();
    EXPECT_NEAR (tapA.x->get(), (end.x - 280.0f) / 168.0f, 1.0e-4f);
    EXPECT_NEAR (tapA.y->get(), (301.0f - end.y) / 168.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (tapA.z->get(), 0.0f);
    EXPECT_EQ (log.gestures(), (std::vector<std::string>{ "begin X", "begin Y", "begin Z", "end X", "end Y", "end Z" }));
    EXPECT_GE (log.valueChanges(), 30);

    // The marker followed the tap (to the pixel: its place is the tap's projection, cut to whole
    // pixels).
    EXPECT_LE (editor->getSceneEditor().objects[0]->getBounds().getCentre().getDistanceFrom (end.toInt()), 1);
}

}  // namespace quillop::test
