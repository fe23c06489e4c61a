/*
 * Loads layout XML through LayoutFiles, from the fixture folder or from text built in a test, and
 * checks both what the manager ends up holding and what the caller is told. Tests of the whole
 * load go through an in-memory skin whose reader hands out one file's bytes by name, while
 * narrower tests call loadData, parseText or parseData directly. Warning boxes are posted to the
 * message queue rather than shown during the call. A test that cares about them therefore installs
 * a recording dialog service before loading, and runs or drains the queue before it looks at the
 * recorded boxes.
 */
#include <gtest/gtest.h>

#include "layout/LayoutTestSupport.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "support/RecordingDialogService.h"

#include <map>

namespace
{
    // The path starts from the source tree given at compile time, so the fixtures are found
    // whatever directory the tests are run from.
    juce::File fixtureFolder()
    {
        return juce::File (OSTRA_SOURCE_DIR).getChildFile ("tests/fixtures/layout");
    }

    /** A skin with the fixture layout files, some replaced or removed. */
    struct FakeSkin
    {
        FakeSkin()
        {
            for (const char* name : LayoutFiles::memberNames)
            {
                juce::MemoryBlock bytes;
                // The result is not checked: a fixture that cannot be read leaves an empty block
                // under its name. The reader then hands it out as a present but empty file, not as
                // a missing one.
                fixtureFolder().getChildFile (name).loadFileAsData (bytes);
                members[name] = bytes;
            }
        }

        void replace (const char* name, const juce::String& text)
        {
            // getNumBytesAsUTF8 does not count the terminator, so the block holds the text alone.
            // A terminator stored with it would be a zero byte, which the parser refuses.
            members[name] = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        // The returned function keeps a pointer to this skin, so the skin must outlive it. It
        // searches the map on each call, so it also sees files replaced or erased after it was
        // made.
        LayoutFiles::MemberReader reader() const
        {
            return [this] (const juce::String& name) -> std::optional<juce::MemoryBlock>
            {
                const auto found = members.find (name);

                // No value means that the file is absent. An empty block would mean that it exists
                // and is empty, which is a different outcome.
                if (found == members.end())
                    return std::nullopt;

                return found->second;
            };
        }

        std::map<juce::String, juce::MemoryBlock> members;
    };

    // Behind the variable header stands exactly one Reverb layout. A header that passes therefore
    // leaves one effect layout in the manager and a refused one leaves none.
    juce::String headerWith (const juce::String& rootAttributes, const juce::String& devices)
    {
        return "<CONFIG " + rootAttributes + ">" + devices + "<EffectLayouts>" + makeSinglePage ("Reverb", "layout=\"LAYOUT_MIXER1\"", {}) + "</EffectLayouts></CONFIG>";
    }

