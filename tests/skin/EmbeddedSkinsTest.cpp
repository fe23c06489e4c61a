/*
 * Checks the two skin archives built into the program: that they open, that their component files
 * have the expected headers and sections, and that the members named by code or markup exist and
 * load. The helpers open an archive as a zip file, read members into memory and parse
 * "__components.xml". A separate reader decodes serialised typefaces so that glyphs can be checked
 * one by one. Failed reads come back as empty blocks or null, which the tests assert on before
 * going further. Tests that need expectations per archive pair them with bothSkins by index.
 */
#include <gtest/gtest.h>

#include "skin/EmbeddedSkins.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iterator>
#include <map>
#include <memory>

namespace
{
    // The label only names the archive in failure messages; the function pointer fetches the
    // archive when a test needs it.
    struct SkinUnderTest
    {
        const char* label;
        EmbeddedSkins::Archive (*get)();
    };

    // The order matters: tests use index 0 for the editor, and the arrays of expected values run
    // parallel to this one.
    const SkinUnderTest bothSkins[] = {
        { "editor", &EmbeddedSkins::getEditorSkinArchive },
        { "utility", &EmbeddedSkins::getUtilitySkinArchive },
    };

    std::unique_ptr<juce::ZipFile> openArchive (const SkinUnderTest& skin)
    {
        // The stream is released from its owner and the true argument makes the ZipFile delete it,
        // so exactly one owner remains. The stream lives as long as the returned zip.
        return std::make_unique<juce::ZipFile> (skin.get().createInputStream().release(), true);
    }

    juce::MemoryBlock readMember (juce::ZipFile& zip, int index)
    {
        juce::MemoryBlock data;

        // An entry that cannot be opened leaves the block empty, which callers notice by its size
        // or by a failed parse.
        if (std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index)); in != nullptr)
            in->readIntoMemoryBlock (data);

        return data;
    }

    juce::MemoryBlock readMember (juce::ZipFile& zip, const juce::String& path)
    {
        const auto index = zip.getIndexOfFileName (path);
        // A lookup miss is a negative index. It becomes an empty block here and never reaches the
        // overload that takes an index.
        return index < 0 ? juce::MemoryBlock() : readMember (zip, index);
    }

    std::unique_ptr<juce::XmlElement> parseComponentFile (juce::ZipFile& zip)
    {
        // A missing member turns into empty text, which does not parse, so callers get null and
        // must check for it.
        return juce::XmlDocument::parse (readMember (zip, "__components.xml").toString());
    }

    /** The glyph table of a serialised typeface, read straight from the stream so that a glyph
        the typeface lacks cannot hide behind the framework's fallback font. */
    struct StoredTypeface
    {
        juce::String name;
        bool isBold = false, isItalic = false;
        std::map<juce::juce_wchar, juce::Path> glyphs;
    };

    // Reads one UTF-16 character, taking a second 16-bit unit only when the first is a surrogate.
    // For example D83D followed by DE00 gives 3D shifted left by ten, F400, combined with 200 to
    // F600, and adding 10000 gives 1F600, all in hexadecimal.
    juce::juce_wchar readStoredCharacter (juce::InputStream& in)
    {
        // readShort is signed. Going through uint16 first stops a unit such as D800 from being
        // extended to FFFFD800, which would miss the surrogate range below.
        auto code = (juce::uint32) (juce::uint16) in.readShort();

        if (code >= 0xd800 && code <= 0xdfff)
            code = 0x10000 + (((code - 0xd800) << 10) | ((juce::uint32) (juce::uint16) in.readShort() - 0xdc00));

        return (juce::juce_wchar) code;
    }

    // Decodes a serialised typeface by reading its fields strictly in stored order. The data is
    // compressed, so it passes through a GZIP stream first. Reading stops after the glyph table;
    // anything behind it is left alone.
    StoredTypeface readStoredTypeface (const juce::MemoryBlock& data)
    {
        // The stream refers to the caller's block without copying it, so the block has to outlive
        // this function's streams.
        juce::MemoryInputStream raw (data, false);
        juce::GZIPDecompressorInputStream in (raw);
        StoredTypeface result;

        result.name = in.readString();
        result.isBold = in.readBool();
        result.isItalic = in.readBool();
        in.readFloat(); // ascent
        // The value is not needed, but it must be consumed so that the glyph count is read from
        // the right place.
        readStoredCharacter (in);

        // The count comes from the data itself, so the loop also stops when the stream ends early.
        for (auto count = in.readInt(); count > 0 && ! in.isExhausted(); --count)
        {
            const auto character = readStoredCharacter (in);
            in.readFloat(); // advance
            // Indexing the map creates the entry before the outline is loaded. A glyph without an
            // outline, such as a space, is therefore still recorded as present.
            result.glyphs[character].loadPathFromStream (in);
        }

        return result;
    }

    /** Every member path that an attribute of the tree names: values, or parts of ","/";"-lists,
        with the endings of skin images, drawings, fonts and layout files. */
    void collectNamedMembers (const juce::XmlElement& element, juce::StringArray& result)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            // A plain value yields a single part, so single paths and lists share this loop. No
            // quote characters are given, so quotes do not protect a separator.
            for (auto part : juce::StringArray::fromTokens (element.getAttributeValue (i), ",;", ""))
            {
                // List entries may have spaces after the separator; "a.svg; b.png" must give
                // "b.png" without the leading space to match a member.
                part = part.trim();

                // The ending is compared without regard to case, but the path is kept as written
                // for the later lookup.
                for (auto* ending : { ".png", ".svg", ".stf", ".ttf", ".otf", ".xml" })
                    if (part.endsWithIgnoreCase (ending))
                        result.addIfNotAlreadyThere (part);
            }
        }

        // The recursion adds to the same array, so a path used in many elements is listed once for
        // the whole tree.
        for (auto* child : element.getChildIterator())
            collectNamedMembers (*child, result);
    }
}

