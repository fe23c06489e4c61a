/*
 * Registers the known names with the manager, then takes each skin member through reading,
 * parsing, header check and loading, with one outcome recorded per member. Control runs from
 * loadLayoutFiles to loadData to loadDocument, and a stage that fails ends the work for that file
 * only. The inner functions report through the outcome alone; the outer loop decides whether the
 * user sees a warning.
 */
#include "layout/LayoutFiles.h"

#include "core/DialogService.h"
#include "layout/BlockIdNameTable.h"
#include "layout/EffectLayoutManager.h"
#include "layout/LayoutAttributes.h"
#include "layout/LayoutNames.h"
#include "core/SafeXmlParser.h"

namespace
{
    constexpr const char* applicationName = "Ostra-Edit";
    // Compared for equality in checkHeader, as are the two numbers below, so a higher number is
    // refused just like a lower one.
    constexpr int32_t layoutFileVersion = 1;
    constexpr int32_t ostraModel = 18;
    constexpr int32_t layoutMajorVersion = 3;

    /** Layout files are plain XML: no document type, the common rules of the safe parser. */
    constexpr SafeXmlParser::Limits xmlLimits { LayoutFiles::maxFileBytes, LayoutFiles::maxElementDepth, false };

    juce::String unreadableMessage (const juce::String& memberName, const juce::String& reason)
    {
        return "The layout file " + memberName + " could not be read: " + reason;
    }
} // namespace

namespace LayoutFiles
{
    void registerNames (EffectLayoutManager& manager)
    {
        for (const auto& entry : LayoutEffectTypeNames)
            manager.registerEffectTypeName (entry.name, entry.id);

        // This table is walked by a separate count, so numBlockIdNames must not exceed the entries
        // in BlockIdNameTable, or the loop reads past its end.
        for (int i = 0; i < numBlockIdNames; ++i)
            manager.registerBlockIdName (BlockIdNameTable[i].text, BlockIdNameTable[i].id);

        for (const auto& entry : LayoutKindNames)
            manager.registerLayoutKind (entry.name, entry.id);
    }

    juce::Result checkHeader (const juce::XmlElement& root)
    {
        using namespace LayoutAttributes;

        // The comparison is case-sensitive, and a missing name reads as empty text, so it fails
        // here too.
        if (getText (root, "name") != applicationName)
            return juce::Result::fail ("Invalid application name.");

        // The version is compared as a number, not as text, so "01" passes as 1.
        if (! isPresent (root, "version") || parseSkinInt (getText (root, "version")) != layoutFileVersion)
            return juce::Result::fail ("Invalid application version.");

        // A root without a Device child passes, because the loop body never runs. With several, a
        // single mismatch refuses the whole document.
        for (const auto* device : getChildren (root, "Device"))
        {
            // No presence test is needed here: a missing model reads as 0, which differs from 18.
            if (parseSkinInt (getText (*device, "model")) != ostraModel)
                return juce::Result::fail ("Invalid firmware model.");

            if (! isPresent (*device, "majorVersion") || parseSkinInt (getText (*device, "majorVersion")) != layoutMajorVersion)
                return juce::Result::fail ("Invalid firmware version.");
        }

        return juce::Result::ok();
    }

    std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, juce::String& error)
    {
        return SafeXmlParser::parseText (text, xmlLimits, &error);
    }

    std::unique_ptr<juce::XmlElement> parseData (const void* data, size_t size, juce::String& error)
    {
        return SafeXmlParser::parseData (data, size, xmlLimits, &error);
    }

    LayoutFileOutcome loadDocument (EffectLayoutManager& manager, const juce::String& memberName, const juce::XmlElement& root)
    {
        LayoutFileOutcome outcome;
        outcome.memberName = memberName;

        // The check comes before the manager is touched, so a rejected file leaves none of its
        // layouts behind.
        const auto header = checkHeader (root);

        if (header.failed())
        {
            outcome.status = LayoutFileOutcome::Status::rejected;
            outcome.message = warningPrefix + memberName + ": " + header.getErrorMessage();
            return outcome;
        }

        manager.loadLayouts (root);
        outcome.status = LayoutFileOutcome::Status::loaded;
        return outcome;
    }

    LayoutFileOutcome loadData (EffectLayoutManager& manager, const juce::String& memberName, const void* data, size_t size)
    {
        juce::String error;
        auto root = parseData (data, size, error);

        if (root == nullptr)
        {
            LayoutFileOutcome outcome;
            outcome.memberName = memberName;
            outcome.status = LayoutFileOutcome::Status::unreadable;
            outcome.message = unreadableMessage (memberName, error);
            return outcome;
        }

        // The parsed tree is destroyed when this function returns, so the manager must copy what
        // it keeps and hold no pointers into the tree.
        return loadDocument (manager, memberName, *root);
    }

    std::vector<LayoutFileOutcome> loadLayoutFiles (EffectLayoutManager& manager, const MemberReader& readMember)
    {
        std::vector<LayoutFileOutcome> outcomes;

        for (const char* name : memberNames)
        {
            const juce::String memberName (name);
            std::optional<juce::MemoryBlock> member;

            // Calling an empty std::function would throw, so without a reader every member is
            // reported as missing instead.
            if (readMember != nullptr)
                member = readMember (memberName);

            // Only an absent value counts as missing. A member that exists but holds zero bytes
            // goes on to loadData.
            if (! member.has_value())
            {
                LayoutFileOutcome outcome;
                outcome.memberName = memberName;
                outcome.status = LayoutFileOutcome::Status::missing;
                outcome.message = unreadableMessage (memberName, "the skin has no such file");
                outcomes.push_back (outcome);
                continue;
            }

            auto outcome = loadData (manager, memberName, member->getData(), member->getSize());

            // The message is used here, before the move below leaves the outcome's strings
            // unspecified. Unreadable files skip this step and are reported through their outcome
            // only.
            if (outcome.status == LayoutFileOutcome::Status::rejected)
                showWarningLater (outcome.message);

            outcomes.push_back (std::move (outcome));
        }

        return outcomes;
    }

    void showWarningLater (const juce::String& text)
    {
        // The text is captured by value because the lambda runs later from the message loop, when
        // the caller's outcome may be gone. Since callAsync does not wait for the box, the loading
        // loop goes on to the next file; two rejected files post two separate boxes.
        juce::MessageManager::callAsync ([text]
                                         { DialogService::getInstance().showMessageBox (juce::MessageBoxIconType::WarningIcon,
                                                                                        warningTitle, text); });
    }
} // namespace LayoutFiles
