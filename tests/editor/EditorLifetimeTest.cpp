// Hosts open and close editors often, while the audio runs: nothing may be left behind, and
// nothing the editor began may stay open.
#include "EditorFixture.h"

#include <atomic>
#include <thread>

namespace quillop::test
{
namespace
{
/** Runs the processor's audio callback on a thread of its own, as a host's audio thread does,
    with a signal on its input and tap A sending it on. */
class AudioThread
{
public:
    explicit AudioThread (tap::TapDelayProcessor& p)
        : processor (p)
    {
        processor.prepareToPlay (48000.0, 256);
        auto& send = processor.taps[0].inputSends[0];
        send.gain->setValueNotifyingHost (send.gain->convertTo0to1 (0.0f));
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

    int blocks() const noexcept { return processed.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (12, 256);
        juce::MidiBuffer midi;

        while (running)
        {
            buffer.clear();

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));

            processor.processBlock (buffer, midi);
            ++processed;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    tap::TapDelayProcessor& processor;
    std::atomic<bool> running{ true };
    std::atomic<int> processed{ 0 };
    std::thread thread;
};
}  // namespace

TEST (EditorLifetime, OpensAndClosesFiftyTimesWhileAudioRuns)
{
    tap::TapDelayProcessor processor;
    AudioThread audio (processor);

    for (int round = 0; round < 50; ++round)
    {
        OpenEditor editor (processor);
        ASSERT_NE (editor.editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // Display frames, the posted click and the markers' updates run while the audio does; the
        // host moves tap A now and then.
        setPosition (processor.taps[0], 0.01f * (float) round, 0.0f, 0.5f);
        runMessageLoopFor (round % 10 == 0 ? 100 : 5);
        EXPECT_EQ (editor->getSceneEditor().objects.size(), 16u);
    }

    EXPECT_EQ (processor.scene.listeners.size(), 0);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_GT (audio.blocks(), 50);
}

TEST (EditorLifetime, ClosingTheEditorMidDragEndsTheTapsGestures)
{
    tap::TapDelayProcessor processor;
    auto& tapA = processor.taps[0];
    ParameterLog log ({ tapA.x, tapA.y, tapA.z });

    {
        OpenEditor editor (processor);
        auto& marker = *editor->getSceneEditor().objects[0];
        marker.mouseDown (mouseEvent (marker, { 15, 15 }));
        marker.mouseDrag (mouseEvent (marker, { 25, 15 }));
    }

    EXPECT_EQ (log.gestures(), (std::vector<std::string>{ "begin X", "begin Y", "begin Z", "end X", "end Y", "end Z" }));
}

}  // namespace quillop::test
