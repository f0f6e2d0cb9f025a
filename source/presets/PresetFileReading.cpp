#include "presets/PresetFileReading.h"

#include "presets/PresetManager.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace trelm
{
namespace
{
// Presets are two levels deep; anything much deeper is no preset, and the XML parser recurses
// once per level.
constexpr int maxPresetNesting = 32;

std::filesystem::path toPath (const juce::File& file)
{
#if JUCE_WINDOWS
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
#else
    return std::filesystem::path (file.getFullPathName().toStdString());
#endif
}

// Only regular files of a sane size are opened: opening a FIFO blocks, and a huge file named like
// a preset would be read whole.
bool isReadablePresetFile (const juce::File& file)
{
    std::error_code error;
    const auto path = toPath (file);

    if (! std::filesystem::is_regular_file (path, error) || error)
        return false;

    const auto size = std::filesystem::file_size (path, error);
    return ! error && size <= static_cast<std::uintmax_t> (PresetManager::maxPresetFileSize);
}

// The parser expands DTD entities, recurses once per nesting level and never ends on a processing
// instruction followed by text inside an element, so text with a DTD, nested deeper than any
// preset or with a processing instruction after the root's start is refused before it is parsed.
bool isSafeToParse (const juce::String& text)
{
    const auto* p = text.toRawUTF8();

    // A processing instruction after the start of the first element sends JUCE's parser round in
    // circles when text follows it (it skips the instruction as white space, then steps back before
    // it to read the text), also where the parser reads it as content after a broken tag. Presets
    // hold none but the declaration before the root.
    for (const auto* q = p; (q = std::strchr (q, '<')) != nullptr; ++q)
    {
        if (q[1] != '?' && q[1] != '!')
        {
            if (std::strstr (q, "<?") != nullptr)
                return false;

            break;
        }
    }

    auto depth = 0;

    const auto skipPast = [&p] (const char* terminator) -> bool
    {
        const auto* end = std::strstr (p, terminator);

        if (end == nullptr)
            return false;

        p = end + std::strlen (terminator);
        return true;
    };

    while (*p != 0)
    {
        if (*p == '&')
        {
            // Anything but the predefined and numeric entities names a DTD entity, whose text the
            // parser would read as further markup.
            ++p;
            auto known = *p == '#';

            for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                auto n = std::size_t{ 0 };

                while (name[n] != 0 && std::tolower (static_cast<unsigned char> (p[n])) == name[n])
                    ++n;

                known = known || name[n] == 0;
            }

            if (! known)
                return false;

            continue;
        }

        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (std::strncmp (p, "<!--", 4) == 0)
        {
            p += 4;

            if (! skipPast ("-->"))
                return true;  // unterminated: the parser stops there
        }
        else if (std::strncmp (p, "<![CDATA[", 9) == 0)
        {
            p += 9;

            if (! skipPast ("]]>"))
                return true;
        }
        else if (p[1] == '!')
        {
            return false;
        }
        else if (p[1] == '?')
        {
            p += 2;

            if (! skipPast ("?>"))
                return true;
        }
        else if (p[1] == '/')
        {
            --depth;
            p += 2;
        }
        else
        {
            if (++depth > maxPresetNesting)
                return false;

            // The rest of the tag, with its quoted attribute values.
            for (++p; *p != 0 && *p != '>'; ++p)
            {
                if (*p == '"' || *p == '\'')
                {
                    const auto quote = *p;

                    while (p[1] != 0 && p[1] != quote)
                        ++p;

                    if (p[1] == 0)
                        return true;

                    ++p;
                }
                else if (*p == '/' && p[1] == '>')
                {
                    --depth;
                }
            }
        }
    }

    return true;
}

// JUCE reads an attribute named "base64:..." as binary data of the size written before its '.',
// and allocates that size before it decodes anything: a negative size asks for all of memory and
// throws. A binary value may declare no more bytes than its text carries.
bool binaryValuesFit (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (! element.getAttributeName (i).startsWith ("base64:"))
            continue;

        const auto& value = element.getAttributeValue (i);
        const auto dot = value.indexOfChar ('.');

        if (dot < 0)
            continue;  // read as text

        const auto declared = value.substring (0, dot).getIntValue();  // as JUCE reads it

        if (declared < 0 || declared > (value.length() - dot - 1) * 3 / 4 + 3)
            return false;
    }

    for (const auto* child : element.getChildIterator())
        if (! binaryValuesFit (*child))
            return false;

    return true;
}

// True when every multi-byte sequence has its lead byte and exactly the continuation bytes that it
// announces (a UTF-8 byte-order mark is fine; UTF-16 is not a preset's encoding).
bool isWellFormedUtf8 (const juce::uint8* bytes, size_t size) noexcept
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xe  ? 3
                              : (lead >> 3) == 0x1e ? 4
                                                    : 0;

        if (length == 0 || length > size - i)
            return false;

        for (size_t k = 1; k < length; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += length;
    }

    return true;
}

}  // namespace

std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    if (! isReadablePresetFile (file))
        return {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    // The file may have grown since it was looked at.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, PresetManager::maxPresetFileSize + 1);

    if (data.getSize() > static_cast<size_t> (PresetManager::maxPresetFileSize))
        return {};

    // Preset files are UTF-8. JUCE's parser steps past the end of a text whose multi-byte
    // sequences are cut short, so anything that is not well-formed UTF-8 is refused unread.
    if (! isWellFormedUtf8 (static_cast<const juce::uint8*> (data.getData()), data.getSize()))
        return {};

    const auto text = juce::String::createStringFromData (data.getData(), static_cast<int> (data.getSize()));

    if (! isSafeToParse (text))
        return {};

    auto xml = juce::XmlDocument (text).getDocumentElement();

    if (xml != nullptr && ! binaryValuesFit (*xml))
        return {};

    return xml;
}

}  // namespace trelm