//==============================================================================
TEST (EmbeddedSkins, bothArchivesOpenAsZipFilesHoldingAComponentFile)
{
    for (const auto& skin : bothSkins)
    {
        SCOPED_TRACE (skin.label);
        const auto archive = skin.get();
        // Fatal, because opening the zip reads from this memory.
        ASSERT_NE (archive.data, nullptr);
        ASSERT_GT (archive.size, 22u); // more than an empty archive's end record

        const auto zip = openArchive (skin);
        // More than one entry means that the archive holds something besides the component file.
        EXPECT_GT (zip->getNumEntries(), 1);
        EXPECT_GE (zip->getIndexOfFileName ("__components.xml"), 0);
    }
}

TEST (EmbeddedSkins, componentFileHeadersPassTheSkinManagersCheck)
{
    struct Expected
    {
        const char* name;
        const char* version; // nullptr: no such attribute
    };

    // One row per entry of bothSkins, in the same order. A new skin there needs a row here, since
    // the loop runs over bothSkins.
    const Expected expected[] = { { "Ostra-Edit Default", "3.00" }, { "Norvane-Bot Default", nullptr } };

    for (size_t i = 0; i < std::size (bothSkins); ++i)
    {
        SCOPED_TRACE (bothSkins[i].label);
        const auto zip = openArchive (bothSkins[i]);
        const auto root = parseComponentFile (*zip);
        ASSERT_NE (root, nullptr);

        EXPECT_EQ (root->getTagName(), "SKIN");
        EXPECT_EQ (root->getStringAttribute ("name"), expected[i].name);
        // Checks presence apart from value, so an empty version attribute would not pass for a
        // missing one.
        EXPECT_EQ (root->hasAttribute ("version"), expected[i].version != nullptr);

        if (expected[i].version != nullptr)
        {
            EXPECT_EQ (root->getStringAttribute ("version"), expected[i].version);
        }

        EXPECT_EQ (root->getStringAttribute ("skinEngineVersion"), "2.0");
        EXPECT_EQ (root->getStringAttribute ("skin"), "resources.zip");
        EXPECT_TRUE (root->getStringAttribute ("author").isNotEmpty());
    }
}

