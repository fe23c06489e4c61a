# Batches of sources compiled as one translation unit. Compiled one by one, every file reads the
# same precompiled headers and emits its own copy of the same template and inline code; eight to
# a batch, a target compiles in about a third of the processor time, which is most of the test
# command's time on a two-core machine. cmake/UnityGroups.py picks the batches so that no two
# files in one declare the same name at file scope (one could otherwise quietly call the other's
# helper). The batches are chosen when the build is configured (scripts/test configures every
# run); a clashing name added since shows up as a compile error, which configuring again mends.
find_package (Python3 REQUIRED COMPONENTS Interpreter)
option (OSTRA_UNITY_BATCHES "Compile sources eight to a translation unit" ON)

# ostra_unity_batches (target prefix folder source...): batches the given sources of the target;
# headers under the folder that they include count as theirs. A source marked
# SKIP_UNITY_BUILD_INCLUSION (one that must see the framework's headers first, say) stays alone.
function (ostra_unity_batches target prefix folder)
    if (NOT OSTRA_UNITY_BATCHES)
        return()
    endif()
    set (sources)
    foreach (source IN LISTS ARGN)
        get_source_file_property (alone "${source}" SKIP_UNITY_BUILD_INCLUSION)
        if (source MATCHES "\\.cpp$" AND NOT alone)
            list (APPEND sources "${source}")
        endif()
    endforeach()
    set (groups "${CMAKE_CURRENT_BINARY_DIR}/${target}-batches.cmake")
    execute_process (COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/cmake/UnityGroups.py" "${groups}" 8 ${prefix}
                             "${folder}" ${sources}
                     RESULT_VARIABLE status)
    if (NOT status EQUAL 0)
        message (FATAL_ERROR "cmake/UnityGroups.py could not batch ${target}'s sources")
    endif()
    include ("${groups}")
    set_target_properties (${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # A batch includes its sources, so GCC takes each for a header and warns of every type of the
    # source's own (an anonymous namespace's) that a class or a test of the same source uses.
    if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options (${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()
