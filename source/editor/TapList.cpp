/*
 * Builds the tap column. TapList is its own list model: it paints each row's background and the
 * tap's coloured square with its name, and gives the list one TapListItem per visible row to hold
 * the controls on top. refreshComponentForRow reuses items and rebinds them through setTap, which
 * drops the old tap's parameter attachments before making new ones. On every display frame each
 * item compares the tap's on state and level-bar length with what its last paint recorded, and
 * repaints only on a change. A click selects the row and reports the tap to onTapSelected; a
 * double click toggles the tap's active parameter.
 */
#include "editor/TapList.h"

#include "editor/TapColours.h"
#include "editor/TapDelayEditor.h"

#include <cmath>

namespace tap
{
namespace
{
bool isTapIndex (int index) noexcept
{
    // The cast to unsigned turns a negative index into a huge one, so this one comparison rejects
    // both -1 (an unbound row) and anything at or past numTaps.
    return static_cast<unsigned> (index) < static_cast<unsigned> (TapDelayProcessor::numTaps);
}
}  // namespace

TapListItem::TapListItem (TapDelayEditor& owner, TapList& ownerList)
    : editor (owner)
    , list (ownerList)
{
    for (auto* slider : { &xSlider, &ySlider, &zSlider, &outputKnob })
        addAndMakeVisible (*slider);
}

TapListItem::~TapListItem()
{
    // The attachments are reset in the destructor body, before any member is destroyed, so none
    // outlives the sliders it drives.
    releaseAttachments();
}

void TapListItem::releaseAttachments()
{
    xAttachment.reset();
    yAttachment.reset();
    zAttachment.reset();
    outputAttachment.reset();
}

bool TapListItem::isBound() const noexcept
{
    return isTapIndex (tapIndex);
}

void TapListItem::setTap (int index)
{
    // The list refreshes its rows with the taps they show already: a drag goes on undisturbed.
    if (index == tapIndex)
        return;

    // The old tap's attachments are released before tapIndex moves on, so they let go of the old
    // parameters first.
    releaseAttachments();
    tapIndex = index;

    // For an index outside 0 to numTaps - 1 the row keeps no attachments, and isBound stays false,
    // so painting and the level bar read no tap data.
    if (! isBound())
        return;

    auto& shown = editor.getProcessor().taps[static_cast<size_t> (index)];
    xAttachment = std::make_unique<trelm::ParameterSliderAttachment> (*shown.x, xSlider);
    yAttachment = std::make_unique<trelm::ParameterSliderAttachment> (*shown.y, ySlider);
    zAttachment = std::make_unique<trelm::ParameterSliderAttachment> (*shown.z, zSlider);
    outputAttachment = std::make_unique<trelm::ParameterSliderAttachment> (*shown.output, outputKnob);
}

void TapListItem::mouseDown (const juce::MouseEvent&)
{
    // Selecting updates the list's rows, which may rebind this one: keep the tap clicked.
    const auto clicked = tapIndex;
    list.selectRow (clicked);

    if (list.onTapSelected)
        list.onTapSelected (clicked);
}

void TapListItem::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! isBound())
        return;

    auto* active = shownTap().active;

    if (active == nullptr)
        return;

    const auto wasOn = active->get();
    // Begin, set and end form one gesture, so the host records the toggle as a single change; the
    // value is 0 or 1 in normalised form.
    active->beginChangeGesture();
    active->setValueNotifyingHost (wasOn ? 0.0f : 1.0f);
    active->endChangeGesture();
    // The row repaints at once, so the tap's new look does not wait for the next frame.
    repaint();
}

float TapListItem::levelFraction (float level) noexcept
{
    // Written as a negated comparison so that zero, negative and NaN levels all give 0 before
    // log10, which would give -inf or NaN.
    if (! (level > 0.0f))
        return 0.0f;

    // Example: level 0.1 is -20 dB, giving (-20 + 50) / 50 = 0.6; level 0.001 is -60 dB, raised to
    // -50, giving 0; level 2 is about +6 dB, giving 1.12, limited to 1.
    return juce::jlimit (0.0f, 1.0f, (juce::jmax (20.0f * std::log10 (level), -50.0f) + 50.0f) / 50.0f);
}

int TapListItem::levelBarLength() const
{
    if (! isBound())
        return 0;

    const auto level = shownTap().level.load (std::memory_order_relaxed);
    // The level is read relaxed because only its value is used. Example: a levelArea 100 px wide
    // and a level of 0.1 give a bar of 60 px.
    return juce::jmax (0, juce::roundToInt (static_cast<float> (levelArea.getWidth()) * levelFraction (level)));
}

const Tap& TapListItem::shownTap() const
{
    return editor.getProcessor().taps[static_cast<size_t> (tapIndex)];
}

bool TapListItem::isTapOn() const
{
    // An unbound row counts as on, which matches paintedOn's starting value, so an empty row never
    // asks for a full repaint.
    if (! isBound())
        return true;

    return shownTap().isOn();
}

bool TapListItem::repaintIfChanged()
{
    // An on/off change repaints the whole row because the list paints the tap's square beneath it;
    // otherwise only a changed bar length repaints, and then only levelArea.
    if (paintedOn != isTapOn())
        repaint();
    else if (paintedLength != levelBarLength())
        repaint (levelArea);
    else
        return false;

    return true;
}

