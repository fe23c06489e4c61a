/*
 * Saves foot-controller layouts as XML and reads them back, refusing what the unit could not hold.
 * Reading goes from bytes through a limited XML parser into reset records, which are then checked
 * for count, text and number ranges. An effect function stores its block as a position in a list
 * that depends on model and firmware, so an import next translates those positions from the file's
 * lists to the unit's, and then compares the functions with the unit's table. The two dialog
 * methods at the end run these steps in order and hand over their result through callbacks, after
 * they have returned.
 */
#include "pages/footcontroller/PxLayoutFile.h"

#include "core/DataFiles.h"
#include "core/DialogService.h"
#include "core/GlobalConfiguration.h"
#include "core/IdNameTables.h"
#include "core/NameUtilities.h"
#include "core/SafeXmlParser.h"
#include "core/UserFolders.h"
#include "device/PxSwitchTables.h"

#include <algorithm>
#include <optional>

namespace
{
    constexpr const char* editorTitle = "Ostra-Edit";
    // Set in the major number of a test release. It is masked out before versions are compared:
    // 0x54 without it is 0x14, major 20.
    constexpr uint32_t testReleaseBit = 0x40;
    constexpr int effectCategory = 4;

    SafeXmlParser::Limits getReadLimits()
    {
        // Depth: document, layout, switch, function, param. Each switch holds 19 elements of at most
        // six attributes; a layout 12 of them.
        SafeXmlParser::Limits limits { PxLayoutFile::maxFileBytes, 8 };
        limits.maxAttributesPerElement = 16;
        // The one layout beyond the maximum leaves room for a file that is just too long to get
        // through the parser, so that checkRecords() can refuse it with its own message.
        limits.maxNodes = (PxLayoutFile::maxRecords + 1) * 2000 + 200;
        return limits;
    }

