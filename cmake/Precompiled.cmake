# Precompiled headers. Nearly every source includes JUCE's module headers, and every test
# GoogleTest's; reading them costs many times more than compiling the file's own code. Each
# group of targets compiles them once: the library code, the simulated unit, and the tests (whose
# runners take the test support library's copy). GCC and clang refuse a header precompiled with
# other options (-Winvalid-pch makes GCC say so), so a target only shares one built with its own flags.
#
# clang reads from its precompiled file only what a source uses: a library source then compiles in
# a fifth to a third of the time. GCC's file (300 MB with debug info) is loaded whole for every
# source, which on a virtual machine costs more than parsing the headers, so GCC builds go without.
if (CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set (ostraPrecompiledDefault ON)
else()
    set (ostraPrecompiledDefault OFF)
endif()
option (OSTRA_PRECOMPILED_HEADERS "Precompile JUCE's and GoogleTest's headers" ${ostraPrecompiledDefault})

set (OSTRA_PCH_JUCE_HEADERS
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_audio_basics/juce_audio_basics.h>)

set (OSTRA_PCH_TEST_HEADERS
    <gtest/gtest.h>
    <gmock/gmock.h>)

# ostra_precompile_headers (target [header...]): JUCE's module headers and the given ones.
function (ostra_precompile_headers target)
    if (OSTRA_PRECOMPILED_HEADERS)
        target_precompile_headers (${target} PRIVATE ${OSTRA_PCH_JUCE_HEADERS} ${ARGN})
    endif()
endfunction()

# ostra_reuse_precompiled_headers (target donor): the donor's precompiled headers, built once.
function (ostra_reuse_precompiled_headers target donor)
    if (OSTRA_PRECOMPILED_HEADERS)
        set_target_properties (${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${donor})
    endif()
endfunction()