TEST (EmbeddedSkins, editorComponentFileHasItsFiftyNineSectionsInOrder)
{
    const juce::StringArray sections {
        "TitlebarSkin", "MenuBarSkin", "VM-MenuBarSkin", "PopupMenuSkin", "AlertWindowSkin", "TooltipSkin",
        "ScrollbarSkin", "TableHeaderSkin", "PauseModeBubbleMsgSkin", "ColorFilterMenu", "CabPickerIcons",
        "BlockLibraryMenu", "ParamValueBubble", "GenericDialog", "Varn-Manage-Dialog", "BrowserList",
        "BrowserDialog", "DeviceEnumerator", "CabEasySetupDialog", "SavePresetBundleDlg", "ModifierDialog",
        "LevelingPanel", "SequencerDialog", "PxDevicesDlg", "PxConfigDlg", "PxCsMidiDlg", "PxLayoutLinksDlg",
        "TunerDialog", "BlockLibraryNameDialog", "PauseCommunicationMode", "AutoUpdateSkin", "ControlUnitSkin",
        "GridUnitSkin", "EffectEditorSkin", "QuickBuildPanel", "SceneManagerPanel", "PerformCtrlsPanel",
        "PerformCtrl", "PxSwitchEditor", "PxFootSwitch", "PPSwitchEditor", "PerPresetFootSwitch", "AmpInfoPopup",
        "GenericControls", "PickerWindow", "PickerWindowVarnChange", "PreferencesDialog", "PreferencesGeneral",
        "PreferencesCabImport", "PreferencesWorkspace", "PreferencesCache", "PreferencesPrompts", "VarnChangeDlg",
        "VarnChangeDetailsComponent", "PresetCabBundleExport", "PresetCabBundleImport", "SongSetListDlg",
        "SetListSongsPicker", "PageLayouts"
    };
    // Guards the expected list itself, so a name lost while editing it is reported here and not as
    // a fault in the archive.
    ASSERT_EQ (sections.size(), 59);

    const auto zip = openArchive (bothSkins[0]);
    const auto root = parseComponentFile (*zip);
    ASSERT_NE (root, nullptr);

    juce::StringArray found;

    // Only the root's direct children are collected; what the sections contain does not affect
    // this test.
    for (auto* child : root->getChildIterator())
        found.add (child->getTagName());

    // Comparing whole arrays catches a missing, extra, renamed or moved section alike.
    EXPECT_EQ (found, sections);
}

TEST (EmbeddedSkins, everyMemberTheProgramNamesIsPresent)
{
    const juce::StringArray editorMembers {
        "__components.xml", "missing_image_release.png", "dropdown.png", "blocks/bg/shunt-bg.png",
        "btn_ee_tab.png", "btn_ee_tab_down.png", "svg/12-picker-close.svg", "svg/12-picker-close-over.svg",
        "ctrl_knob/knob-pointer-00CFFF.svg", "_fdn_regular.stf", "_fdn_demi.stf", "_fdn_bold.stf",
        "_fdit_italic.stf", "_fdit_bold.stf", "_lug.stf", "_luSym.stf", "_s.stf", "_sb.stf",
        "Fonts/Roboto-Medium.ttf"
    };
    const juce::StringArray utilityMembers {
        "__components.xml", "missing_image_release.png", "dropdown.png",
        "Fonts/Roboto_SemiCondensed-Regular.ttf", "Fonts/Roboto_SemiCondensed-Bold.ttf"
    };
    // Pointers avoid copying the lists and keep them in the order of bothSkins.
    const juce::StringArray* expected[] = { &editorMembers, &utilityMembers };

    for (size_t i = 0; i < std::size (bothSkins); ++i)
    {
        SCOPED_TRACE (bothSkins[i].label);
        const auto zip = openArchive (bothSkins[i]);

        // The lookup is case-sensitive, so "Fonts/" and "fonts/" would be different members.
        for (const auto& path : *expected[i])
            EXPECT_GE (zip->getIndexOfFileName (path), 0) << path;

        // Without it, a font name the skin lacks keeps the reader's own font.
        EXPECT_LT (zip->getIndexOfFileName ("_missing_font.stf"), 0);
    }
}

