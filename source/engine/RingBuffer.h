#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tap
{

/** A multichannel history of the most recent samples. The newest sample lies just before
    writePosition, wrapping at the end of the buffer. */
struct RingBuffer
{
    /** Resizes without keeping the contents, clears and rewinds. Allocates: never call it while
        blocks are processed. */
    void prepare (int numChannels, int length);

    /** The same in memory that the caller holds: channel c is the length samples from
        storage + c × stride, which must stay valid until the next preparation. Without storage
        (or with nothing to hold) the history holds its own memory. */
    void prepare (int numChannels, int length, float* storage, int stride);

    /** Appends the first numSamples samples of each of the history's channels from block.
        Audio thread: no allocation, no lock. */
    void append (const juce::AudioBuffer<float>& block, int numSamples) noexcept;

    /** Appends numSamples zeros to every channel; once the whole history is known to be silent,
        only the position moves. Audio thread: no allocation, no lock. */
    void appendSilence (int numSamples) noexcept;

    int getLength() const noexcept { return buffer.getNumSamples(); }
    int getNumChannels() const noexcept { return buffer.getNumChannels(); }

    juce::AudioBuffer<float> buffer;
    std::atomic<int> writePosition{ 0 };

    // How many of the most recent samples are known to be zeros, up to the length: all of them
    // after a preparation, none after an append.
    int silentSamples = 0;

private:
    void rewind() noexcept;
    void advance (int position, int numSamples) noexcept;

    bool refersToStorage = false;
};

/** The length of a history: three seconds at sampleRate plus two blocks, the fraction dropped.
    A sample rate that is negative or not finite counts as 0. */
int historyLength (double sampleRate, int blockSize) noexcept;

}  // namespace tap
