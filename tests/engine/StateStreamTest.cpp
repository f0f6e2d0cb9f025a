/*
 * Tests tap::isCompleteValueTreeStream. It should accept exactly the byte streams that
 * juce::ValueTree::writeToStream produces, and refuse empty, cut-off, overlong and malformed ones.
 * Real trees are written by JUCE and checked whole, at every shorter length and with one byte
 * more. Hand-made streams come from a small byte builder that does not use the checker, in pairs
 * of one accepted and one refused. Those pairs fix the limits: 32 levels of trees and arrays,
 * counts that fit an int in their shortest form, and payload sizes that match each var marker.
 * Every check goes through an exactly sized heap copy, and one test checks that the checker
 * allocates nothing.
 */
#include "AllocationCounter.h"

#include "presets/StateStream.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using quillop::test::ScopedAllocationCounter;

namespace
{
using ByteVector = std::vector<std::uint8_t>;

// Builds streams byte by byte in JUCE's value-tree format, independently of the checker.
struct Bytes
{
    ByteVector data;

    Bytes& raw (std::initializer_list<int> values)
    {
        for (auto v : values)
            data.push_back (static_cast<std::uint8_t> (v));

        return *this;
    }

    // OutputStream::writeCompressedInt: a size byte with bit 7 set for a negative value, then
    // the magnitude little-endian in as few bytes as it needs.
    Bytes& count (std::int64_t value)
    {
        auto magnitude = static_cast<std::uint64_t> (value < 0 ? -value : value);
        ByteVector digits;

        // The loop stops once no bits remain, so zero gets no digits. count(256) writes 2, 0x00,
        // 0x01; count(0) writes a lone 0; count(-1) writes 0x81, 0x01. A negative zero can only be
        // written with raw.
        for (; magnitude > 0; magnitude >>= 8)
            digits.push_back (static_cast<std::uint8_t> (magnitude & 0xff));

        data.push_back (static_cast<std::uint8_t> (digits.size() | (value < 0 ? 0x80u : 0u)));
        data.insert (data.end(), digits.begin(), digits.end());
        return *this;
    }

    // OutputStream::writeString: the characters and a terminating 0.
    Bytes& text (const std::string& s)
    {
        data.insert (data.end(), s.begin(), s.end());
        // text("") writes a single 0 byte, which the crafted cases use for an empty type or
        // property name.
        data.push_back (0);
        return *this;
    }