    void showWarning (const juce::String& text)
    {
        DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon, editorTitle, text);
    }

    int readInt (const juce::XmlElement& element, const char* name)
    {
        // Goes through the text form, so a missing attribute reaches the conversion as an empty
        // string.
        return readLeadingInteger (element.getStringAttribute (name));
    }

    //==============================================================================
    // Writing.

    void writeFunction (juce::XmlElement& parent, const char* tag, const PxSwitchFunction& function, bool withRingColor)
    {
        // Must stay in step with readFunction(): the values carry no index and are matched by
        // their order alone, while the links are matched by attribute name.
        auto* element = parent.createNewChildElement (tag);
        element->setAttribute ("valid", (int) function.valid);
        element->setAttribute ("category", function.category);
        element->setAttribute ("function", function.function);
        element->setAttribute ("displayFunc", function.displayFunc);
        element->setAttribute ("displayCustom", function.displayCustom);

        // Written for taps only. A hold has no ring colour in the file, and functionIsInTable()
        // expects 0 there.
        if (withRingColor)
            element->setAttribute ("ringColor", function.ringColor);

        for (int k = 0; k < PxSwitchFunction::numValues; ++k)
            element->createNewChildElement ("param")->setAttribute ("value", function.getValue (k));

        auto* links = element->createNewChildElement ("layout-link");

        for (int n = 0; n < PxSwitchFunction::numLinks; ++n)
        {
            // The names count from 1 while the arrays count from 0: element 0 is "link1" and
            // "view1".
            links->setAttribute ("link" + juce::String (n + 1), function.linkLayout[(size_t) n]);
            links->setAttribute ("view" + juce::String (n + 1), function.linkView[(size_t) n]);
        }
    }

    //==============================================================================
    // Reading.

    void readFunction (const juce::XmlElement& element, PxSwitchFunction& function, bool withRingColor, bool withLinks)
    {
        // Any number other than 0 becomes 1, so later tests and a later export see just the two
        // values.
        function.valid = (uint8_t) (readInt (element, "valid") != 0 ? 1 : 0);
        function.category = readInt (element, "category");
        function.function = readInt (element, "function");
        function.displayFunc = readInt (element, "displayFunc");
        function.displayCustom = element.getStringAttribute ("displayCustom");

        if (withRingColor)
            function.ringColor = readInt (element, "ringColor");

        // Values are taken by position. Surplus "param" elements are ignored, and when there are
        // too few the remaining values keep what the reset gave them.
        int k = 0;

        for (auto* param : element.getChildWithTagNameIterator ("param"))
        {
            if (k >= PxSwitchFunction::numValues)
                break;

            function.setValue (k++, readInt (*param, "value"));
        }

        // Version 1 files are read without links; the record then keeps its reset links.
        if (! withLinks)
            return;

        if (auto* links = element.getChildByName ("layout-link"))
            for (int n = 0; n < PxSwitchFunction::numLinks; ++n)
            {
                // The name is a temporary string, but it lives until the end of the full
                // expression, so its raw pointer is valid throughout the call.
                function.linkLayout[(size_t) n] = readInt (*links, ("link" + juce::String (n + 1)).toRawUTF8());
                function.linkView[(size_t) n] = readInt (*links, ("view" + juce::String (n + 1)).toRawUTF8());
            }
    }

    /** The "valid", "name" and twelve "Switch" children of one layout element into a reset record. */
    PxLayoutData readLayout (const juce::XmlElement& element, bool version2)
    {
        PxLayoutData record;
        // Resetting first gives a defined value to whatever the file leaves out, such as a missing
        // "hold" or the last switches of a short list.
        record.reset();
        record.valid = (uint8_t) (readInt (element, "valid") != 0 ? 1 : 0);
        record.name = element.getStringAttribute ("name");

        int s = 0;

        for (auto* switchElement : element.getChildWithTagNameIterator ("Switch"))
        {
            // Further "Switch" elements are ignored rather than written past the end of the fixed
            // array.
            if (s >= PxLayoutData::numSwitches)
                break;

            auto& target = record.switches[(size_t) s++];

            if (auto* tap = switchElement->getChildByName ("tap"))
                readFunction (*tap, target.tap, true, version2);

            if (auto* hold = switchElement->getChildByName ("hold"))
                readFunction (*hold, target.hold, false, version2);

            target.perPresetOverride = PxLayoutSwitch::noOverride;

            // The attribute must be present, not just the element: otherwise a missing value would
            // be converted as a number instead of leaving the switch without an override.
            if (version2)
                if (auto* override = switchElement->getChildByName ("per-preset-override"); override != nullptr && override->hasAttribute ("value"))
                    target.perPresetOverride = readInt (*override, "value");
        }

        return record;
    }

    bool fitsSixteenBits (int32_t value) noexcept
    {
        // The range of a signed 16-bit number. The record holds wider integers, so a file can
        // carry values beyond it, such as 32768.
        return value >= -32768 && value <= 32767;
    }

    /** Only the printable ASCII characters that the unit's character parameters carry, up to maxLength. */
    bool isUnitText (const juce::String& text, int maxLength)
    {
        if (text.length() > maxLength)
            return false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p < 0x20 || *p > 0x7E)
                return false;

        return true;
    }

    bool functionFits (const PxSwitchFunction& function)
    {
        // Looks at the numbers whatever the valid flag says, so one value out of range in an
        // unused function is enough to refuse the file.
        if (! fitsSixteenBits (function.category) || ! fitsSixteenBits (function.function) || ! fitsSixteenBits (function.displayFunc)
            || ! fitsSixteenBits (function.ringColor))
            return false;

        for (auto value : function.values)
            if (! fitsSixteenBits (value))
                return false;

        for (int n = 0; n < PxSwitchFunction::numLinks; ++n)
            if (! fitsSixteenBits (function.linkLayout[(size_t) n]) || ! fitsSixteenBits (function.linkView[(size_t) n]))
                return false;

        return isUnitText (function.displayCustom, PxLayoutFile::maxCustomLength);
    }

    /** The ring colours a switch can show: the page's thirteen swatches. */
    constexpr int32_t maxRingColour = 12;

    /** Whether a function is one the unit's function table holds, with a display choice and ring colour it has. */
    bool functionIsInTable (const PxSwitchFunction& function, PxSwitchTables::TableSet set, bool tap)
    {
        // A function that was not read is never written to the unit.
        if (function.valid == 0)
            return true;

        // Looks up in two steps, since a function number has a meaning only within its category;
        // an unknown category leads to the same refusal as an unknown function.
        const auto* category = PxSwitchTables::getCategory (set, function.category);
        const auto* record = category != nullptr ? category->getFunction (function.function) : nullptr;

        if (record == nullptr)
            return false;

        // The display choice is tested only for functions that offer choices; for the others
        // displayFunc is not looked at.
        if (record->numDisplayOptions > 0 && record->getDisplayOption (function.displayFunc) == nullptr)
            return false;

        // Taps may use colours 0 to 12. A hold must have 0, as it is read without a colour.
        return tap ? function.ringColor >= 0 && function.ringColor <= maxRingColour : function.ringColor == 0;
    }

    //==============================================================================
    // The per-model block lists.

    const int trioListA[] = {
        58, 59, 62, 63, 78, 79, 46, 47, 48, 49, 2, 70, 71, 72, 73, 118, 119, 120, 121, 202, 203, 122, 123, 186, 187, 182,
        183, 114, 115, 116, 117, 82, 83, 98, 99, 146, 147, 148, 149, 50, 51, 52, 53, 37, 38, 39, 40, 41, 195, 196, 166,
        138, 139, 126, 127, 128, 129, 154, 155, 74, 75, 191, 192, 42, 43, 44, 45, 54, 55, 56, 57, 90, 91, 110, 111, 178,
        179, 174, 162, 163, 66, 67, 150, 86, 87, 190, 130, 131, 158, 159, 170, 106, 107, 134, 102, 103, 104, 105, 94, 95,
        142, 143
    };

    // The order matters as much as the content: a switch stores the position, not the block id.
    // Moving, adding or removing an entry changes the block meant by every later position, and
    // getBlockList() also addresses entry 40 by number.
    const int pellListA[] = {
        58, 62, 78, 79, 46, 47, 2, 70, 71, 118, 119, 122, 123, 186, 187, 182, 183, 114, 115, 116, 117, 82, 83, 98, 99, 146,
        147, 50, 51, 37, 38, 166, 138, 126, 127, 128, 129, 154, 74, 191, 192, 42, 43, 54, 55, 90, 91, 110, 178, 162, 163,
        66, 150, 86, 87, 130, 158, 106, 107, 102, 103, 94, 95
    };

    // getBlockList() addresses entries 17 (187) and 50 (75) by number, so a change to this list
    // must be carried over there.
    const int ostraListA[] = {
        58, 59, 62, 63, 78, 79, 46, 47, 2, 70, 71, 118, 119, 120, 122, 123, 186, 187, 182, 183, 114, 115, 116, 117, 82,
        83, 98, 99, 146, 147, 148, 149, 50, 51, 52, 53, 37, 38, 39, 40, 166, 138, 139, 126, 127, 128, 129, 154, 155, 74,
        75, 191, 192, 42, 43, 44, 54, 55, 56, 57, 90, 91, 110, 178, 162, 163, 66, 67, 150, 86, 87, 130, 158, 159, 106,
        107, 102, 103, 104, 105, 94, 95, 142, 143
    };

    void zeroOut (std::vector<int>& list, std::initializer_list<int> blockIds)
    {
        // Overwrites the entries instead of removing them, so the blocks behind them keep their
        // positions.
        for (auto& id : list)
            if (std::find (blockIds.begin(), blockIds.end(), id) != blockIds.end())
                id = 0;
    }

    uint32_t gateMajor (uint32_t major) noexcept { return major & ~testReleaseBit; }

    /** The layouts from a file may not be more than the unit has, nor hold what it cannot keep. */
    juce::Result checkRecords (const PxLayoutDataArray& layouts)
    {
        // Comes before the look at the contents, so a file with too many layouts is reported as
        // such even if it also holds bad values.
        if (layouts.size() > PxLayoutFile::maxRecords)
            return juce::Result::fail (PxLayoutFile::tooManyErrorText);

        for (const auto& layout : layouts)
            if (! PxLayoutFile::fitsTheUnit (layout))
                return juce::Result::fail (PxLayoutFile::badValueErrorText);

        return juce::Result::ok();
    }
} // namespace

