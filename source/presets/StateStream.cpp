#include "presets/StateStream.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace tap
{
namespace
{
// JUCE reads trees and array vars recursively; a saved parameter state is two levels deep, and
// this bound keeps the reader's stack small whatever the bytes claim.
constexpr int maxDepth = 32;

// The markers that juce::var writes in front of a value's bytes.
enum Marker : std::uint8_t
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
    undefinedMarker = 9
};

// The smallest number of bytes that one item of each list can take: a property is a name of at
// least one character and its terminator plus a var of at least its size byte; a child is a
// type of at least one character and its terminator plus two counts; an array item is a var.
constexpr std::size_t minPropertyBytes = 3;
constexpr std::size_t minChildBytes = 4;
constexpr std::size_t minArrayItemBytes = 1;

/** A cursor over bytes that can never move past their end. */
class Reader
{
public:
    Reader (const std::uint8_t* start, std::size_t size) noexcept
        : position (start)
        , end (start + size)
    {
    }

    std::size_t remaining() const noexcept { return static_cast<std::size_t> (end - position); }
    bool atEnd() const noexcept { return position == end; }
    const std::uint8_t* current() const noexcept { return position; }

    bool readByte (std::uint8_t& result) noexcept
    {
        if (position == end)
            return false;

        result = *position++;
        return true;
    }

    bool skip (std::size_t numBytes) noexcept
    {
        if (numBytes > remaining())
            return false;

        position += numBytes;
        return true;
    }

    // A count or size as OutputStream::writeCompressedInt writes a non-negative int: a size
    // byte 0 to 4 and that many little-endian bytes, the last of them non-zero.
    bool readCount (std::size_t& result) noexcept
    {
        std::uint8_t sizeByte = 0;

        if (! readByte (sizeByte) || sizeByte > 4 || sizeByte > remaining())
            return false;

        std::uint32_t value = 0;

        for (unsigned i = 0; i < sizeByte; ++i)
            value |= static_cast<std::uint32_t> (position[i]) << (8u * i);

        if (sizeByte > 0 && position[sizeByte - 1] == 0)
            return false;

        if (value > static_cast<std::uint32_t> (std::numeric_limits<int>::max()))
            return false;

        position += sizeByte;
        result = value;
        return true;
    }

    // A count of items that each take at least minItemBytes, checked against what is left.
    bool readListCount (std::size_t& result, std::size_t minItemBytes) noexcept
    {
        return readCount (result) && result <= remaining() / minItemBytes;
    }

    // A string as OutputStream::writeString writes it: its UTF-8 bytes and a terminating 0. JUCE
    // keeps the bytes as they come, valid UTF-8 or not, so only the terminator matters.
    bool skipNonEmptyString() noexcept
    {
        const auto* terminator = std::memchr (position, 0, remaining());

        if (terminator == nullptr || terminator == position)
            return false;

        position = static_cast<const std::uint8_t*> (terminator) + 1;
        return true;
    }

private:
    const std::uint8_t* position;
    const std::uint8_t* end;
};

bool isVar (Reader& reader, int depth) noexcept;

// An array var's content: its item count and the items, which must fill it exactly.
bool isArrayContent (Reader content, int depth) noexcept
{
    std::size_t numItems = 0;

    if (! content.readListCount (numItems, minArrayItemBytes))
        return false;

    for (std::size_t i = 0; i < numItems; ++i)
        if (! isVar (content, depth))
            return false;

    return content.atEnd();
}

// A var as juce::var::writeToStream writes it: its size (0 for a void var), then a marker and
// the value's bytes, which the size counts.
bool isVar (Reader& reader, int depth) noexcept
{
    std::size_t size = 0;

    if (! reader.readCount (size))
        return false;

    if (size == 0)
        return true;

    std::uint8_t marker = 0;

    if (size > reader.remaining() || ! reader.readByte (marker))
        return false;

    const auto* value = reader.current();
    const auto valueSize = size - 1;

    switch (marker)
    {
        case intMarker: return valueSize == 4 && reader.skip (valueSize);
        case boolTrueMarker:
        case boolFalseMarker:
        case undefinedMarker: return valueSize == 0;
        case doubleMarker:
        case int64Marker: return valueSize == 8 && reader.skip (valueSize);
        case binaryMarker: return reader.skip (valueSize);

        case stringMarker:
            // The text's bytes and one terminating 0, which is the only 0 in them.
            return valueSize > 0 && std::memchr (value, 0, valueSize) == value + valueSize - 1
                   && reader.skip (valueSize);

        case arrayMarker:
            return depth < maxDepth && isArrayContent (Reader (value, valueSize), depth + 1) && reader.skip (valueSize);

        default: return false;
    }
}

// A tree as juce::ValueTree::writeToStream writes it: its type, its properties as name and var
// pairs, and its children.
bool isTree (Reader& reader, int depth) noexcept
{
    std::size_t numProperties = 0;

    if (! reader.skipNonEmptyString() || ! reader.readListCount (numProperties, minPropertyBytes))
        return false;

    for (std::size_t i = 0; i < numProperties; ++i)
        if (! reader.skipNonEmptyString() || ! isVar (reader, depth))
            return false;

    std::size_t numChildren = 0;

    if (! reader.readListCount (numChildren, minChildBytes))
        return false;

    if (numChildren > 0 && depth >= maxDepth)
        return false;

    for (std::size_t i = 0; i < numChildren; ++i)
        if (! isTree (reader, depth + 1))
            return false;

    return true;
}
}  // namespace

bool isCompleteValueTreeStream (const void* data, std::size_t numBytes) noexcept
{
    if (data == nullptr || numBytes == 0)
        return false;

    Reader reader (static_cast<const std::uint8_t*> (data), numBytes);
    return isTree (reader, 1) && reader.atEnd();
}

}  // namespace tap
