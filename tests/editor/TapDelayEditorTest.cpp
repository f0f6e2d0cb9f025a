// The plug-in window without a screen: its layout, the view buttons, tap selection and painting.
#include "EditorFixture.h"

#include "scene/TapSceneObject.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quillop::test
{
namespace
{
using trelm::SceneEditor;

class Editor : public testing::Test
{
protected:
    std::vector<bool> litButtons()
    {
        std::vector<bool> lit;

        for (auto mode : { SceneEditor::Top, SceneEditor::Side, SceneEditor::Rear, SceneEditor::Orbit })
            lit.push_back (editor->getViewButton (mode).getToggleState());

        return lit;
    }

    tap::TapDelayProcessor processor;
    OpenEditor editor{ processor };
};

struct LayoutCase
{
    int width, height;
    juce::Rectangle<int> scene, list, details, meters, top, side, rear, orbit;
};

void prepare (tap::TapDelayProcessor& processor, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (output);
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (48000.0, 512);
}
}  // namespace

TEST_F (Editor, OpensResizableAt960By650AndTurnsToTheTopViewOnceTheMessageLoopRuns)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 960, 650));
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (editor->getSceneEditor().objects.size(), 16u);

    // Before the posted click on "Top": the camera looks down in Orbit mode, nothing is lit.
    EXPECT_EQ (editor->getSceneEditor().getViewMode(), SceneEditor::Orbit);
    EXPECT_EQ (litButtons(), (std::vector<bool>{ false, false, false, false }));

    dispatchPendingMessages();
    EXPECT_EQ (editor->getSceneEditor().getViewMode(), SceneEditor::Top);
    EXPECT_EQ (litButtons(), (std::vector<bool>{ true, false, false, false }));
    EXPECT_EQ (editor->getViewButton (SceneEditor::Top).getButtonText(), "Top");

    // Each button jumps to its view and lights alone.
    editor->getViewButton (SceneEditor::Rear).triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (editor->getSceneEditor().getViewMode(), SceneEditor::Rear);
    EXPECT_EQ (litButtons(), (std::vector<bool>{ false, false, true, false }));

    // Clicking the lit button puts it out and leaves the view.
    editor->getViewButton (SceneEditor::Rear).triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (editor->getSceneEditor().getViewMode(), SceneEditor::Rear);
    EXPECT_EQ (litButtons(), (std::vector<bool>{ false, false, false, false }));

    // Orbiting the camera by hand lights "Orbit".
    auto& view = editor->getSceneEditor();
    view.mouseDown (mouseEvent (view, { 100, 100 }, right));
    view.mouseDrag (mouseEvent (view, { 120, 100 }, right));
    EXPECT_EQ (litButtons(), (std::vector<bool>{ false, false, false, true }));
}

