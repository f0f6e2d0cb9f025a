// The editor in a real window on the X display, as a host shows it: it runs its display frames and
// paints through its window, and the mouse reaches it through the window's peer.
#include "EditorFixture.h"

#include "scene/TapSceneObject.h"

#include <cmath>
#include <string>
#include <vector>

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

    // Presses and releases the left button at a point of the window, as the mouse would.
    void click (juce::Point<float> position, int clicks = 1)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);

        for (int i = 0; i < clicks; ++i)
            for (auto mods : { juce::ModifierKeys(), left, juce::ModifierKeys() })
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, time += 30);
    }

    // Blocks of a sine on the input, sent on by tap A at full level, as the host's audio would.
    void playThroughTapA (int blocks)
    {
        auto& send = processor.taps[0].inputSends[0];
        send.gain->setValueNotifyingHost (send.gain->convertTo0to1 (0.0f));
        juce::AudioBuffer<float> buffer (12, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();

            for (int i = 0; i < 512; ++i)
                buffer.setSample (0, i, 0.7f * std::sin (0.03f * static_cast<float> (block * 512 + i)));

            processor.processBlock (buffer, midi);
        }
    }

    tap::TapDelayProcessor processor;
    OpenEditor editor{ processor };
    juce::int64 time = juce::Time::currentTimeMillis();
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

TEST_F (EditorWindow, ShowsTheWholeWindowWithMetersThatLightWithTheAudio)
{
    // The display frames have made a meter per channel of the 7.1.4 output.
    auto& panel = editor->getMeters();
    ASSERT_EQ (panel.getNumChannels(), 12);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (235, 550, 325, 100));

    playThroughTapA (20);
    runMessageLoopFor (150);
    const auto image = snapshot();
    writeArtefact (image, "editor-window.png");

    // The list's rows: tap A's selected square in its colour, the row's background dark grey; the
    // details: the badge of tap A and the window's column colour beside the single input strip.
    EXPECT_TRUE (coloursNear (image.getPixelAt (568, 68), processor.taps[0].colour, 2));
    EXPECT_TRUE (coloursNear (image.getPixelAt (560 + 300, 48 + 36), juce::Colours::darkgrey, 0));
    EXPECT_TRUE (coloursNear (image.getPixelAt (560 + 330, 410 + 10), processor.taps[0].colour, 2));
    EXPECT_TRUE (coloursNear (image.getPixelAt (760, 560), juce::Colour (0xff3c3c3c), 0));

    // The meters light up where the panel lies.
    int lit = 0;

    for (int y = 550; y < 650; ++y)
        for (int x = 260; x < 560; ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getGreen() > 80 && pixel.getRed() < 60)
                ++lit;

    EXPECT_GT (lit, 200);

    // Tap A in the middle of the floor sounds from the side speakers; a double click on the panel
    // clears their peak holds.
    const auto lss = juce::AudioChannelSet::create7point1point4().getChannelIndexForType (juce::AudioChannelSet::leftSurroundSide);
    ASSERT_GT (panel.getMeter (lss)->getPeakHoldDb(), -12.0f);
    EXPECT_FLOAT_EQ (panel.getMeter (0)->getPeakHoldDb(), meters::floorDb);
    click ({ 400.0f, 600.0f }, 2);
    EXPECT_FLOAT_EQ (panel.getMeter (lss)->getPeakHoldDb(), meters::floorDb);
}

TEST_F (EditorWindow, ShowsTheSendStripsOfEachPage)
{
    // The tap-to-tap strips in the colours of their source taps, the feedback strips one per output
    // channel, their caption bands along the bottom of the page.
    auto& details = editor->getTapDetails();
    const auto captionY = details.getY() + details.getHeight() - 1 - 8 - 2 - 12;

    details.setCurrentTabIndex (1);
    runMessageLoopFor (50);
    auto picture = snapshot();
    writeArtefact (picture, "editor-taps.png");

    for (int j = 0; j < 5; ++j)
        EXPECT_TRUE (coloursNear (picture.getPixelAt (561 + 70 * j + 10, captionY), processor.taps[(size_t) j].colour, 2))
            << "strip " << j;

    details.setCurrentTabIndex (3);
    runMessageLoopFor (50);
    picture = snapshot();
    writeArtefact (picture, "editor-feedback.png");
    EXPECT_TRUE (coloursNear (picture.getPixelAt (561 + 70 * 4 + 10, captionY), juce::Colours::darkgrey, 2));
}

TEST_F (EditorWindow, ShowsThePresetBarAndItsDeleteConfirmation)
{
    // A user preset, selected and unchanged.
    auto& manager = processor.presetManager;
    const auto file = manager.getUserPresetFolder().getChildFile ("Warm Hall.tappreset");
    manager.savePreset (file);
    dispatchPendingMessages();
    auto& bar = editor->getPresetBar();
    const auto barArea = bar.getBounds();
    EXPECT_EQ (barArea, juce::Rectangle<int> (565, 5, 390, 38));

    const auto silverIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (coloursNear (image.getPixelAt (x, y), juce::Colours::silver, 10))
                    ++count;

        return count;
    };

    auto image = snapshot();
    writeArtefact (image.getClippedImage (barArea), "preset-bar.png");
    EXPECT_TRUE (coloursNear (image.getPixelAt (565 + 250, 5 + 6), juce::Colours::darkslategrey, 0));
    EXPECT_GT (silverIn (image, { 565, 5, 19, 38 }), 40);
    EXPECT_GT (silverIn (image, { 565 + 371, 5, 19, 38 }), 40);
    EXPECT_EQ (bar.presetBox.getText(), "Warm Hall");

    // Deleting asks first: "Sure?" with the cancel and confirm pictures in the box's place.
    bar.deleteCurrentPreset();
    image = snapshot();
    writeArtefact (image.getClippedImage (barArea), "preset-bar-confirming.png");
    EXPECT_FALSE (coloursNear (image.getPixelAt (565 + 250, 5 + 6), juce::Colours::darkslategrey, 8));
    EXPECT_GT (silverIn (image, bar.cancelButton->getBounds() + barArea.getPosition()), 20);
    EXPECT_GT (silverIn (image, bar.confirmButton->getBounds() + barArea.getPosition()), 20);

    // A click on the label puts the box back and keeps the preset.
    click (barArea.getPosition().toFloat() + juce::Point<float> (195.0f, 19.0f));
    EXPECT_TRUE (bar.presetBox.isVisible());
    EXPECT_TRUE (file.existsAsFile());
    file.deleteFile();
}

TEST_F (EditorWindow, AClickOnARowSelectsItsTapEverywhere)
{
    // Row F, on its level bar.
    click ({ 560.0f + 290.0f, 48.0f + 5.0f * 40.0f + 20.0f });

    EXPECT_EQ (editor->getTapList().getSelectedRow(), 5);
    EXPECT_EQ (editor->getTapDetails().tapIndex, 5u);
    auto& view = editor->getSceneEditor();
    EXPECT_EQ (view.getChildComponent (view.getNumChildComponents() - 1), view.objects[5].get());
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
