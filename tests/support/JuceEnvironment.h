#pragma once

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillop::test
{

/** What JUCE needs before a processor can live outside a host (in tests, benchmarks and fuzz
    targets): a fresh, empty home folder (JUCE finds the documents and application-data folders
    through HOME, and must never touch the real ones) and a message manager. The folder is removed
    again when this goes. */
class JuceEnvironment
{
public:
    JuceEnvironment()
        : home (makeHome())
    {
    }

    ~JuceEnvironment()
    {
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    }

    JuceEnvironment (const JuceEnvironment&) = delete;
    JuceEnvironment& operator= (const JuceEnvironment&) = delete;

private:
    static std::filesystem::path makeHome()
    {
        auto pattern = (std::filesystem::temp_directory_path() / "quillop-home-XXXXXX").string();

        if (::mkdtemp (pattern.data()) == nullptr)
        {
            std::perror ("mkdtemp");
            std::abort();
        }

        ::setenv ("HOME", pattern.c_str(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_DATA_HOME");
        ::unsetenv ("XDG_DOCUMENTS_DIR");
        return pattern;
    }

    // Declared after home: JUCE starts once HOME is set and shuts down before it is removed.
    std::filesystem::path home;
    juce::ScopedJuceInitialiser_GUI juce;
};

}  // namespace quillop::test