    // The fixed member name is the one quoted in the messages that the header test expects.
    LayoutFileOutcome loadText (EffectLayoutManager& manager, const juce::String& text)
    {
        return LayoutFiles::loadData (manager, "__block_layout.xml", text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
} // namespace

TEST (LayoutFiles, theFixtureFilesLoadAndBothAmpVariantsArePresent)
{
    RegisteredLayoutManager manager;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);
    const FakeSkin skin;

    const auto outcomes = LayoutFiles::loadLayoutFiles (manager, skin.reader());

    // There is one outcome for each layout file, whether it loaded or not.
    ASSERT_EQ (outcomes.size(), 3u);

    for (const auto& outcome : outcomes)
        EXPECT_EQ (outcome.status, LayoutFileOutcome::Status::loaded) << outcome.memberName << ": " << outcome.message;

    // Both amp files add to the layout of type 10, one variant each. A later test refuses one of
    // them and finds a single variant left.
    const auto* amp = manager.findLayoutById (10);
    ASSERT_NE (amp, nullptr);
    ASSERT_EQ (amp->variants.size(), 2u);
    EXPECT_EQ (amp->variants[0]->name, "Amp GTE 1.00 and LT 6.00");
    EXPECT_EQ (amp->variants[1]->name, "Amp GTE 6.00");
    // The list keeps repeats: ids 10 to 14 stand in it twice, so it must not be taken for a set.
    EXPECT_EQ (amp->parameters, (std::vector<uint16_t>{ 10, 11, 12, 13, 14, 10, 11, 12, 13, 14 }));

    // The lower bound is inclusive and the upper one exclusive. Version 5.99 still lies below 6.00
    // and gets the first variant, while 6.00 itself gets the second.
    EXPECT_EQ (amp->chooseVariant (0, { 5, 99 })->name, "Amp GTE 1.00 and LT 6.00");
    EXPECT_EQ (amp->chooseVariant (0, { 6, 0 })->name, "Amp GTE 6.00");
    // Tabs are filtered by version too, within the variant already chosen: 6.00 gives one tab and
    // 6.01 gives two.
    EXPECT_EQ (amp->chooseVariant (0, { 6, 0 })->chooseTabs ({ 6, 0 }, nullptr).size(), 1u);
    EXPECT_EQ (amp->chooseVariant (0, { 6, 1 })->chooseTabs ({ 6, 1 }, nullptr).size(), 2u);

    const auto* reverb = manager.findLayoutById (12);
    ASSERT_NE (reverb, nullptr);
    EXPECT_EQ (reverb->variants.size(), 2u);
    // The version stays at 6.00 here, so the first argument alone decides between the two reverb
    // variants.
    EXPECT_EQ (reverb->chooseVariant (9, { 6, 0 })->name, "Plate");
    EXPECT_EQ (reverb->chooseVariant (5, { 6, 0 })->name, "Hall");
    // The same pointer comes back for both types, so they share one layout object instead of
    // holding equal copies.
    EXPECT_EQ (manager.findLayoutById (44), manager.findLayoutById (42));
    EXPECT_EQ (manager.getModifierAssignments().size(), 2u);

    ASSERT_TRUE (drainMessageQueue()); // a box would be shown asynchronously
    EXPECT_TRUE (dialogs.messageBoxes.empty());
}

// The checks run in a fixed order and the first failure gives the text: application name,
// application version, then for a device its model before its firmware version. A model 17 device
// without a majorVersion is therefore reported for its model, and a root with version 2 is
// reported for that even when its device is wrong as well.
TEST (LayoutFiles, headerCheckFailuresGiveTheirTexts)
{
    struct Case
    {
        const char* rootAttributes;
        const char* devices;
        const char* failure; // nullptr when the header passes
    };

    // Name and version must match exactly, so a trailing space, another case or an empty value
    // fails. A header without devices passes. The DEVICE row shows that the tag is matched
    // ignoring case and that one wrong device refuses the file even after a right one.
    const Case cases[] = {
        { "name=\"Ostra-Edit\" version=\"1\"", "<Device model=\"18\" majorVersion=\"3\"/>", nullptr },
        { "name=\"Ostra-Edit\" version=\"1\" revision=\"x\"", "", nullptr },
        { "name=\"Ostra-Edit \" version=\"1\"", "", "Invalid application name." },
        { "name=\"ostra-edit\" version=\"1\"", "", "Invalid application name." },
        { "version=\"1\"", "", "Invalid application name." },
        { "name=\"Ostra-Edit\"", "", "Invalid application version." },
        { "name=\"Ostra-Edit\" version=\"2\"", "", "Invalid application version." },
        { "name=\"Ostra-Edit\" version=\"\"", "", "Invalid application version." },
        { "name=\"Ostra-Edit\" version=\"1\"", "<Device model=\"18\"/>", "Invalid firmware version." },
        { "name=\"Ostra-Edit\" version=\"1\"", "<Device model=\"18\" majorVersion=\"4\"/>", "Invalid firmware version." },
        { "name=\"Ostra-Edit\" version=\"1\"", "<Device model=\"17\" majorVersion=\"3\"/>", "Invalid firmware model." },
        { "name=\"Ostra-Edit\" version=\"1\"", "<Device model=\"17\"/>", "Invalid firmware model." },
        { "name=\"Ostra-Edit\" version=\"1\"", "<Device model=\"18\" majorVersion=\"3\"/><DEVICE model=\"16\" majorVersion=\"3\"/>", "Invalid firmware model." },
        { "name=\"Ostra-Edit\" version=\"2\"", "<Device model=\"17\"/>", "Invalid application version." },
    };

    for (const auto& c : cases)
    {
        // Each case gets a new manager, because layouts left by an earlier case would spoil the
        // counts below.
        RegisteredLayoutManager manager;
        const auto outcome = loadText (manager, headerWith (c.rootAttributes, c.devices));

        if (c.failure == nullptr)
        {
            EXPECT_EQ (outcome.status, LayoutFileOutcome::Status::loaded) << c.rootAttributes << c.devices;
            EXPECT_EQ (manager.getEffectLayouts().size(), 1u);
        }
        else
        {
            EXPECT_EQ (outcome.status, LayoutFileOutcome::Status::rejected) << c.rootAttributes << c.devices;
            EXPECT_EQ (outcome.message, juce::String ("There was an error while trying to load the effect layouts: __block_layout.xml: ") + c.failure);
            EXPECT_TRUE (manager.getEffectLayouts().empty()) << "a rejected file contributes nothing";
        }
    }
}

TEST (LayoutFiles, aRejectedFileShowsItsWarningWithoutWaitingAndTheNextFileIsStillRead)
{
    RegisteredLayoutManager manager;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);