//==============================================================================
juce::String PxLayoutFile::createDocumentText (const Header& header, const PxLayoutDataArray& layouts)
{
    juce::XmlElement root (rootTag);
    // Written for a single layout as well, which then still sits in a "PX-Layout" element of its
    // own; the version 1 form is read but not written.
    root.setAttribute ("version", 2);
    root.setAttribute ("deviceId", header.deviceId);
    // Passed as text because setAttribute() has no unsigned form; the full 32-bit range keeps its
    // sign this way.
    root.setAttribute ("deviceMajor", juce::String (header.deviceMajor));
    root.setAttribute ("deviceMinor", juce::String (header.deviceMinor));

    for (const auto& layout : layouts)
    {
        auto* element = root.createNewChildElement ("PX-Layout");
        element->setAttribute ("valid", (int) layout.valid);
        element->setAttribute ("name", layout.name);

        for (const auto& switchRecord : layout.switches)
        {
            auto* switchElement = element->createNewChildElement ("Switch");
            writeFunction (*switchElement, "tap", switchRecord.tap, true);
            writeFunction (*switchElement, "hold", switchRecord.hold, false);
            switchElement->createNewChildElement ("per-preset-override")->setAttribute ("value", switchRecord.perPresetOverride);
        }
    }

    // The framework's form: UTF-8 header, attributes wrapped past 60 characters, CR LF line ends.
    return root.toString();
}