void TapListItem::paint (juce::Graphics& g)
{
    // Records what this paint shows before the unbound early return, so repaintIfChanged compares
    // against it next frame; an unbound row records on and 0.
    paintedOn = isTapOn();
    paintedLength = levelBarLength();

    g.setColour (juce::Colours::silver);

    for (const auto& [text, area] : { std::pair ("X:", xLabelArea), std::pair ("Y:", yLabelArea),
                                      std::pair ("Z:", zLabelArea), std::pair ("Out:", outLabelArea) })
        g.drawFittedText (text, area, juce::Justification::centred, 1);

    if (! isBound())
        return;

    juce::Graphics::ScopedSaveState state (g);
    juce::Path outline;
    outline.addRoundedRectangle (levelArea.toFloat(), 2.0f);
    g.reduceClipRegion (outline);
    g.fillAll (juce::Colours::black);

    if (paintedLength > 0)
    {
        // Clips to the first paintedLength pixels inside the rounded outline, so the green fill
        // keeps the outline's rounded left corners.
        g.reduceClipRegion (levelArea.withWidth (paintedLength));
        g.fillAll (juce::Colours::green);
    }
}

void TapListItem::resized()
{
    // Example: a 400 x 40 row gives 390 px to share. The square takes 41, the three label and
    // slider pairs take 76 each, the knob takes 36 and the Out label takes 32. That leaves a level
    // bar at x 279, 43 px wide and 26 px high.
    const auto width = getWidth();
    const auto height = getHeight();
    auto available = juce::jmax (0, width - 10);
    const auto labelHeight = juce::jmax (0, height - 4);
    const auto sliderHeight = juce::jmax (0, height - 8);

    // The list draws the tap's square at the left; a gap of 5 follows it.
    const auto square = juce::jmin (available, labelHeight + 5);
    available -= square;
    auto x = square + 5;

    for (auto [label, slider] : { std::pair (&xLabelArea, &xSlider), std::pair (&yLabelArea, &ySlider),
                                  std::pair (&zLabelArea, &zSlider) })
    {
        const auto labelWidth = juce::jmin (available, 16);
        *label = { x, 2, labelWidth, labelHeight };
        available -= labelWidth;
        x += labelWidth;

        const auto cell = juce::jmin (available, 60);
        // Each slider sits 2 px inside its cell on both sides.
        slider->setBounds (x + 2, 4, juce::jmax (0, cell - 4), sliderHeight);
        available -= cell;
        x += cell;
    }

    const auto knob = juce::jmin (available, labelHeight);
    available -= knob;
    // The knob is pinned to the right end, past the remaining space, and the Out label then goes
    // just to its left.
    outputKnob.setBounds (x + available, 2, knob, labelHeight);

    const auto outLabel = juce::jmin (available, 32);
    available -= outLabel;
    outLabelArea = { x + available, 2, outLabel, labelHeight };

    // The level bar fills the gap between the Z slider and the Out label, inset 5 px at each side
    // and 7 px at top and bottom.
    levelArea = { x + 5, 7, juce::jmax (0, available - 10), juce::jmax (0, height - 14) };
}

TapList::TapList (TapDelayEditor& owner)
    : editor (owner)
{
    // The model is set once both bases exist.
    setModel (this);
}

TapList::~TapList()
{
    // The ListBoxModel base is destroyed before the ListBox base, so the list must stop pointing
    // at this model first.
    setModel (nullptr);
}

int TapList::getNumRows()
{
    return TapDelayProcessor::numTaps;
}

void TapList::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Rows past the last tap are left blank.
    if (! isTapIndex (rowNumber))
        return;

    const auto& shown = editor.getProcessor().taps[static_cast<size_t> (rowNumber)];
    const auto w = static_cast<float> (juce::jmax (0, width - 10));
    const auto h = static_cast<float> (juce::jmax (0, height - 4));

    g.setColour (juce::Colours::darkgrey);
    g.fillRoundedRectangle (5.0f, 2.0f, w, h, 5.0f);

    const auto side = juce::jmin (w, h);
    // Unselected rows show the tap's colour at half alpha (0x80 of 0xff).
    auto colour = rowIsSelected ? shown.colour : shown.colour.withAlpha (static_cast<juce::uint8> (0x80));

    if (! shown.isOn())
        colour = offColour (colour);

    juce::Path square;
    // Only the left corners are rounded, and the square's width is the smaller of the row's inner
    // width and height.
    square.addRoundedRectangle (5.0f, 2.0f, side, h, 4.0f, 4.0f, true, false, true, false);
    g.setColour (colour);
    g.fillPath (square);

    // The text colour is chosen from the final fill colour, including the off look.
    g.setColour (textColourOn (colour));
    g.drawFittedText (shown.name, juce::Rectangle<float> (5.0f, 2.0f, side, h).toNearestInt(),
                      juce::Justification::centred, 1);
}

juce::Component* TapList::refreshComponentForRow (int rowNumber, bool, juce::Component* existingComponentToUpdate)
{
    // A reused item only rebinds; setTap returns early for its current tap, so a drag in progress
    // goes on.
    if (auto* item = dynamic_cast<TapListItem*> (existingComponentToUpdate))
    {
        item->setTap (rowNumber);
        return item;
    }

    // The list hands the old component over here; anything that is not a TapListItem is deleted
    // and a fresh item is made.
    delete existingComponentToUpdate;
    auto* item = new TapListItem (editor, *this);
    item->setTap (rowNumber);
    return item;
}

}  // namespace tap