    FakeSkin skin;
    // The two files fail for different reasons, so the texts recorded later also prove the order
    // of the boxes. The third file keeps its fixture content.
    skin.replace ("__block_layout.xml", headerWith ("name=\"Ostra-Edit\" version=\"1\"", "<Device model=\"17\" majorVersion=\"3\"/>"));
    skin.replace ("__amp_layout.xml", headerWith ("name=\"Ostra-Edit\" version=\"7\"", ""));

    const auto outcomes = LayoutFiles::loadLayoutFiles (manager, skin.reader());

    ASSERT_EQ (outcomes.size(), 3u);
    EXPECT_EQ (outcomes[0].status, LayoutFileOutcome::Status::rejected);
    EXPECT_EQ (outcomes[1].status, LayoutFileOutcome::Status::rejected);
    EXPECT_EQ (outcomes[2].status, LayoutFileOutcome::Status::loaded);
    EXPECT_TRUE (dialogs.messageBoxes.empty()) << "the boxes are posted, not shown inside the call";

    // The wait ends as soon as both boxes are recorded. The assertion stops the test on a timeout,
    // before the lines below index into a list that is too short.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return dialogs.messageBoxes.size() == 2; },
                                      30000));

    EXPECT_EQ (dialogs.messageBoxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (dialogs.messageBoxes[0].title, "Ostra-Edit");
    EXPECT_EQ (dialogs.messageBoxes[0].text, "There was an error while trying to load the effect layouts: __block_layout.xml: Invalid firmware model.");
    EXPECT_EQ (dialogs.messageBoxes[1].text, "There was an error while trying to load the effect layouts: __amp_layout.xml: Invalid application version.");

    const auto* amp = manager.findLayoutById (10);
    ASSERT_NE (amp, nullptr);
    EXPECT_EQ (amp->variants.size(), 1u);
    // The replaced block file still contains a Reverb layout, so finding none for type 12 shows
    // that nothing behind a refused header reaches the manager.
    EXPECT_EQ (manager.findLayoutById (12), nullptr);
}