juce::Result PxLayoutFile::write (const juce::File& file, const Header& header, const PxLayoutDataArray& layouts)
{
    const auto text = createDocumentText (header, layouts);
    // Points into the text, which therefore has to stay alive in a variable of its own until the
    // bytes are copied.
    const auto utf8 = text.toUTF8();
    // The size counts the terminating zero, which does not belong in the file.
    const juce::MemoryBlock data (utf8.getAddress(), utf8.sizeInBytes() - 1);

    if (file.isDirectory() || writeDataFile (file.getFullPathName(), data).failed())
        return juce::Result::fail (createErrorText);

    return juce::Result::ok();
}

juce::Result PxLayoutFile::read (const juce::File& file, Header& header, PxLayoutDataArray& layouts)
{
    // Emptied before anything can fail, so the caller never finds layouts from an earlier read
    // after an error.
    layouts.clearQuick();
    juce::MemoryBlock data;

    if (! readDataFile (file, maxFileBytes, data).wasRead())
        return juce::Result::fail (openErrorText);

    return parse (data.getData(), data.getSize(), header, layouts);
}

juce::Result PxLayoutFile::parse (const void* data, size_t size, Header& header, PxLayoutDataArray& layouts)
{
    layouts.clearQuick();
    // Also drops the values of an earlier file, so a failed parse does not leave them behind as if
    // they belonged to this one.
    header = {};

    if (data == nullptr || size == 0)
        return juce::Result::fail (openErrorText);

    juce::String reason;
    const auto root = SafeXmlParser::parseData (data, size, getReadLimits(), &reason);

    if (root == nullptr)
        return juce::Result::fail (juce::String (openErrorText) + " The file could not be read: " + reason + ".");

    header.deviceId = readInt (*root, "deviceId");
    header.deviceMajor = (uint32_t) readInt (*root, "deviceMajor");
    header.deviceMinor = (uint32_t) readInt (*root, "deviceMinor");

    // A root without a version counts as 0 and is refused below with the version message.
    const auto version = root->hasAttribute ("version") ? (uint16_t) readInt (*root, "version") : (uint16_t) 0;

    // In version 1 the root itself is the one layout, with "name" and the switches directly in it.
    // In version 2 the root holds a list of layouts.
    if (version == 1)
        layouts.add (readLayout (*root, false));
    else if (version == 2)
        parseLayouts (*root, layouts);
    else
        return juce::Result::fail (versionErrorText);

    if (auto result = checkRecords (layouts); result.failed())
    {
        // One bad layout discards the whole list: callers get everything or nothing.
        layouts.clearQuick();
        return result;
    }

    return juce::Result::ok();
}

void PxLayoutFile::parseLayouts (const juce::XmlElement& root, PxLayoutDataArray& layouts)
{
    // Finding no element is no error here and leaves the list empty; how many layouts an import
    // needs is decided in checkRecordCount().
    for (auto* element : root.getChildWithTagNameIterator ("PX-Layout"))
    {
        // One past the bound is enough for the caller to refuse the file.
        if (layouts.size() > maxRecords)
            break;

        layouts.add (readLayout (*element, true));
    }
}

