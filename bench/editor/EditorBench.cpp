// What the editor costs the message thread on every display frame: one full repaint of the room
// with its sixteen markers (the view of the default window, 560 x 602, in the top and orbit views),
// one of the whole window with its twelve meters lit, and the frame handler itself, which hands
// each frame's peaks to the twelve meters of a 7.1.4 output. Everything is drawn with JUCE's
// software renderer into an image, as the window would be on Linux. With an X display the frame
// handler runs in a window on the screen, so that the meters refresh as they do for a user. A
// display frame at 60 Hz lasts 16.7 ms.
#include "BenchmarkMain.h"
#include "MessagePump.h"
#include "WindowManagerAtoms.h"
#include "editor/TapDelayEditor.h"
#include "engine/TapDelayProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Taps spread around the room at different heights, some of them sounding, one off: every marker
// draws its ring, disc and letter somewhere else.
void spreadTaps (tap::TapDelayProcessor& processor)
{
    for (size_t i = 0; i < processor.taps.size(); ++i)
    {
        auto& t = processor.taps[i];
        const auto angle = 2.0f * juce::MathConstants<float>::pi * static_cast<float> (i) / 16.0f;
        t.x->setValueNotifyingHost (t.x->convertTo0to1 (0.8f * std::sin (angle)));
        t.y->setValueNotifyingHost (t.y->convertTo0to1 (0.8f * std::cos (angle)));
        t.z->setValueNotifyingHost (t.z->convertTo0to1 (static_cast<float> (i % 4) / 3.0f));
        t.level = static_cast<float> (i % 5) / 4.0f;
    }

    processor.taps[7].active->setValueNotifyingHost (0.0f);
}

// Peaks on every output channel, different each frame, as the audio thread leaves them.
void feedOutputLevels (tap::TapDelayProcessor& processor, int frame)
{
    for (size_t c = 0; c < 12; ++c)
        processor.outputLevels[c] = 0.05f + 0.9f * static_cast<float> ((frame * 7 + static_cast<int> (c) * 3) % 10) / 10.0f;
}

// Every tap's level moving, as while audio plays.
void moveTapLevels (tap::TapDelayProcessor& processor, int frame)
{
    for (size_t i = 0; i < processor.taps.size(); ++i)
        processor.taps[i].level = 0.02f + 0.9f * static_cast<float> ((frame * 3 + static_cast<int> (i) * 5) % 16) / 16.0f;
}

void sceneRepaint (benchmark::State& state)
{
    tap::TapDelayProcessor processor;
    spreadTaps (processor);
    trelm::SceneEditor view;
    view.setSize (560, 602);
    view.setScene (&processor.scene);
    view.setViewMode (trelm::SceneEditor::Top);

    if (state.range (0) == trelm::SceneEditor::Orbit)
    {
        quillop::test::dispatchPendingMessages();
        view.setViewMode (trelm::SceneEditor::Orbit);
    }

    quillop::test::dispatchPendingMessages();
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
    }
}

void windowRepaint (benchmark::State& state)
{
    tap::TapDelayProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    spreadTaps (processor);
    std::unique_ptr<tap::TapDelayEditor> editor (dynamic_cast<tap::TapDelayEditor*> (processor.createEditorIfNeeded()));
    quillop::test::dispatchPendingMessages();

    // The meters made and lit.
    feedOutputLevels (processor, 0);
    editor->handleDisplayFrame();
    editor->getMeters().refresh (true);
    juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    processor.editorBeingDeleted (editor.get());
}

void displayFrame (benchmark::State& state)
{
    tap::TapDelayProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto* editor = dynamic_cast<tap::TapDelayEditor*> (processor.createEditorIfNeeded());

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    quillop::test::runMessageLoopFor (100);
    int frame = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        feedOutputLevels (processor, ++frame);
        state.ResumeTiming();
        editor->handleDisplayFrame();
    }

    state.counters["meters"] = editor->getMeters().getNumChannels();
    state.counters["showing"] = editor->getMeters().isShowing() ? 1 : 0;

    processor.editorBeingDeleted (editor);
    delete editor;
}

// The processor time that an open window takes while it sits on the screen for a second (the
// message thread and JUCE's own threads; the audio itself is not run): with the output peaks and
// the taps' levels moving every frame as while audio plays (argument 1), or with everything still
// (argument 0). Without an X display it is skipped.
void windowOnScreen (benchmark::State& state)
{
    const auto playing = state.range (0) != 0;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no display");
        return;
    }

    tap::TapDelayProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    spreadTaps (processor);
    std::unique_ptr<tap::TapDelayEditor> editor (dynamic_cast<tap::TapDelayEditor*> (processor.createEditorIfNeeded()));
    editor->addToDesktop (0);
    editor->setVisible (true);
    quillop::test::runMessageLoopFor (300);
    int frame = 0;

    for (auto _ : state)
    {
        const auto start = std::clock();

        for (int step = 0; step < 60; ++step)
        {
            if (playing)
            {
                feedOutputLevels (processor, ++frame);
                moveTapLevels (processor, frame);
            }

            quillop::test::runMessageLoopFor (1000 / 60);
        }

        state.SetIterationTime (static_cast<double> (std::clock() - start) / CLOCKS_PER_SEC);
    }

    processor.editorBeingDeleted (editor.get());
}

BENCHMARK (sceneRepaint)->Arg (trelm::SceneEditor::Top)->Arg (trelm::SceneEditor::Orbit)->Unit (benchmark::kMillisecond);
BENCHMARK (windowRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (displayFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (windowOnScreen)->Arg (0)->Arg (1)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);

/** The summary: each case in milliseconds and as a share of a 60 Hz display frame. */
class SummaryReporter : public quillop::bench::SecondsReporter
{
public:
    void printSummary() const
    {
        const std::vector<std::pair<std::string, std::string>> labels{
            { "sceneRepaint/1", "room, top view, 560 x 602" },
            { "sceneRepaint/0", "room, orbit view, 560 x 602" },
            { "windowRepaint/", "whole window, 960 x 650" },
            { "displayFrame/", "frame handler" },
        };
        const auto still = find ("windowOnScreen", "0"), playing = find ("windowOnScreen", "1");

        std::printf ("\nSummary (software renderer; a 60 Hz frame lasts 16.7 ms)\n");
        std::printf ("%-32s %12s %14s\n", "case", "ms", "% of a frame");

        for (const auto& [name, label] : labels)
            if (const auto found = seconds.find (name); found != seconds.end())
                std::printf ("%-32s %12.4f %14.2f\n", label.c_str(), found->second * 1.0e3,
                             found->second * 60.0 * 100.0);

        for (const auto& [label, perSecond] : { std::pair ("still", still), std::pair ("playing", playing) })
            if (perSecond > 0.0)
                std::printf ("open window, one second on screen, %s: %.1f ms of processor time (%.1f %% of a core)\n",
                             label, perSecond * 1.0e3, perSecond * 100.0);
    }
};
}  // namespace

int main (int argc, char** argv)
{
    quillop::test::defineWindowManagerAtoms();
    return quillop::bench::runBenchmarks<SummaryReporter> (argc, argv);
}