TEST (LayoutFiles, missingAndMalformedFilesAreSkippedWithoutABox)
{
    RegisteredLayoutManager manager;
    RecordingDialogService dialogs;
    DialogService::ScopedReplacement replacement (dialogs);

    FakeSkin skin;
    // An erased entry makes the reader return no value, which is reported as missing. The text
    // below ends before its closing tags and is reported as unreadable. Unlike a refused header,
    // neither leads to a box; the reason stands only in the outcome.
    skin.members.erase ("__amp_layout.xml");
    skin.replace ("__amp_layout_v06p00.xml", "<CONFIG name=\"Ostra-Edit\" version=\"1\"><EffectLayouts>");

    const auto outcomes = LayoutFiles::loadLayoutFiles (manager, skin.reader());

    ASSERT_EQ (outcomes.size(), 3u);
    EXPECT_EQ (outcomes[0].status, LayoutFileOutcome::Status::loaded);
    EXPECT_EQ (outcomes[1].status, LayoutFileOutcome::Status::missing);
    EXPECT_EQ (outcomes[2].status, LayoutFileOutcome::Status::unreadable);
    EXPECT_EQ (outcomes[2].message, "The layout file __amp_layout_v06p00.xml could not be read: it is not well-formed XML (line 1: no element found)");

    ASSERT_TRUE (drainMessageQueue()); // a box would be shown asynchronously
    EXPECT_TRUE (dialogs.messageBoxes.empty());
    EXPECT_EQ (manager.findLayoutById (10), nullptr);
}

