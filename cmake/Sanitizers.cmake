# The sanitizer and fuzzing builds (QUILLOP_SANITIZE, QUILLOP_SANITIZE_THREADS,
# QUILLOP_BUILD_FUZZERS), one at a time. Their flags go on every target, JUCE's compiled modules
# included, so that the sanitizers see the whole program. Meant for clang-14 (CC=clang-14
# CXX=clang++-14); the fuzzers need clang.

set(quillop_sanitizer_builds 0)
foreach(build QUILLOP_SANITIZE QUILLOP_SANITIZE_THREADS QUILLOP_BUILD_FUZZERS)
    if(${build})
        math(EXPR quillop_sanitizer_builds "${quillop_sanitizer_builds} + 1")
    endif()
endforeach()

if(quillop_sanitizer_builds GREATER 1)
    message(FATAL_ERROR "QUILLOP_SANITIZE, QUILLOP_SANITIZE_THREADS and QUILLOP_BUILD_FUZZERS each need a build folder of their own")
endif()

if(quillop_sanitizer_builds GREATER 0 AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The sanitizer and fuzz builds need clang: configure with CC=clang-14 CXX=clang++-14")
endif()

if(QUILLOP_BUILD_FUZZERS)
    # Coverage instrumentation everywhere; only the fuzz targets link libFuzzer's main.
    set(quillop_sanitizers fuzzer-no-link,address,undefined)
    set(quillop_link_sanitizers address,undefined)
elseif(QUILLOP_SANITIZE)
    set(quillop_sanitizers address,undefined)
    set(quillop_link_sanitizers address,undefined)
elseif(QUILLOP_SANITIZE_THREADS)
    set(quillop_sanitizers thread)
    set(quillop_link_sanitizers thread)
    # The findings that are JUCE's own, suppressed by JUCE's function names; the tests run with them.
    set(QUILLOP_TSAN_OPTIONS "suppressions=${CMAKE_CURRENT_LIST_DIR}/ThreadSanitizerSuppressions.txt:second_deadlock_stack=1")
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
    add_link_options(-fsanitize=${quillop_link_sanitizers})
endif()