bool PxLayoutFile::fitsTheUnit (const PxLayoutData& layout)
{
    if (! isUnitText (layout.name, maxNameLength))
        return false;

    for (const auto& switchRecord : layout.switches)
    {
        // Accepts the marker for no override and the switch numbers from there up to
        // numPerPresetSwitches - 1.
        if (switchRecord.perPresetOverride < PxLayoutSwitch::noOverride || switchRecord.perPresetOverride >= numPerPresetSwitches)
            return false;

        if (! functionFits (switchRecord.tap) || ! functionFits (switchRecord.hold))
            return false;
    }

    return true;
}

bool PxLayoutFile::fitsTheFunctionTable (const PxLayoutData& layout, const Header& unit)
{
    // The test-release bit is removed first, so a test release uses the same table as the regular
    // firmware of that number.
    const auto set = PxSwitchTables::getFunctionTableSet (gateMajor (unit.deviceMajor), unit.deviceMinor);

    for (const auto& switchRecord : layout.switches)
        if (! functionIsInTable (switchRecord.tap, set, true) || ! functionIsInTable (switchRecord.hold, set, false))
            return false;

    return true;
}

//==============================================================================
std::vector<int> PxLayoutFile::getBlockList (int model, uint32_t major, uint32_t minor, bool functionZero)
{
    // Stays empty for a model other than the three below; reindex() relies on this and then maps
    // to no block.
    std::vector<int> list;

    if (model == 16)
    {
        list.assign (std::begin (trioListA), std::end (trioListA));

        // Entries 19 and 20 are blocks 202 and 203, left out below major 20. Everything behind
        // them moves up by two: block 122 is at 19 instead of 21.
        if (gateMajor (major) < 20)
            list.erase (list.begin() + 19, list.begin() + 21);

        // The list for function number 0 has the same length, but these blocks cannot be chosen in
        // it.
        if (functionZero)
            zeroOut (list, { 2, 126, 127, 128, 129, 191, 192 });
    }
    else if (model == 17)
    {
        list.assign (std::begin (pellListA), std::end (pellListA));

        if (functionZero)
        {
            zeroOut (list, { 2, 182, 183, 126, 127, 128, 129 });
            // Entry 40 is block 192 in the plain list. With 191 at 39 as well, a search for 191
            // gives 39.
            list[40] = 191;
        }
    }
    else if (model == 18)
    {
        list.assign (std::begin (ostraListA), std::end (ostraListA));
        const auto gate = gateMajor (major);

        // Entry 50 is block 75, left out before 8.02; block 191 then moves from 51 to 50.
        if (gate < 8 || (gate == 8 && minor < 2))
            list.erase (list.begin() + 50);

        if (functionZero)
        {
            zeroOut (list, { 2, 182, 183, 126, 127, 128, 129, 191, 192 });
            // Entry 17 is block 187 in the plain list. It lies before the entry that may have been
            // erased, so the number holds for both firmware ranges.
            list[17] = 186;
        }
    }

    return list;
}

bool PxLayoutFile::needsReindexing (const Header& file, const Header& unit) noexcept
{
    // The exclusive or leaves the bits in which the majors differ, and the mask ignores the
    // test-release bit: 0x54 and 0x14 differ by 0x40 alone and count as equal. Any difference in
    // the minor number counts.
    return (file.deviceId & 0xFF) != (unit.deviceId & 0xFF) || ((file.deviceMajor ^ unit.deviceMajor) & 0xFFBF) != 0
        || file.deviceMinor != unit.deviceMinor;
}

