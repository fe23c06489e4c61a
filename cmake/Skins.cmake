# The built-in skins. Their sources live under resources/ (component files, SVG drawings, and in
# resources/skins.xml what each archive holds); our own SkinPacker renders the drawings, makes the
# typefaces from Debian's free fonts and zips both archives at build time, and they are embedded into
# the library as SkinBinaryData. The packer runs again only when one of its inputs changes.

add_executable (SkinPacker "${CMAKE_CURRENT_SOURCE_DIR}/resources/tool/SkinPacker.cpp")
target_link_libraries (SkinPacker PRIVATE ostra_juce)
ostra_enable_warnings (SkinPacker)

# The fonts come from Debian's packages (scripts/setup installs them); dpkg says where they are.
set (OSTRA_SKIN_FONT_PACKAGES fonts-roboto-unhinted fonts-dejavu-core)
execute_process (COMMAND dpkg -L ${OSTRA_SKIN_FONT_PACKAGES}
                 OUTPUT_VARIABLE skinPackageListing
                 RESULT_VARIABLE skinPackageResult
                 ERROR_QUIET)
if (NOT skinPackageResult EQUAL 0)
    message (FATAL_ERROR "The skins are built from the fonts of ${OSTRA_SKIN_FONT_PACKAGES}: run scripts/setup")
endif()
string (REPLACE "\n" ";" skinPackageListing "${skinPackageListing}")
set (OSTRA_SKIN_SYSTEM_FILES)
foreach (path IN LISTS skinPackageListing)
    if (path MATCHES "^/.*(\\.ttf|\\.otf|/copyright)$" AND EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
        list (APPEND OSTRA_SKIN_SYSTEM_FILES "${path}")
    endif()
endforeach()
# Roboto's notice refers to the Apache licence rather than quoting it; the archives carry its text.
if (EXISTS "/usr/share/common-licenses/Apache-2.0")
    list (APPEND OSTRA_SKIN_SYSTEM_FILES "/usr/share/common-licenses/Apache-2.0")
endif()

set (OSTRA_SKIN_MANIFEST "${CMAKE_CURRENT_SOURCE_DIR}/resources/skins.xml")
file (GLOB_RECURSE OSTRA_SKIN_SOURCES CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/resources/common-skin/*"
      "${CMAKE_CURRENT_SOURCE_DIR}/resources/editor-skin/*"
      "${CMAKE_CURRENT_SOURCE_DIR}/resources/utility-skin/*")

set (OSTRA_SKIN_FOLDER "${CMAKE_CURRENT_BINARY_DIR}/skins")
set (OSTRA_SKIN_ARCHIVES "${OSTRA_SKIN_FOLDER}/EditorSkin.zip" "${OSTRA_SKIN_FOLDER}/UtilitySkin.zip")

set (skinPackerArguments --manifest "${OSTRA_SKIN_MANIFEST}" --resources "${CMAKE_CURRENT_SOURCE_DIR}/resources")
foreach (archive IN LISTS OSTRA_SKIN_ARCHIVES)
    list (APPEND skinPackerArguments --output "${archive}")
endforeach()
foreach (path IN LISTS OSTRA_SKIN_SYSTEM_FILES)
    list (APPEND skinPackerArguments --system-file "${path}")
endforeach()

add_custom_command (OUTPUT ${OSTRA_SKIN_ARCHIVES}
                    COMMAND SkinPacker ${skinPackerArguments}
                    DEPENDS SkinPacker "${OSTRA_SKIN_MANIFEST}" ${OSTRA_SKIN_SOURCES} ${OSTRA_SKIN_SYSTEM_FILES}
                    COMMENT "Packing the built-in skins"
                    VERBATIM)

# juce_add_binary_data wants its inputs to exist when CMake configures, but a clean build makes them
# later. Empty stand-ins satisfy it; the packer, built after they were written, is newer than them,
# so the packing step replaces them before anything reads them.
foreach (archive IN LISTS OSTRA_SKIN_ARCHIVES)
    if (NOT EXISTS "${archive}")
        file (WRITE "${archive}" "")
    endif()
endforeach()

juce_add_binary_data (ostra_skins
                      NAMESPACE SkinBinaryData
                      HEADER_NAME SkinBinaryData.h
                      SOURCES ${OSTRA_SKIN_ARCHIVES})

# JUCE's rule regenerates the embedded data only when its list of inputs changes; make it follow
# the archives' contents too.
add_custom_command (OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_ostra_skins/JuceLibraryCode/BinaryData1.cpp"
                    APPEND
                    DEPENDS ${OSTRA_SKIN_ARCHIVES})

# This file is included before the library is defined; link the skins into it once it exists.
cmake_language (DEFER CALL target_link_libraries ostra PRIVATE ostra_skins)