    Bytes& append (const Bytes& other)
    {
        data.insert (data.end(), other.data.begin(), other.data.end());
        return *this;
    }
};

// A var: its size (the marker and the payload), the marker and the payload.
Bytes varBytes (int marker, std::initializer_list<int> payload)
{
    // The size includes the marker byte. varBytes(1, { four bytes }) writes 1, 5 (the count of
    // five), then the marker 1, then the four payload bytes.
    return Bytes().count (static_cast<std::int64_t> (payload.size()) + 1).raw ({ marker }).raw (payload);
}

// An array var around its content: the item count and the items.
Bytes arrayVar (const Bytes& content)
{
    // Marker 7 is an array, and its content must start with the item count. arrayVar(Bytes())
    // therefore gives an array without a count, and the size again includes the marker.
    return Bytes().count (static_cast<std::int64_t> (content.data.size()) + 1).raw ({ 7 }).append (content);
}

Bytes treeWithProperty (const Bytes& value)
{
    // Type "t", a property count of one, the name "p" and its var, then a child count of zero
    // after the properties.
    return Bytes().text ("t").count (1).text ("p").append (value).count (0);
}

// levels trees, each the only child of the one above.
Bytes nestedTrees (int levels)
{
    Bytes b;

    // Each outer level writes its type, no properties and a child count of one, so the next tree's
    // bytes follow as its child. nestedTrees(1) skips the loop and writes one bare tree.
    for (int i = 1; i < levels; ++i)
        b.text ("t").count (0).count (1);

    return b.text ("t").count (0).count (0);
}

// An array var holding one array, levels deep, the innermost one empty.
Bytes nestedArrays (int levels)
{
    // nestedArrays(2) is an array holding one item, the empty array. The tree around it in
    // treeWithProperty adds a level, so the cases with 31 and 32 arrays sit on either side of the
    // same 32-level bound that nestedTrees(32) and nestedTrees(33) test.
    auto array = arrayVar (Bytes().count (0));

    for (int i = 1; i < levels; ++i)
        array = arrayVar (Bytes().count (1).append (array));

    return array;
}

bool accepts (const ByteVector& bytes)
{
    // An exactly sized heap copy, so that the sanitizer build sees any read past the end.
    const auto copy = std::make_unique<std::uint8_t[]> (bytes.size());
    // A vector may hold spare capacity past its size, so reading beyond the end of a vector could
    // go unnoticed. This copy ends exactly at the last byte.
    std::copy (bytes.begin(), bytes.end(), copy.get());
    return tap::isCompleteValueTreeStream (copy.get(), bytes.size());
}

ByteVector written (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    // The bytes are copied out before the stream that owns them goes out of scope.
    const auto* start = static_cast<const std::uint8_t*> (out.getData());
    return ByteVector (start, start + out.getDataSize());
}

// Trees that cover every kind of value JUCE writes, nested trees and nested arrays.
std::vector<juce::ValueTree> treesWrittenByJuce()
{
    juce::ValueTree bare ("Bare");

    juce::ValueTree parameters ("Quillop");
    for (int i = 0; i < 40; ++i)
        parameters.appendChild (juce::ValueTree ("PARAM", { { "id", "p" + juce::String (i) }, { "value", i * 0.25 } }),
                                nullptr);

    juce::MemoryBlock block;
    // Each append takes one byte of i, giving a 300-byte block. Its var size is above 255, so it
    // needs two count digits.
    for (int i = 0; i < 300; ++i)
        block.append (&i, 1);

    juce::ValueTree values ("Values");
    values.setProperty ("int", -123456, nullptr)
        .setProperty ("int64", static_cast<juce::int64> (1) << 40, nullptr)
        .setProperty ("true", true, nullptr)
        .setProperty ("false", false, nullptr)
        .setProperty ("double", -0.125, nullptr)
        .setProperty ("text", juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x99\xaa")), nullptr)
        .setProperty ("empty text", juce::String(), nullptr)
        .setProperty ("binary", block, nullptr)
        .setProperty ("empty binary", juce::MemoryBlock(), nullptr)
        .setProperty ("undefined", juce::var::undefined(), nullptr)
        .setProperty ("void", juce::var(), nullptr)
        .setProperty ("empty array", juce::Array<juce::var>(), nullptr)
        .setProperty ("array",
                      juce::Array<juce::var>{ 1, "two", juce::var(),
                                              juce::Array<juce::var>{ 3.5, juce::Array<juce::var>{ true } } },
                      nullptr);

    juce::ValueTree nested ("Level1");
    auto inner = nested;
    // Each level from 2 to 6 gets a child with an int property and an empty sibling after it, then
    // the loop moves into that child. The values tree ends up five levels below Level1, among
    // siblings.
    for (int level = 2; level <= 6; ++level)
    {
        juce::ValueTree child ("Level" + juce::String (level), { { "level", level } });
        inner.appendChild (child, nullptr);
        inner.appendChild (juce::ValueTree ("Sibling"), nullptr);
        inner = child;
    }
    // A copy, so the values tree returned as a root of its own stays separate from the one inside
    // nested.
    inner.appendChild (values.createCopy(), nullptr);

    return { bare, parameters, values, nested };
}
}  // namespace

TEST (StateStream, AcceptsWhatJuceWritesAndJuceReadsItBack)
{
    for (const auto& tree : treesWrittenByJuce())
    {
        const auto bytes = written (tree);
        EXPECT_TRUE (accepts (bytes)) << tree.getType().toString();

        // JUCE's own reader must give back an equivalent tree, which ties the checker's idea of
        // the format to JUCE's.
        const auto read = juce::ValueTree::readFromData (bytes.data(), bytes.size());
        EXPECT_TRUE (read.isEquivalentTo (tree)) << tree.getType().toString();
    }
}

TEST (StateStream, RefusesEveryProperPrefixAndATrailingByte)
{
    for (const auto& tree : treesWrittenByJuce())
    {
        auto bytes = written (tree);

        // Sizes start at 1 because RefusesNoBytes covers the empty stream. Every cut must fail,
        // including cuts inside counts, strings and var payloads.
        for (std::size_t size = 1; size < bytes.size(); ++size)
            ASSERT_FALSE (accepts (ByteVector (bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t> (size))))
                << tree.getType().toString() << " cut to " << size << " of " << bytes.size() << " bytes";

        // One zero byte after a complete root tree must be refused: the stream has to end exactly
        // where the root ends.
        bytes.push_back (0);
        EXPECT_FALSE (accepts (bytes)) << tree.getType().toString();
    }
}

TEST (StateStream, RefusesNoBytes)
{
    const std::uint8_t byte = 0;
    // A null pointer and a real pointer, both with size zero.
    EXPECT_FALSE (tap::isCompleteValueTreeStream (nullptr, 0));
    EXPECT_FALSE (tap::isCompleteValueTreeStream (&byte, 0));
}

// Hand-made streams that are well formed, as the baselines of the refused ones below.
TEST (StateStream, AcceptsHandMadeStreams)
{
    const std::vector<std::pair<const char*, Bytes>> cases{
        { "bare tree", Bytes().text ("t").count (0).count (0) },
        { "void", treeWithProperty (Bytes().count (0)) },
        { "int", treeWithProperty (varBytes (1, { 0x78, 0x56, 0x34, 0x12 })) },
        { "true", treeWithProperty (varBytes (2, {})) },
        { "false", treeWithProperty (varBytes (3, {})) },
        { "double", treeWithProperty (varBytes (4, { 0, 0, 0, 0, 0, 0, 0xf0, 0x3f })) },
        { "string", treeWithProperty (varBytes (5, { 'a', 'b', 0 })) },
        { "empty string", treeWithProperty (varBytes (5, { 0 })) },
        { "int64", treeWithProperty (varBytes (6, { 1, 2, 3, 4, 5, 6, 7, 8 })) },
        { "empty array", treeWithProperty (arrayVar (Bytes().count (0))) },
        { "array of true and void",
          treeWithProperty (arrayVar (Bytes().count (2).append (varBytes (2, {})).count (0))) },
        { "binary", treeWithProperty (varBytes (8, { 0, 0xff, 0 })) },
        { "empty binary", treeWithProperty (varBytes (8, {})) },
        { "undefined", treeWithProperty (varBytes (9, {})) },
        { "256 children",
          []
          {
              // A child count of 256 takes two digit bytes, so this checks a count written in more
              // than one byte.
              auto b = Bytes().text ("t").count (0).count (256);
              for (int i = 0; i < 256; ++i)
                  b.text ("c").count (0).count (0);
              return b;
          }() },
        { "32 levels of trees", nestedTrees (32) },
        { "a tree and 31 levels of arrays", treeWithProperty (nestedArrays (31)) },
    };

    for (const auto& [name, bytes] : cases)
    {
        EXPECT_TRUE (accepts (bytes.data)) << name;
        EXPECT_TRUE (juce::ValueTree::readFromData (bytes.data.data(), bytes.data.size()).isValid()) << name;
    }
}

TEST (StateStream, RefusesCraftedStreams)
{
    constexpr std::int64_t intMax = 0x7fffffff;

    // The count cases cover every way a compressed int can be out of form. A negative zero is the
    // size byte 0x80 with no digits. Five digits are more than an int holds. Four digits ending in
    // 0x80 read little-endian one past intMax. A zero value written with a digit byte is not in
    // its shortest form. The huge sizes claim far more bytes than the stream holds.
    const std::vector<std::pair<const char*, Bytes>> cases{
        { "empty root type", Bytes().text ("").count (0).count (0) },
        { "huge child count", Bytes().text ("t").count (0).count (intMax) },
        { "huge property count", Bytes().text ("t").count (intMax).count (0) },
        { "negative child count", Bytes().text ("t").count (0).count (-1) },
        { "negative property count", Bytes().text ("t").count (-1).count (0) },
        { "negative zero count", Bytes().text ("t").count (0).raw ({ 0x80 }) },
        { "count with five bytes", Bytes().text ("t").count (0).raw ({ 5, 1, 0, 0, 0, 0 }) },
        { "count past the int range", Bytes().text ("t").count (0).raw ({ 4, 0, 0, 0, 0x80 }) },
        { "count with a needless zero byte", Bytes().text ("t").count (0).raw ({ 1, 0 }) },
        { "empty property name", Bytes().text ("t").count (1).text ("").count (0).count (0) },
        { "empty child type", Bytes().text ("t").count (0).count (1).text ("").count (0).count (0) },
        { "negative var size", treeWithProperty (Bytes().count (-1).raw ({ 2 })) },
        { "marker 0", treeWithProperty (varBytes (0, {})) },
        { "unknown marker", treeWithProperty (varBytes (10, {})) },
        { "int of 8 bytes", treeWithProperty (varBytes (1, { 1, 2, 3, 4, 5, 6, 7, 8 })) },
        { "int of 3 bytes", treeWithProperty (varBytes (1, { 1, 2, 3 })) },
        { "bool with a payload", treeWithProperty (varBytes (2, { 1 })) },
        { "undefined with a payload", treeWithProperty (varBytes (9, { 0 })) },
        { "double of 4 bytes", treeWithProperty (varBytes (4, { 0, 0, 0x80, 0x3f })) },
        { "int64 of 4 bytes", treeWithProperty (varBytes (6, { 1, 2, 3, 4 })) },
        { "string without its terminator", treeWithProperty (varBytes (5, { 'a', 'b' })) },
        { "string without any byte", treeWithProperty (varBytes (5, {})) },
        { "string with an inner 0", treeWithProperty (varBytes (5, { 'a', 0, 'b', 0 })) },
        { "huge string", treeWithProperty (Bytes().count (intMax).raw ({ 5, 'a', 0 })) },
        { "huge binary", treeWithProperty (Bytes().count (intMax).raw ({ 8, 1, 2 })) },
        { "huge array", treeWithProperty (Bytes().count (intMax).raw ({ 7, 0 })) },
        { "huge array count", treeWithProperty (arrayVar (Bytes().count (intMax))) },
        { "array larger than its items",
          treeWithProperty (arrayVar (Bytes().count (1).append (varBytes (2, {})).raw ({ 0 }))) },
        // The size covers the marker and the count's size byte only.
        { "array smaller than its items",
          Bytes().text ("t").count (1).text ("p").count (2).raw ({ 7 }).count (1).append (varBytes (2, {})).count (0) },
        { "array without its count", treeWithProperty (arrayVar (Bytes())) },
        { "33 levels of trees", nestedTrees (33) },
        { "a tree and 32 levels of arrays", treeWithProperty (nestedArrays (32)) },
    };

    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE (accepts (bytes.data)) << name;
}

TEST (StateStream, CheckingAllocatesNothing)
{
    // Index 3 is the deep nested tree. It is built and written before the counter starts, so only
    // the two checker calls are counted.
    const auto bytes = written (treesWrittenByJuce()[3]);

    ScopedAllocationCounter counter;
    const auto accepted = tap::isCompleteValueTreeStream (bytes.data(), bytes.size());
    // Without its last byte the stream fails partway through, so the refusing path is measured
    // too.
    const auto refused = tap::isCompleteValueTreeStream (bytes.data(), bytes.size() - 1);

    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_TRUE (accepted);
    EXPECT_FALSE (refused);
}