void PxLayoutFile::reindex (PxLayoutDataArray& layouts, const Header& file, const Header& unit)
{
    if (layouts.isEmpty() || ! needsReindexing (file, unit))
        return;

    // In each pair index 0 is the plain list and index 1 the one for function number 0, which is
    // how kind selects below.
    const std::vector<int> fileLists[] = { getBlockList (file.deviceId & 0xFF, file.deviceMajor, file.deviceMinor, false),
                                           getBlockList (file.deviceId & 0xFF, file.deviceMajor, file.deviceMinor, true) };
    const std::vector<int> unitLists[] = { getBlockList (unit.deviceId & 0xFF, unit.deviceMajor, unit.deviceMinor, false),
                                           getBlockList (unit.deviceId & 0xFF, unit.deviceMajor, unit.deviceMinor, true) };

    const auto reindexFunction = [&] (PxSwitchFunction& function)
    {
        // Only in the effect category is value 0 a position in a block list; in other categories
        // it must stay as it is.
        if (function.valid == 0 || function.category != effectCategory)
            return;

        const auto kind = function.function == 0 ? 1 : 0;
        const auto& from = fileLists[kind];
        const auto& to = unitLists[kind];
        const auto position = function.getValue (0);
        // A position outside the list, negative ones included, becomes block 0, which the plain
        // lists do not contain.
        const auto blockId = position >= 0 && (size_t) position < from.size() ? from[(size_t) position] : 0;

        // A model without lists maps nothing: the switch then acts on no block rather than on a wrong one.
        const auto found = std::find (to.begin(), to.end(), blockId);
        // From model 16 with major 19 to major 20, position 19 is block 122 and becomes 21. From
        // model 16 to 17, position 1 is block 59, which is missing there, and becomes -1. The test
        // for an empty source list is needed because block 0 would otherwise match a zeroed entry
        // of the unit's function-zero list.
        function.setValue (0, found != to.end() && ! from.empty() ? (int32_t) (found - to.begin()) : -1);
    };

    for (auto& layout : layouts)
    {
        if (layout.valid == 0)
            continue;

        for (auto& switchRecord : layout.switches)
        {
            reindexFunction (switchRecord.tap);
            reindexFunction (switchRecord.hold);
        }
    }
}

//==============================================================================
juce::String PxLayoutFile::getCompatibilityQuestion (const Header& file, const Header& unit)
{
    // The model comes first: firmware numbers of different models are not compared.
    if ((file.deviceId & 0xFF) != (unit.deviceId & 0xFF))
        return "The selected layout is from the " + lookupTextById (DeviceModelNameTable, file.deviceId & 0xFF)
             + " and may not be compatible. Continue ? ";

    const auto fileMajor = file.deviceMajor & 0xFFBFu, unitMajor = unit.deviceMajor & 0xFFBFu;

    // Minor numbers decide only between equal majors: 19.5 on a unit with 19.4 asks, 18.9 on one
    // with 19.0 does not. Older files raise no question.
    if (fileMajor > unitMajor || (fileMajor == unitMajor && file.deviceMinor > unit.deviceMinor))
        return "The selected layout was saved from a newer firmware and may not be compatible. Continue?";

    return {};
}

juce::String PxLayoutFile::checkRecordCount (int numRecords, bool allLayouts)
{
    if (! allLayouts && numRecords != 1)
        return "The selected layout file is an 'All Layouts' file.\nPlease use \"Import All Layouts...\" to import this file.";

    // All layouts means the unit's nine: fewer would fill only some, and their places would be guessed.
    if (allLayouts && numRecords <= 1)
        return "The selected layout file contains only 1 layout.\nPlease use \"Import Layout...\" to import this file.";

    // Reached with two layouts or more; the single layout has had its own hint above.
    if (allLayouts && numRecords != numLayouts)
        return "The selected layout file holds " + juce::String (numRecords) + " layouts; an 'All Layouts' file holds "
             + juce::String (numLayouts) + ".";

    return {};
}

juce::File PxLayoutFile::proposeExportFile (const juce::File& folder, const PxLayoutDataArray& layouts)
{
    // The name comes from the layout, so characters a file name may not have are removed. The
    // extension is added after the choice, by withFileExtension().
    if (layouts.size() == 1)
        return folder.getChildFile (juce::File::createLegalFileName (layouts.getReference (0).name.trim()));

    juce::String path;

    if (makeUniqueFileName (folder.getFullPathName(), "all-layouts", fileExtension, true, path))
        return juce::File (path);

    // Used when no unique name was found. The name may then exist already.
    return folder.getChildFile (juce::String ("all-layouts") + fileExtension);
}

juce::File PxLayoutFile::withFileExtension (const juce::File& chosen)
{
    if (chosen.getFileExtension().equalsIgnoreCase (fileExtension))
        return chosen;

    // Appends instead of replacing, so that a name such as "Lead 1.5" keeps its ".5".
    return juce::File (chosen.getFullPathName() + fileExtension);
}

