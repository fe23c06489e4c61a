#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

class GlobalConfiguration;

/**
    The global-scale file (".glblscale"): the values of the Global block's parameters 916 to 1299
    as one page of the block editor shows them, written and read only by this editor.

    The file is UTF-8 XML: a root element "Global-Scale" with the attributes "version" (1),
    "deviceId", "deviceMajor" and "deviceMinor", then one "param" element per global-scale control
    of the page, in page order, each with the control's value text as "value". Values are matched to
    controls by position; the reader takes the leading integer of each text.

    Writing goes through a temporary file renamed over the target, so a failed export never loses the
    file that was there. Reading is bounded (size, depth, element count) and goes through the
    project's safe XML parser. Keeps no state; message thread for the dialogs, any thread otherwise.
*/
class GlobalScaleFile
{
public:
    static constexpr const char* fileExtension = ".glblscale";
    static constexpr const char* filePattern = "*.glblscale";
    static constexpr const char* rootTag = "Global-Scale";
    static constexpr const char* paramTag = "param";

    /** The Global block's parameters that the file carries. */
    static constexpr int firstParamId = 916;
    static constexpr int lastParamId = 1299;

    /** The Global parameter that names the scale being edited (its value plus one names the default file). */
    static constexpr uint16_t scaleNumberParamId = 110;

    /** The only version written and read. */
    static constexpr int formatVersion = 1;

    /** A real file holds a few kilobytes; anything much larger is no global-scale file. */
    static constexpr size_t maxFileBytes = 1024 * 1024;

    /** The most "param" values a reader collects (a page shows 384; extra ones are ignored anyway). */
    static constexpr int maxValues = 4096;

    static constexpr const char* createErrorText = "Unable to create file.";
    static constexpr const char* openErrorText = "Unable to open file.";
    static constexpr const char* versionErrorText = "Bad file version.";

    /** The unit a file was written for: its model byte and firmware as the block editor holds them. */
    struct Header
    {
        int deviceId = 0;
        uint32_t deviceMajor = 0;
        uint32_t deviceMinor = 0;
    };

    /** Whether a Global parameter id is one that the file carries. */
    static bool isScaleParam (int paramId) noexcept { return paramId >= firstParamId && paramId <= lastParamId; }

    /** The whole document: the framework's XML header, a blank line, two-space indents, CR LF line ends. */
    static juce::String createDocumentText (const Header& header, const juce::StringArray& values);

    /** Writes the document to the file (replacing it only once complete); the result carries the reason of a failure. */
    static juce::Result write (const juce::File& file, const Header& header, const juce::StringArray& values);

    /**
        Reads the "value" texts of the root's direct "param" children, in order (an empty text for a
        child without one, at most maxValues). Fails with openErrorText for a missing file, a folder, an
        oversized file or text that is not a well-formed document, and with versionErrorText when the
        root's "version" is missing or its leading integer, taken as 16 bits, is not 1.
    */
    static juce::Result read (const juce::File& file, juce::StringArray& values);

    /** read() of bytes already loaded. Never reads past size. */
    static juce::Result parse (const void* data, size_t size, juce::StringArray& values);

    /** The leading integer of a value text ("12 dB" gives 12), 0 when the text does not start with one. */
    static int getLeadingInteger (const juce::String& text);

    /** "global-scale-%02d" of the scale number plus one. */
    static juce::String makeDefaultBaseName (int scaleNumberValue);

    /** The chosen file, with ".glblscale" appended when its extension is another (compared ignoring case). */
    static juce::File withFileExtension (const juce::File& chosen);

    /**
        The export's dialogs and write: asks for the file ("Export Global Scale") in MRU_DIRECTORY (or the
        Documents folder), offering the first free name for the scale number, stores the chosen folder,
        appends the extension (asking before it replaces a file the chooser did not warn about) and
        writes. A failure shows "Unable to create file.". Returns at once; onDone (when given) runs once
        the player has answered, with whether a file was written. The settings must outlive the
        answer (the program's own settings do). Message thread.
    */
    static void exportWithDialogs (GlobalConfiguration& settings, const Header& header, const juce::StringArray& values,
                                   int scaleNumberValue, std::function<void (bool written)> onDone = {});

    /**
        The import's dialogs and read: asks for the file ("Import Global Scale") in MRU_DIR_IMPORT (or the
        Documents folder), stores the chosen folder and reads it; an error is shown in a warning box.
        Returns at once; onRead runs with the values once a file has been chosen and read, and not at
        all when the chooser was cancelled or the file could not be read. The settings must outlive
        the answer. Message thread.
    */
    static void importWithDialogs (GlobalConfiguration& settings, std::function<void (const juce::StringArray& values)> onRead);
};
