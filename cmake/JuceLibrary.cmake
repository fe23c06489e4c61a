# JUCE's modules, compiled once into one static library that everything else links.
find_package (JUCE CONFIG REQUIRED)
find_package (PkgConfig REQUIRED)

# Debian's JUCE leaves out the bundled codecs and links the system's instead.
pkg_check_modules (OSTRA_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
                   flac vorbis vorbisenc vorbisfile ogg libcurl libpng libjpeg zlib)

add_library (ostra_juce STATIC)

# The optimisation and debug-information flags are CMake's own for the build type (JUCE's
# recommended ones would add a full "-g" after a Debug build's "-gline-tables-only").
target_link_libraries (ostra_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_cryptography
    PUBLIC
        PkgConfig::OSTRA_SYSTEM_CODECS)

target_compile_definitions (ostra_juce
    PUBLIC
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_WEB_BROWSER=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Whoever links the library sees the modules' headers and settings; the headers are
# system headers so that our warning flags do not apply to them.
target_include_directories (ostra_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:ostra_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions (ostra_juce INTERFACE
    $<TARGET_PROPERTY:ostra_juce,COMPILE_DEFINITIONS>)
set_target_properties (ostra_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
# JUCE's own module code is not ours to keep warning-free.
target_compile_options (ostra_juce PRIVATE -w)
# The framework copy-assigns empty memory blocks with memcpy from a null pointer and a size of
# nought: harmless, but the undefined-behaviour check stops on it. That one check is left out of
# the framework's own code only; our code keeps it.
if (OSTRA_SANITIZE)
    target_compile_options (ostra_juce PRIVATE -fno-sanitize=nonnull-attribute)
endif()
# The fuzzers' copy of the modules keeps the sanitizers but not the optimiser: optimised and
# instrumented, the modules took three quarters of the fuzz build's time.
if (OSTRA_FUZZ)
    target_compile_options (ostra_juce PRIVATE -O0)
endif()