void PxLayoutFile::exportWithDialogs (GlobalConfiguration* settings, const Header& unit, const PxLayoutDataArray& layouts,
                                      std::function<void (bool written)> onDone)
{
    const auto folder = UserFolders::getChooserStartFolder (settings != nullptr ? settings->mruDirectory : juce::String());

    // Lets the paths below report without testing for an empty callback; cancelling, a failed
    // write and a finished one all report through it.
    const auto done = [onDone = std::move (onDone)] (bool written)
    {
        if (onDone)
            onDone (written);
    };

    // The layouts are a copy: the clipboard they came from may have changed when the player answers.
    DialogService::getInstance().chooseFileToSave (
        "Export Layout", proposeExportFile (folder, layouts), filePattern,
        [settings, unit, layouts, done] (std::optional<juce::File> choice)
        {
            if (! choice.has_value() || *choice == juce::File())
                return done (false);

            // Remembered as soon as a file is chosen, even if the write then fails. The settings
            // are held as a plain pointer, so they must outlive the open chooser.
            if (settings != nullptr)
                settings->mruDirectory = choice->getParentDirectory().getFullPathName();

            const auto target = withFileExtension (*choice);

            // Holds copies of all it needs, since it may run after this callback has returned,
            // once a question about replacing has been answered.
            const auto writeTarget = [target, unit, layouts, done]
            {
                if (const auto result = write (target, unit, layouts); result.failed())
                {
                    showWarning (result.getErrorMessage());
                    return done (false);
                }

                done (true);
            };

            // Gets both names because the added extension can make the target a different file
            // from the one chosen.
            DialogService::writeAskingBeforeReplacing (editorTitle, *choice, target, writeTarget, [done] { done (false); });
        });
}

void PxLayoutFile::importWithDialogs (GlobalConfiguration* settings, const Header& unit, bool allLayouts,
                                      std::function<void (const PxLayoutDataArray& layouts)> onRead)
{
    // Imports remember their folder separately from exports.
    const auto folder = UserFolders::getChooserStartFolder (settings != nullptr ? settings->mruDirImport : juce::String());

    DialogService::getInstance().chooseFileToOpen (
        "Import Layout", folder, filePattern,
        [settings, unit, allLayouts, onRead = std::move (onRead)] (std::optional<juce::File> choice)
        {
            if (! choice.has_value() || *choice == juce::File())
                return;

            if (settings != nullptr)
                settings->mruDirImport = choice->getParentDirectory().getFullPathName();

            Header header;
            PxLayoutDataArray read;

            // The class name is needed here: the local variable "read" hides the method of that
            // name.
            if (const auto result = PxLayoutFile::read (*choice, header, read); result.failed())
            {
                showWarning (result.getErrorMessage());
                return;
            }

            // Works on the local list, so a later Cancel or refusal leaves the caller's data
            // untouched.
            reindex (read, header, unit);

            // Checked in the unit's own terms, once the block values are its own: nothing it would refuse,
            // or show as nothing, is sent.
            for (const auto& layout : read)
            {
                if (! fitsTheFunctionTable (layout, unit))
                {
                    showWarning (badValueErrorText);
                    return;
                }
            }

            // Shared by the direct path and the answered question, and run last, so onRead gets
            // only layouts that passed the checks before it. The list is captured by value because
            // the question is answered after this callback has ended.
            const auto checkCountAndHandOver = [read, allLayouts, onRead]
            {
                if (const auto countText = checkRecordCount (read.size(), allLayouts); countText.isNotEmpty())
                {
                    showWarning (countText);
                    return;
                }

                if (onRead)
                    onRead (read);
            };

            // The player's own Cancel is no error: nothing is shown then.
            if (const auto question = getCompatibilityQuestion (header, unit); question.isNotEmpty())
            {
                DialogService::getInstance().showOkCancelBox (juce::MessageBoxIconType::WarningIcon, editorTitle, question,
                                                              [checkCountAndHandOver] (bool ok)
                                                              {
                                                                  if (ok)
                                                                      checkCountAndHandOver();
                                                              });
                // The answer continues the import; going on here would hand over the layouts
                // before the player has agreed.
                return;
            }

            checkCountAndHandOver();
        });
}
