# The sanitizer and fuzzing builds (QUILLOP_SANITIZE, QUILLOP_BUILD_FUZZERS). Their flags go on
# every target, JUCE's compiled modules included, so that the sanitizers see the whole program.
# Meant for clang-14 (CC=clang-14 CXX=clang++-14); the fuzzers need clang.

if((QUILLOP_SANITIZE OR QUILLOP_BUILD_FUZZERS) AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUILLOP_SANITIZE and QUILLOP_BUILD_FUZZERS need clang: configure with CC=clang-14 CXX=clang++-14")
endif()

if(QUILLOP_BUILD_FUZZERS)
    # Coverage instrumentation everywhere; only the fuzz targets link libFuzzer's main.
    set(quillop_sanitizers fuzzer-no-link,address,undefined)
elseif(QUILLOP_SANITIZE)
    set(quillop_sanitizers address,undefined)
endif()

if(quillop_sanitizers)
    # Directory-wide rather than through CMAKE_CXX_FLAGS, so that JUCE's helper tool, which it
    # builds and runs while configuring, stays uninstrumented. The ignore list goes by its older
    # option name, the one that ccache knows and hashes the file of.
    add_compile_options(-fsanitize=${quillop_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=undefined
        "-fsanitize-blacklist=${CMAKE_CURRENT_LIST_DIR}/SanitizerIgnorelist.txt")

    # The fuzzers steer by the coverage of the project's own code, which checks everything before
    # JUCE parses it; JUCE's modules keep the sanitizers but not the coverage hooks, which took
    # most of each input's time.
    if(QUILLOP_BUILD_FUZZERS)
        add_compile_options("-fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/CoverageIgnorelist.txt")
    endif()
    add_link_options(-fsanitize=address,undefined)
endif()
