# JUCE and the settings that every target of the project shares.
#
# JUCE's modules are compiled in exactly two places: inside the plug-in's shared code (with the
# plug-in's own definitions) and once into `quillop_juce`, the static library that the test and
# benchmark executables link. The project's own libraries are compiled once, against the JUCE
# headers only (`quillop_juce_headers`), with the same module set and definitions as both, and are
# linked into the plug-in and into the tests alike.

set(QUILLOP_JUCE_DIR "" CACHE PATH "The unpacked JUCE 8.0.6 source tree (scripts/setup.sh prints it)")

if(NOT EXISTS "${QUILLOP_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "QUILLOP_JUCE_DIR must name the JUCE source tree; run scripts/setup.sh to fetch it")
endif()

add_subdirectory("${QUILLOP_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)

# The JUCE modules the project uses; their dependencies come with them.
set(QUILLOP_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_dsp)

# Settings for every target, JUCE's compiled modules included.
add_library(quillop_settings INTERFACE)
target_compile_definitions(quillop_settings INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # No audio files are read or written: no codec libraries.
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)
target_link_libraries(quillop_settings INTERFACE juce::juce_recommended_config_flags)

# Warnings for the project's own code (JUCE's sources keep their own).
add_library(quillop_warnings INTERFACE)
target_link_libraries(quillop_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(quillop_warnings INTERFACE -Werror=return-type)
if(QUILLOP_WARNINGS_AS_ERRORS)
    target_compile_options(quillop_warnings INTERFACE -Werror)
endif()

# JUCE compiled once for the executables that are not the plug-in.
add_library(quillop_juce STATIC)
target_link_libraries(quillop_juce
    PRIVATE
        ${QUILLOP_JUCE_MODULES}
        # Debian's JUCE draws images with the system libpng and libjpeg; juce_add_* targets get
        # them on their own, this library names them itself.
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC quillop_settings)
# The modules are linked privately so that their sources are compiled here only; users get the
# same include folders and definitions without the sources.
target_include_directories(quillop_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:quillop_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(quillop_juce INTERFACE
    $<TARGET_PROPERTY:quillop_juce,COMPILE_DEFINITIONS>)
set_target_properties(quillop_juce PROPERTIES CXX_VISIBILITY_PRESET default)

# The JUCE headers, module set and definitions without any compiled JUCE code: what the project's
# libraries build against, so that each of them links into the plug-in and the tests alike.
add_library(quillop_juce_headers INTERFACE)
target_include_directories(quillop_juce_headers SYSTEM INTERFACE
    $<TARGET_PROPERTY:quillop_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(quillop_juce_headers INTERFACE
    $<TARGET_PROPERTY:quillop_juce,COMPILE_DEFINITIONS>)
target_link_libraries(quillop_juce_headers INTERFACE quillop_settings)

# quillop_add_library(name SOURCES...): one of the project's own libraries.
function(quillop_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/source")
    target_link_libraries(${name}
        PUBLIC quillop_juce_headers
        PRIVATE quillop_warnings)
endfunction()

# JUCE compiled once more, with VST3 hosting, for the executables that load the built bundle as a
# host does (the host tests and the host benchmark). quillop_juce must never host: the plug-in's
# own code would then see the hosting switch. Only made when something needs it.
function(quillop_add_host_juce)
    if(TARGET quillop_host_juce)
        return()
    endif()

    add_library(quillop_host_juce STATIC)
    # This JUCE reads images through the system's image libraries, which JUCE links only into the
    # targets that its own juce_add_* functions make.
    target_link_libraries(quillop_host_juce
        PRIVATE juce::juce_audio_processors juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PUBLIC quillop_settings)
    target_compile_definitions(quillop_host_juce PRIVATE JUCE_PLUGINHOST_VST3=1)
    # The VST3 SDK's four-character constants are multi-character literals by design.
    target_compile_options(quillop_host_juce PRIVATE -Wno-multichar)
    # As with quillop_juce: the module sources are compiled here only, and users get the same
    # include folders and definitions (the hosting switch included) without the sources.
    target_include_directories(quillop_host_juce SYSTEM INTERFACE
        $<TARGET_PROPERTY:quillop_host_juce,INCLUDE_DIRECTORIES>)
    target_compile_definitions(quillop_host_juce INTERFACE
        $<TARGET_PROPERTY:quillop_host_juce,COMPILE_DEFINITIONS>)
endfunction()