TEST (LayoutFiles, malformedOrTruncatedTextGivesAClearReasonAndNoDocument)
{
    // The last two cases cut this valid file short. Cutting before the closing Page tag ends the
    // text between tags, and cutting before REVERB_TIME ends it inside an attribute value, so the
    // two give different reasons.
    const auto valid = makeLayoutFile (makeSinglePage ("Reverb", "layout=\"LAYOUT_MIXER1\"", "<Parameters><Row><EditorControl type=\"knob\" parameterName=\"REVERB_TIME\"/></Row></Parameters>"));

    struct Case
    {
        juce::String text;
        const char* reason;
    };

    // Each reason is only a part of the expected error, so the cut files can leave out the line
    // number. Text of nothing but blanks counts as empty. The character 0x110000 lies one past the
    // last Unicode code point, 0x10FFFF. A document type declaration is refused as such, so the
    // entity that refers to itself is not expanded.
    const Case cases[] = {
        { "", "it is empty" },
        { "  \n ", "it is empty" },
        { "just text", "line 1: syntax error" },
        { "<!-- only a comment -->", "line 1: no element found" },
        { "<CONFIG name=\"Ostra-Edit\"", "line 1: unclosed token" },
        { "<CONFIG name=\"Ostra-Edit>", "line 1: unclosed token" },
        { "<CONFIG name=Ostra-Edit/>", "line 1: not well-formed (invalid token)" },
        { "<CONFIG name/>", "line 1: not well-formed (invalid token)" },
        { "<CONFIG>\n<!-- open", "line 2: unclosed token" },
        { "<CONFIG>&bogus;</CONFIG>", "line 1: undefined entity" },
        { "<CONFIG a=\"&#0;\"/>", "line 1: reference to invalid character number" },
        { "<CONFIG a=\"&#x110000;\"/>", "line 1: reference to invalid character number" },
        { "<!DOCTYPE x [<!ENTITY a \"&a;\">]><x>&a;</x>", "line 1: document type declarations are not accepted" },
        { "</CONFIG>", "line 1: not well-formed (invalid token)" },
        { "< >", "line 1: not well-formed (invalid token)" },
        { "<1a/>", "line 1: not well-formed (invalid token)" },
        { "<a -b=\"1\"/>", "line 1: not well-formed (invalid token)" },
        { valid.upToLastOccurrenceOf ("</Page>", false, false), "no element found" },
        { valid.substring (0, valid.indexOf ("REVERB_TIME")), "unclosed token" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ (LayoutFiles::parseText (c.text, error), nullptr) << c.text;
        EXPECT_TRUE (error.contains (c.reason)) << c.text << " gave: " << error;
    }

    juce::String error;
    EXPECT_NE (LayoutFiles::parseText (valid, error), nullptr) << error;
    EXPECT_TRUE (error.isEmpty());

    // The reader is lenient after the root element: the trailing text does not make the parse
    // fail.
    EXPECT_NE (LayoutFiles::parseText ("<?xml version=\"1.0\"?>\n<!-- c --><r a='&lt;&#65;&#x42;'><![CDATA[<x>]]>t&amp;</r> trailing", error), nullptr)
        << error;

    // A processing instruction inside an element, which once hung the framework's reader, is skipped.
    EXPECT_NE (LayoutFiles::parseText ("<a>\n<?pi x?>text</a>", error), nullptr) << error;
}

TEST (LayoutFiles, rawBytesMustBeUtf8TextWithinTheSizeLimit)
{
    // The text opens with a UTF-8 byte order mark, which must be skipped, and holds a two-byte
    // character that must arrive unchanged in the attribute.
    const std::string valid = "\xEF\xBB\xBF<CONFIG name=\"Ostra-Edit\" version=\"1\" note=\"caf\xC3\xA9\"/>";
    juce::String error;
    const auto root = LayoutFiles::parseData (valid.data(), valid.size(), error);
    ASSERT_NE (root, nullptr) << error;
    EXPECT_EQ (root->getStringAttribute ("note"), juce::String::fromUTF8 ("caf\xC3\xA9"));

    // The last case passes its length because a string built from a plain literal would end at the
    // zero byte: 9 bytes of CONFIG element, the zero and 4 more bytes make 14.
    const std::pair<std::string, const char*> cases[] = {
        { std::string ("<CONFIG a=\"\xC3\"/>"), "it is not UTF-8 text" },
        { std::string ("<CONFIG a=\"\xC0\xAF\"/>"), "it is not UTF-8 text" },     // overlong
        { std::string ("<CONFIG a=\"\xED\xA0\x80\"/>"), "it is not UTF-8 text" }, // a surrogate
        { std::string ("<CONFIG a=\"x\"/>\xF0\x9F"), "it is not UTF-8 text" },    // cut inside the last character
        { std::string ("<CONFIG/>\0<x/>", 14), "it holds a zero byte, so it is not text" },
    };

    for (const auto& [bytes, reason] : cases)
    {
        EXPECT_EQ (LayoutFiles::parseData (bytes.data(), bytes.size(), error), nullptr);
        EXPECT_EQ (error, reason);
    }

    EXPECT_EQ (LayoutFiles::parseData (nullptr, 0, error), nullptr);
    EXPECT_EQ (error, "it is empty");

    // The block is filled with zeros, yet the answer concerns its size, so the size is checked
    // before the content is searched for zero bytes.
    juce::MemoryBlock huge (LayoutFiles::maxFileBytes + 1, true);
    EXPECT_EQ (LayoutFiles::parseData (huge.getData(), huge.getSize(), error), nullptr);
    EXPECT_EQ (error, "it is larger than 64 MiB");
}

TEST (LayoutFiles, deeplyNestedElementsAreRefusedBeforeTheParserRecurses)
{
    constexpr int depth = 200000;
    juce::String text;
    text.preallocateBytes (static_cast<size_t> (depth) * 8);

    // None of these elements is closed, yet the error names the depth and not the missing end
    // tags. The depth is therefore measured before the text is parsed as XML.
    for (int i = 0; i < depth; ++i)
        text << "<a>";

    juce::String error;
    EXPECT_EQ (LayoutFiles::parseText (text, error), nullptr);
    EXPECT_TRUE (error.contains ("it nests elements more than 128 deep")) << error;

    juce::String allowed;

    // The limit is inclusive: a document nested exactly maxElementDepth deep is still accepted.
    for (int i = 0; i < LayoutFiles::maxElementDepth; ++i)
        allowed << "<a x='1'>";

    for (int i = 0; i < LayoutFiles::maxElementDepth; ++i)
        allowed << "</a>";

    EXPECT_NE (LayoutFiles::parseText (allowed, error), nullptr) << error;
}

TEST (LayoutFiles, aNullReaderFindsNoFiles)
{
    RegisteredLayoutManager manager;
    // A null reader is a legal argument. It counts as a skin without files, so there is still one
    // outcome for each expected file.
    const auto outcomes = LayoutFiles::loadLayoutFiles (manager, nullptr);

    ASSERT_EQ (outcomes.size(), 3u);

    for (const auto& outcome : outcomes)
        EXPECT_EQ (outcome.status, LayoutFileOutcome::Status::missing);
}
