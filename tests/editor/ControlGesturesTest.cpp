// The sliders, knobs and faders bound to parameters, as the host sees them: each drag is one
// gesture, and a gesture still open when the control goes or is bound to another tap mid-drag
// ends on the parameter it began on, once.
#include "EditorFixture.h"
#include "GestureCount.h"

#include "editor/TapDetails.h"
#include "editor/TapList.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace quillop::test
{
namespace
{
using Counts = GestureCount::Counts;

tap::TapListItem& rowOf (tap::TapDelayEditor& editor, int row)
{
    auto* item = dynamic_cast<tap::TapListItem*> (editor.getTapList().getComponentForRowNumber (row));
    EXPECT_NE (item, nullptr);
    return *item;
}

tap::TapSendPage& pageOf (tap::TapDelayEditor& editor, int tab)
{
    return *dynamic_cast<tap::TapSendPage*> (editor.getTapDetails().getTabContentComponent (tab));
}

// A pointer event on the slider after a press at its centre: moved there with the button held, or
// let go there.
juce::MouseEvent draggedTo (juce::Slider& slider, juce::Point<float> position, bool held = true)
{
    return mouseEvent (slider, position, held ? left : juce::ModifierKeys(), 1,
                       slider.getLocalBounds().getCentre().toFloat());
}

// Presses the slider at its centre and drags it a little, as a pointer would.
void pressAndDrag (juce::Slider& slider)
{
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouseEvent (slider, centre));
    slider.mouseDrag (draggedTo (slider, centre + juce::Point<float> (12.0f, -12.0f)));
}

void release (juce::Slider& slider)
{
    slider.mouseUp (draggedTo (slider, slider.getLocalBounds().getCentre().toFloat(), false));
}

struct BoundControl
{
    const char* label;
    std::function<juce::Slider& (tap::TapDelayEditor&)> control;
    const char* parameter;
};

const BoundControl boundControls[] = {
    { "tap A's X slider in the list", [] (auto& e) -> juce::Slider& { return rowOf (e, 0).xSlider; }, "Tap-A X" },
    { "tap A's output knob in the list", [] (auto& e) -> juce::Slider& { return rowOf (e, 0).outputKnob; },
      "Tap-A Output" },
    { "the input strip's gain fader", [] (auto& e) -> juce::Slider& { return pageOf (e, 0).strips[0]->gainFader; },
      "Tap-A Input-0" },
    { "the first feedback strip's time bar",
      [] (auto& e) -> juce::Slider& { return pageOf (e, 3).strips[0]->timeBar; }, "Tap-A Feedback-Time-0" },
};
}  // namespace

TEST (ControlGestures, ADragIsOneGestureAndClosingTheEditorMidDragEndsIt)
{
    for (const auto& c : boundControls)
    {
        tap::TapDelayProcessor processor;
        GestureCount count (processor);
        std::optional<OpenEditor> editor (std::in_place, processor);
        auto& control = c.control (**editor);

        pressAndDrag (control);
        release (control);
        EXPECT_EQ (count.counts(), (Counts{ { c.parameter, { 1, 1 } } })) << c.label << ": a whole drag";

        pressAndDrag (control);
        EXPECT_EQ (count.counts(), (Counts{ { c.parameter, { 2, 1 } } })) << c.label << ": mid-drag";

        editor.reset();
        EXPECT_EQ (count.counts(), (Counts{ { c.parameter, { 2, 2 } } })) << c.label << ": closed mid-drag";
    }
}

TEST (ControlGestures, ARowBoundToAnotherTapMidDragEndsTheOldTapsGestureAndLeavesTheNewTapAlone)
{
    tap::TapDelayProcessor processor;
    GestureCount count (processor);
    OpenEditor editor (processor);
    auto& list = editor->getTapList();
    auto& row = rowOf (*editor, 0);
    auto& tapD = processor.taps[3];
    tapD.x->setValueNotifyingHost (tapD.x->convertTo0to1 (-0.5f));

    pressAndDrag (row.xSlider);
    const auto afterFirstStep = processor.taps[0].x->get();

    // The list refreshes the row with the tap it shows: the drag goes on.
    ASSERT_EQ (list.refreshComponentForRow (0, true, &row), &row);
    row.xSlider.mouseDrag (draggedTo (row.xSlider, { 5.0f, 5.0f }));
    EXPECT_NE (processor.taps[0].x->get(), afterFirstStep);
    EXPECT_EQ (count.counts(), (Counts{ { "Tap-A X", { 1, 0 } } }));

    // Bound to tap D mid-drag: tap A's gesture ends there; the rest of the drag moves nothing, and
    // its release ends nothing more.
    ASSERT_EQ (list.refreshComponentForRow (3, false, &row), &row);
    EXPECT_EQ (count.counts(), (Counts{ { "Tap-A X", { 1, 1 } } }));
    const auto tapAWas = processor.taps[0].x->get();
    row.xSlider.mouseDrag (draggedTo (row.xSlider, { 40.0f, 5.0f }));
    release (row.xSlider);
    EXPECT_EQ (count.counts(), (Counts{ { "Tap-A X", { 1, 1 } } }));
    EXPECT_FLOAT_EQ (tapD.x->get(), -0.5f);
    EXPECT_FLOAT_EQ (processor.taps[0].x->get(), tapAWas);
    EXPECT_DOUBLE_EQ (row.xSlider.getValue(), -0.5);

    // The next drag is tap D's.
    pressAndDrag (row.xSlider);
    release (row.xSlider);
    EXPECT_EQ (count.counts(), (Counts{ { "Tap-A X", { 1, 1 } }, { "Tap-D X", { 1, 1 } } }));
}

TEST (ControlGestures, StripsMadeAnewForAnotherTapMidDragEndTheGestureTheyBegan)
{
    tap::TapDelayProcessor processor;
    GestureCount count (processor);
    OpenEditor editor (processor);

    pressAndDrag (pageOf (*editor, 0).strips[0]->timeFader);
    editor->selectTap (1);
    EXPECT_EQ (count.counts(), (Counts{ { "Tap-A Input-Time-0", { 1, 1 } } }));
    EXPECT_EQ (editor->getTapDetails().tapIndex, 1u);
}

}  // namespace quillop::test
