# Warnings for the system's own code. JUCE's module code is built without them.
function (ostra_enable_warnings target)
    target_compile_options (${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
        -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion -Wformat=2
        -Wno-missing-field-initializers)
endfunction()