TEST (EmbeddedSkins, membersInBothArchivesAreTheSameBytes)
{
    // Images are cached by path alone, so whichever skin loads first supplies both; identical
    // bytes make that invisible.
    const auto editor = openArchive (bothSkins[0]);
    const auto utility = openArchive (bothSkins[1]);
    int shared = 0;

    // Walking one archive is enough, because a shared member has to appear in both.
    for (int i = 0; i < utility->getNumEntries(); ++i)
    {
        const auto& path = utility->getEntry (i)->filename;

        // The component files describe different skins and are expected to differ, so they are
        // left out of the comparison.
        if (path == "__components.xml" || editor->getIndexOfFileName (path) < 0)
            continue;

        ++shared;
        // One side is read by index and the other by path, since the same member may sit at
        // different positions in the two archives.
        EXPECT_EQ (readMember (*utility, i), readMember (*editor, path)) << path;
    }

    EXPECT_GE (shared, 2); // at least the placeholder and "dropdown.png"
}

TEST (EmbeddedSkins, everyImageDecodesAndEveryDrawingAndFontFileLoads)
{
    for (const auto& skin : bothSkins)
    {
        SCOPED_TRACE (skin.label);
        const auto zip = openArchive (skin);

        for (int i = 0; i < zip->getNumEntries(); ++i)
        {
            const auto& path = zip->getEntry (i)->filename;
            const auto data = readMember (*zip, i);
            // Also covers entries that could not be opened, because those arrive as an empty
            // block.
            ASSERT_GT (data.getSize(), 0u) << path;

            juce::MemoryInputStream in (data, false);
            // The format is recognised from the bytes and not the name, so an image stored under
            // some other ending is decoded as well.
            const bool isImage = juce::ImageFileFormat::findImageFormatForStream (in) != nullptr;

            if (path.endsWithIgnoreCase (".png"))
            {
                EXPECT_TRUE (isImage) << path;
            }

            // The order of the branches matters: content decides first, and the ending only for
            // members that are no known image. Serialised typefaces match no branch and are
            // examined in the next test.
            if (isImage)
            {
                const auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
                EXPECT_TRUE (image.isValid()) << path;
            }
            else if (path.endsWith (".svg"))
            {
                EXPECT_NE (juce::Drawable::createFromImageData (data.getData(), data.getSize()), nullptr) << path;
            }
            else if (path.endsWith (".ttf") || path.endsWith (".otf"))
            {
                const auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
                // Fatal, since the name is read through this pointer next.
                ASSERT_NE (face, nullptr) << path;
                EXPECT_TRUE (face->getName().isNotEmpty()) << path;
            }
            else if (path.endsWith (".xml"))
            {
                EXPECT_NE (juce::XmlDocument::parse (data.toString()), nullptr) << path;
            }
        }
    }
}

TEST (EmbeddedSkins, everySerialisedTypefaceLoadsWithItsTextGlyphsUnderANameOfItsOwn)
{
    // Both variables live outside the loops, so name clashes are found across the two archives and
    // the count covers both.
    juce::StringArray names;
    int typefaces = 0;

    for (const auto& skin : bothSkins)
    {
        const auto zip = openArchive (skin);

        for (int i = 0; i < zip->getNumEntries(); ++i)
        {
            const auto& path = zip->getEntry (i)->filename;

            if (! path.endsWith (".stf"))
                continue;

            SCOPED_TRACE (path);
            ++typefaces;
            const auto data = readMember (*zip, i);

            // The framework and the local reader each decode the same bytes through their own
            // stream. Agreement on the name shows that the local reader started in the right
            // place.
            juce::MemoryInputStream in (data, false);
            const juce::CustomTypeface loaded (in);
            const auto stored = readStoredTypeface (data);

            EXPECT_TRUE (loaded.getName().isNotEmpty());
            EXPECT_EQ (loaded.getName(), stored.name);

            // The framework caches rendered glyphs by typeface name and style, so a shared name
            // would show one face's glyphs in the other.
            EXPECT_FALSE (names.contains (stored.name)) << stored.name;
            names.add (stored.name);

            // The range is 20 to 7E in hexadecimal, the 95 printable ASCII characters. Only
            // presence is tested here, because the space has no outline.
            for (juce::juce_wchar c = 0x20; c < 0x7f; ++c)
                EXPECT_EQ (stored.glyphs.count (c), 1u) << "character " << (int) c;

            // Looking up a missing key with at() throws, so presence is asserted first.
            ASSERT_EQ (stored.glyphs.count ('A'), 1u);
            EXPECT_FALSE (stored.glyphs.at ('A').isEmpty());
            // The space must exist as a glyph but draw nothing.
            EXPECT_TRUE (stored.glyphs.at (' ').isEmpty());
        }
    }

    // A fixed total, so that the loop cannot pass by finding no typeface at all.
    EXPECT_EQ (typefaces, 10);
}

