#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EffectLayoutManager;

/** What became of one layout file. */
struct LayoutFileOutcome
{
    enum class Status
    {
        loaded,     // its layouts are in the manager
        missing,    // the skin has no such member; skipped without a message
        unreadable, // not well-formed XML text; skipped without a message box
        rejected    // failed the header check; the warning box was (or is to be) shown
    };

    juce::String memberName;
    Status status = Status::missing;

    /**
        Empty when loaded. For a rejected file the whole warning text ("There was an error while
        trying to load the effect layouts: __amp_layout.xml: Invalid application name."); for a
        missing or unreadable file what is wrong with it, for the caller's log (no box shows it).
    */
    juce::String message;
};

/**
    Start-up of the layout manager: the registrations the application makes, and the reading of the
    skin's three layout files with their header check.

    The skin archive is reached only through a MemberReader that the caller passes, so any source of
    the files (the skin manager, a folder, test data) plugs in. Message thread only (the warning box
    goes through the dialog service); the parsing functions that take no manager warn nobody.
*/
namespace LayoutFiles
{
    /** The skin archive's layout files, in the order they are read. */
    inline constexpr const char* memberNames[] = { "__block_layout.xml", "__amp_layout.xml", "__amp_layout_v06p00.xml" };

    /** Title of the warning box. */
    inline constexpr const char* warningTitle = "Ostra-Edit";

    /** The text before "<member>: <failure>" in the warning box. */
    inline constexpr const char* warningPrefix = "There was an error while trying to load the effect layouts: ";

    /**
        A layout file larger than this is not read (the block layout file is about a megabyte), so a
        damaged skin cannot make the reader allocate without bound.
    */
    constexpr size_t maxFileBytes = 64 * 1024 * 1024;

    /**
        Elements nested deeper than this make a file unreadable. The layout format nests about ten
        deep; the bound keeps a hostile file from exhausting the stack of the recursive XML parser.
    */
    constexpr int maxElementDepth = 128;

    /** Answers the bytes of a skin member, or nothing when the skin has no member of that name. */
    using MemberReader = std::function<std::optional<juce::MemoryBlock> (const juce::String& memberName)>;

    /**
        Registers, in this order, the 58 effect-type names, the 203 block-id names and the 14 layout
        kinds with the manager. Call once, before the files are read.
    */
    void registerNames (EffectLayoutManager& manager);

    /**
        The header check of a layout file's root element: "name" must be "Ostra-Edit" ("Invalid
        application name."), "version" present and 1 ("Invalid application version."), and every
        Device child must have "model" 18 ("Invalid firmware model.") and "majorVersion" present and 3
        ("Invalid firmware version."). The first failure is the result's error message.
    */
    juce::Result checkHeader (const juce::XmlElement& root);

    /**
        Parses layout-file text into its root element with the safe XML parser (core/SafeXmlParser.h)
        under the layout files' limits: at most maxFileBytes, elements nested at most maxElementDepth
        deep, no document type declaration. Returns nullptr with a one-line reason in error ("it is
        not well-formed XML (line 3: an unterminated attribute value)"); error is cleared on success.
    */
    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, juce::String& error);

    /**
        parseText of raw file bytes: they must be UTF-8 text (a byte-order mark is skipped) without
        zero bytes, at most maxFileBytes long.
    */
    std::unique_ptr<juce::XmlElement> parseData (const void* data, size_t size, juce::String& error);

    /**
        Checks a parsed layout file's header and, when it passes, reads its layouts into the manager.
        Shows nothing: a rejected outcome carries the warning text.
    */
    LayoutFileOutcome loadDocument (EffectLayoutManager& manager, const juce::String& memberName, const juce::XmlElement& root);

    /** parseData, then loadDocument. Shows nothing. */
    LayoutFileOutcome loadData (EffectLayoutManager& manager, const juce::String& memberName, const void* data, size_t size);

    /**
        Reads the three layout files in order through the reader. A missing or unreadable file is
        skipped without a message; a file that fails its header check contributes nothing and its
        warning box is shown without waiting (posted to the message loop), and start-up goes on with
        the next file. Returns the outcome of each file. Message thread.
    */
    std::vector<LayoutFileOutcome> loadLayoutFiles (EffectLayoutManager& manager, const MemberReader& readMember);

    /** Posts a warning box with the layout warning title through the dialog service. Message thread. */
    void showWarningLater (const juce::String& text);
} // namespace LayoutFiles
