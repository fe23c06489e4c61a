# ostra_add_grouped_tests (runner PREFIX prefix LABELS label... TIMEOUT seconds [LAUNCHER command])
# One ctest entry per test suite of the runner (named prefix.Suite, running Suite.*), instead
# of one per test case: a suite's cases share one process, so the runner's start (the framework,
# the display, loading a large Debug program) is paid once per suite rather than once per case.
# The suites are listed when ctest starts, as gtest_discover_tests does in its PRE_TEST mode.
# LAUNCHER runs each entry through a command (tests/support/run-with-display for GUI tests).
# A suite named in LEAK_CHECKED fails when the framework reports leaked objects as its process ends.
# COSTS lists Suite=seconds for the longest suites: ctest starts the costliest first on a fresh
# build folder too (later runs use the times it measured), so that none is left running alone at the end.
function (ostra_add_grouped_tests runner)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "TIMEOUT;PREFIX" "LABELS;LAUNCHER;LEAK_CHECKED;COSTS")
    set (script "${CMAKE_CURRENT_BINARY_DIR}/${runner}-suites.cmake")
    set (labels "${arg_LABELS}")
    set (launcher)
    foreach (part IN LISTS arg_LAUNCHER)
        string (APPEND launcher " \"${part}\"")
    endforeach()
    file (GENERATE OUTPUT "${script}" CONTENT "\
set (runner \"$<TARGET_FILE:${runner}>\")
set (leakChecked \"${arg_LEAK_CHECKED}\")
set (costs \"${arg_COSTS}\")
if (NOT EXISTS \"\${runner}\")
    add_test (${runner}_NOT_BUILT \"\${runner}\")
    return()
endif()
execute_process (COMMAND \"\${runner}\" --gtest_list_tests
                 OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 120)
if (NOT listed EQUAL 0)
    add_test (${runner}_CANNOT_LIST \"\${runner}\" --gtest_list_tests)
    return()
endif()
string (REPLACE \"\\n\" \";\" lines \"\${listing}\")
foreach (line IN LISTS lines)
    if (line MATCHES \"^([A-Za-z0-9_/]+)\\\\.\")
        set (suite \"\${CMAKE_MATCH_1}\")
        add_test (\"${arg_PREFIX}.\${suite}\"${launcher} \"\${runner}\" \"--gtest_filter=\${suite}.*\")
        set_tests_properties (\"${arg_PREFIX}.\${suite}\" PROPERTIES LABELS \"${labels}\" TIMEOUT ${arg_TIMEOUT})
        foreach (cost IN LISTS costs)
            if (cost MATCHES \"^\${suite}=([0-9]+)$\")
                set_tests_properties (\"${arg_PREFIX}.\${suite}\" PROPERTIES COST \${CMAKE_MATCH_1})
            endif()
        endforeach()
        list (FIND leakChecked \"\${suite}\" checked)
        if (NOT checked EQUAL -1)
            set_tests_properties (\"${arg_PREFIX}.\${suite}\" PROPERTIES FAIL_REGULAR_EXPRESSION \"Leaked objects detected\")
        endif()
    endif()
endforeach()
")
    set_property (DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