TEST (EmbeddedSkins, symbolTypefaceDrawsItsTwoMarksAsDownwardTriangles)
{
    // Character 214 follows drop-down texts ("Filter by Color", "Browser"); 201 is the menu arrow.
    const auto zip = openArchive (bothSkins[0]);
    // If the member were missing, the block would be empty and the first glyph assertion below
    // would fail.
    const auto stored = readStoredTypeface (readMember (*zip, "_luSym.stf"));

    // These are 214 and 201 in hexadecimal.
    for (const juce::juce_wchar mark : { 0xD6, 0xC9 })
    {
        SCOPED_TRACE ((int) mark);
        ASSERT_EQ (stored.glyphs.count (mark), 1u);

        const auto& outline = stored.glyphs.at (mark);
        // The y axis points down with the baseline at 0, so a negative bottom edge lies above the
        // baseline and getY is the top of the mark.
        const auto bounds = outline.getBounds();

        // Small, above the baseline, within the height of lower-case letters.
        EXPECT_GT (bounds.getWidth(), 0.2f);
        EXPECT_LT (bounds.getWidth(), 0.6f);
        EXPECT_LT (bounds.getBottom(), 0.0f);
        EXPECT_GT (bounds.getY(), -0.6f);

        // Pointing down: wide at the top, a point at the bottom.
        const auto inset = bounds.getHeight() * 0.1f;
        // Five sample points tell a downward triangle from other shapes. Take one 0.4 wide and 0.3
        // high: the inset is 0.03. At 5% of the depth its left side has moved in by 0.01, so the
        // point at 0.03 is inside. At 90% it spans only 0.18 to 0.22, so the centre is inside and
        // both lower corners are outside.
        EXPECT_TRUE (outline.contains (bounds.getX() + inset, bounds.getY() + inset * 0.5f));
        EXPECT_TRUE (outline.contains (bounds.getRight() - inset, bounds.getY() + inset * 0.5f));
        EXPECT_TRUE (outline.contains (bounds.getCentreX(), bounds.getBottom() - inset));
        // A rectangle would contain these two points, as would an upward triangle.
        EXPECT_FALSE (outline.contains (bounds.getX() + inset, bounds.getBottom() - inset));
        EXPECT_FALSE (outline.contains (bounds.getRight() - inset, bounds.getBottom() - inset));
    }

    // Elsewhere the symbol face is ordinary text.
    ASSERT_EQ (stored.glyphs.count ('F'), 1u);
    EXPECT_FALSE (stored.glyphs.at ('F').isEmpty());
}

TEST (EmbeddedSkins, everyMemberPathTheComponentFilesNameIsInTheirArchive)
{
    for (const auto& skin : bothSkins)
    {
        SCOPED_TRACE (skin.label);
        const auto zip = openArchive (skin);
        const auto root = parseComponentFile (*zip);
        ASSERT_NE (root, nullptr);

        juce::StringArray named;
        // Values with endings that are not collected, such as the root's "resources.zip", are not
        // required to be members.
        collectNamedMembers (*root, named);

        // Each skin is checked against its own archive only; a member found in the other one does
        // not count.
        for (const auto& path : named)
            EXPECT_GE (zip->getIndexOfFileName (path), 0) << path;
    }
}