TEST_F (Editor, LaysOutEveryPartForAnyWindowSize)
{
    // Twelve meters, as for the default 7.1.4 output.
    processor.prepareToPlay (48000.0, 512);
    editor->handleDisplayFrame();
    ASSERT_EQ (editor->getMeters().getNumChannels(), 12);

    const std::vector<LayoutCase> cases{
        { 960, 650, { 0, 48, 560, 602 }, { 560, 48, 400, 362 }, { 560, 410, 400, 240 }, { 235, 550, 325, 100 },
          { 110, 53, 80, 25 }, { 195, 53, 80, 25 }, { 280, 53, 80, 25 }, { 365, 53, 65, 25 } },
        // The column takes the whole of a narrow window; the room and the meters have no width and the
        // buttons lie partly outside.
        { 400, 650, { 0, 48, 0, 602 }, { 0, 48, 400, 362 }, { 0, 410, 400, 240 }, { 0, 550, 0, 100 },
          { -170, 53, 80, 25 }, { -85, 53, 80, 25 }, { 0, 53, 80, 25 }, { 85, 53, 65, 25 } },
        // Low: the details take all the height below the header, the list none.
        { 961, 288, { 0, 48, 561, 240 }, { 561, 48, 400, 0 }, { 561, 48, 400, 240 }, { 236, 188, 325, 100 },
          { 110, 53, 80, 25 }, { 195, 53, 80, 25 }, { 280, 53, 80, 25 }, { 365, 53, 65, 25 } },
        // Lower than the header: nothing below it.
        { 960, 30, { 0, 30, 560, 0 }, { 560, 30, 400, 0 }, { 560, 30, 400, 0 }, { 235, 30, 325, 0 },
          { 110, 53, 80, 25 }, { 195, 53, 80, 25 }, { 280, 53, 80, 25 }, { 365, 53, 65, 25 } },
    };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        const auto size = std::to_string (c.width) + " x " + std::to_string (c.height);
        EXPECT_EQ (editor->getSceneEditor().getBounds(), c.scene) << size;
        EXPECT_EQ (editor->getTapList().getBounds(), c.list) << size;
        EXPECT_EQ (editor->getTapDetails().getBounds(), c.details) << size;
        EXPECT_EQ (editor->getMeters().getBounds(), c.meters) << size;
        EXPECT_EQ (editor->getViewButton (SceneEditor::Top).getBounds(), c.top) << size;
        EXPECT_EQ (editor->getViewButton (SceneEditor::Side).getBounds(), c.side) << size;
        EXPECT_EQ (editor->getViewButton (SceneEditor::Rear).getBounds(), c.rear) << size;
        EXPECT_EQ (editor->getViewButton (SceneEditor::Orbit).getBounds(), c.orbit) << size;
    }

    // At the default size nine rows of 40 px show whole.
    editor->setSize (960, 650);
    EXPECT_EQ (editor->getTapList().getRowHeight(), 40);
    EXPECT_EQ (editor->getTapList().getRowContainingPosition (10, 9 * 40 - 1), 8);
    EXPECT_GE (editor->getTapList().getHeight(), 9 * 40);

    // A larger window places the markers for the larger room: the centre of an 800 x 752 view.
    dispatchPendingMessages();
    editor->setSize (1200, 800);
    EXPECT_EQ (editor->getSceneEditor().objects[0]->getBounds().getCentre(), juce::Point<int> (400, 376));
}

TEST_F (Editor, MakesNoMetersBeforeTheFirstPreparationButTakesTheLevelsEveryFrame)
{
    processor.outputLevels[0] = 0.5f;
    editor->handleDisplayFrame();
    EXPECT_EQ (editor->getMeters().getNumChannels(), 0);
    EXPECT_EQ (editor->getMeters().getBounds(), juce::Rectangle<int> (535, 550, 25, 100));
    EXPECT_FLOAT_EQ (processor.outputLevels[0], 0.0f);
}

TEST_F (Editor, HandsEachFramesPeaksToAMeterPerOutputChannel)
{
    struct OutputCase
    {
        juce::AudioChannelSet output;
        int width;
    };

    for (const auto& c : { OutputCase{ juce::AudioChannelSet::stereo(), 75 },
                           OutputCase{ juce::AudioChannelSet::create9point1point6(), 425 },
                           OutputCase{ juce::AudioChannelSet::create7point1point4(), 325 } })
    {
        prepare (processor, c.output);
        editor->handleDisplayFrame();
        auto& panel = editor->getMeters();
        ASSERT_EQ (panel.getNumChannels(), c.output.size());
        EXPECT_EQ (panel.getWidth(), c.width);

        // The same channels next frame: the same meters.
        auto* first = panel.getMeter (0);
        editor->handleDisplayFrame();
        EXPECT_EQ (panel.getMeter (0), first);
    }

    // Each slot is taken and left at 0; a peak above full scale reaches its meter as it is, and the
    // slots beyond the channels are emptied too.
    processor.outputLevels[3] = 1.5f;
    processor.outputLevels[20] = 0.7f;
    editor->handleDisplayFrame();
    EXPECT_FLOAT_EQ (editor->getMeters().getMeter (3)->getPendingLevel(), 1.5f);
    EXPECT_FLOAT_EQ (processor.outputLevels[3], 0.0f);
    EXPECT_FLOAT_EQ (processor.outputLevels[20], 0.0f);

    // Other channels of the same count: the meters follow the channels.
    for (const auto& output : { juce::AudioChannelSet::create7point0point6(), juce::AudioChannelSet::create9point0point4() })
    {
        prepare (processor, output);
        editor->handleDisplayFrame();
        ASSERT_EQ (editor->getMeters().getNumChannels(), 13);

        for (int i = 0; i < 13; ++i)
            EXPECT_EQ (editor->getMeters().getMeter (i)->getChannelType(), output.getTypeOfChannel (i));
    }
}

