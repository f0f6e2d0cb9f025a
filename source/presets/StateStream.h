#pragma once

#include <cstddef>

namespace tap
{

/** True only when the bytes hold exactly one complete, well-formed value tree in JUCE's binary
    value-tree format (juce::ValueTree::writeToStream), ending exactly at numBytes. Checked without
    allocating in proportion to any count the bytes claim, and with the nesting bounded, so that
    truncated, corrupted or crafted bytes are refused before JUCE parses them. */
bool isCompleteValueTreeStream (const void* data, std::size_t numBytes) noexcept;

}  // namespace tap