TEST (EditorOutputChannels, AreReadWholeWhilePreparationsRunOnAnotherThread)
{
    // A host preparing on its own thread, alternating between two layouts, while the editor reads
    // the prepared channels every frame.
    tap::TapDelayProcessor processor;
    std::atomic<bool> running{ true };
    std::thread host (
        [&]
        {
            for (int i = 0; running; ++i)
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (juce::AudioChannelSet::mono());
                layout.outputBuses.add (i % 2 == 0 ? juce::AudioChannelSet::stereo()
                                                   : juce::AudioChannelSet::create7point1point4());
                processor.setBusesLayout (layout);
                processor.prepareToPlay (48000.0, 64);
            }
        });

    for (int i = 0; i < 2000; ++i)
    {
        const auto channels = processor.getPreparedOutputChannels();
        const auto whole = channels.isDisabled() || channels == juce::AudioChannelSet::stereo()
                           || channels == juce::AudioChannelSet::create7point1point4();
        ASSERT_TRUE (whole) << channels.getDescription();
    }

    running = false;
    host.join();
}

TEST_F (Editor, SelectsATapInTheListTheDetailsAndTheRoom)
{
    auto& view = editor->getSceneEditor();
    EXPECT_EQ (view.getChildComponent (15), view.objects[0].get());
    EXPECT_EQ (editor->getTapList().getSelectedRow(), 0);
    EXPECT_EQ (editor->getTapDetails().tapIndex, 0u);

    editor->selectTap (7);
    EXPECT_EQ (view.getChildComponent (15), view.objects[7].get());
    EXPECT_EQ (editor->getTapList().getSelectedRow(), 7);
    EXPECT_EQ (editor->getTapDetails().tapIndex, 7u);

    // Only taps A to P.
    for (auto index : { -1, 16, 1000 })
    {
        editor->selectTap (index);
        EXPECT_EQ (view.getChildComponent (15), view.objects[7].get()) << "index " << index;
        EXPECT_EQ (editor->getTapList().getSelectedRow(), 7) << "index " << index;
        EXPECT_EQ (editor->getTapDetails().tapIndex, 7u) << "index " << index;
    }

    // Pressing a marker selects its tap.
    auto& marker = *view.objects[11];
    marker.mouseDown (mouseEvent (marker, { 15, 15 }));
    marker.mouseUp (mouseEvent (marker, { 15, 15 }, {}));
    EXPECT_EQ (view.getChildComponent (15), &marker);
    EXPECT_EQ (editor->getTapList().getSelectedRow(), 11);
    EXPECT_EQ (editor->getTapDetails().tapIndex, 11u);
}

TEST_F (Editor, PaintsTheHeaderTheColumnAndTheSilverLogo)
{
    dispatchPendingMessages();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());

    EXPECT_TRUE (coloursNear (image.getPixelAt (300, 2), juce::Colour (0xff555555), 0));
    EXPECT_TRUE (coloursNear (image.getPixelAt (760, 560), juce::Colour (0xff3c3c3c), 0));
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 100), juce::Colours::black, 0));

    // The logo fills the header's height at its left edge: 38 px high from y = 5.
    ASSERT_NE (editor->getLogo(), nullptr);
    int silverRows = 0;

    for (int y = 0; y < 48; ++y)
        for (int x = 5; x < 200; ++x)
            if (coloursNear (image.getPixelAt (x, y), juce::Colours::silver, 4))
            {
                EXPECT_GE (y, 5);
                EXPECT_LT (y, 43);
                ++silverRows;
                break;
            }

    EXPECT_GE (silverRows, 36);
}

TEST (EditorLogo, DataThatIsNoImageGivesNoLogo)
{
    const char garbage[] = "not an image";
    EXPECT_EQ (tap::TapDelayEditor::createLogo (garbage, (int) sizeof (garbage)), nullptr);
    EXPECT_EQ (tap::TapDelayEditor::createLogo (nullptr, 10), nullptr);
    EXPECT_EQ (tap::TapDelayEditor::createLogo (garbage, 0), nullptr);
}

}  // namespace quillop::test
