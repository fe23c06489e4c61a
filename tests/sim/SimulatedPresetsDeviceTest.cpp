/*
 * Drives a simulated unit through the engine's job thread and compares what comes back with the
 * unit's own state. The tests send preset changes, edits and saves through `thread`, read the
 * result back through the same thread, and check it against `state()`. The last test changes the
 * unit from outside the engine, over a named socket that feeds a front panel, and then asks the
 * engine what it sees. The parameter to edit or read is searched for in the preset itself, so no
 * test depends on a fixed block being in the grid.
 */
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "device/DeviceManagerThread.h"
#include "sim/SimulatedBlockData.h"
#include "sim/SimulatedControlSocket.h"
#include "sim/SimulatedDefinitions.h"
#include "sim/SimulatedFrontPanel.h"
#include "sim/SimulatedParameters.h"

#include "device/SimulatedJobFixture.h"
#include "support/TempUserFolders.h"

#include <gtest/gtest.h>

namespace
{
    /** The first effect block of a preset's grid and a continuous parameter of it. */
    std::pair<uint32_t, uint32_t> findKnob (const SimulatedUnitState::Preset& preset)
    {
        // Cells are scanned in grid order; empty cells (id 0) and shunts are passed over.
        for (const auto& cell : preset.grid)
        {
            if (cell.blockId == 0 || isShuntBlockId (cell.blockId))
                continue;

            // Only ids 0 to 59 are tried. A block with no numeric parameter among them is skipped
            // and the search moves to the next cell.
            for (uint32_t p = 0; p < 60; ++p)
                if (const auto definition = SimulatedDefinitions::findDefinition (cell.blockId, p))
                    if (definition->displayFormat == SimulatedDefinitions::formatNumber)
                        return { cell.blockId, p };
        }

        // Without a match the pair is { 0, 0 }. A found block never has id 0, so callers test
        // blockId against 0 before using either value.
        return {};
    }

    class PresetsThroughTheEngine : public SimulatedJobFixture
    {
    protected:
        void SetUp() override
        {
            // Block data requests are framed with the process-wide model byte, the connected unit's.
            savedModel = SysExCodec::currentModel.load();
            SysExCodec::currentModel = SysExCodec::modelOstra;
            SimulatedJobFixture::SetUp();
        }

        void TearDown() override
        {
            // Undoes SetUp in reverse: the base fixture goes down while the model byte is still
            // the one it ran with, and only then is the byte put back for later tests in the
            // process.
            SimulatedJobFixture::TearDown();
            SysExCodec::currentModel = savedModel;
        }

        uint8_t savedModel = 0;

        /** The unit's current block list, asked with request 46 through the job thread. */
        PresetBlockList askBlockList()
        {
            juce::MidiMessage reply;
            ParamMessageHalf half;
            // EXPECT and not ASSERT, because an ASSERT macro needs a function that returns void.
            // If the request or the parse fails, the test goes on and the caller compares against
            // whatever list results, a default one if none can be made.
            EXPECT_TRUE (thread->sendRequest (46, 0, 0, 0, nullptr, 0, &reply));
            EXPECT_TRUE (ParamCodec::parse (reply, half));
            return PresetBlockList::fromReply (half).value_or (PresetBlockList{});
        }
    };
} // namespace

TEST_F (PresetsThroughTheEngine, changingPresetBringsBackThatPresetsOwnGridAndValues)
{
    // Coming back to 3 after 4 shows that nothing of preset 4 stays behind in the grid or the
    // values.
    for (const uint32_t number : { 3u, 4u, 3u })
    {
        SCOPED_TRACE (number);
        ASSERT_TRUE (thread->changePreset (number));
        const auto stored = state().getPreset ((int) number);

        const auto list = askBlockList();
        EXPECT_EQ (list.getPresetNumber(), number);

        for (int cell = 0; cell < PresetBlockList::numCells; ++cell)
            EXPECT_EQ (list.getCell (cell).blockId, stored.grid[(size_t) cell].blockId) << cell;

        // The block's values as the block editor reads them: its value list and one value's text.
        const auto [blockId, paramId] = findKnob (stored);
        ASSERT_NE (blockId, 0u);

        ListReply values;
        ASSERT_TRUE (thread->requestBlockData (blockId, values, nullptr));
        const auto expected = SimulatedBlockData::getBlockValues (state(), (int) blockId);
        // The sizes must agree before the loop below, which indexes both lists by the expected
        // size.
        ASSERT_EQ ((size_t) values.values.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (values.values[(int) i], expected[i]) << i;

        float value = 0.0f;
        juce::String text;
        ASSERT_TRUE (thread->requestValueAndText (blockId, paramId, value, text));
        // The expected text is formatted from the stored preset and not from the unit's live
        // values, so a value left over from the previous preset would show up here.
        EXPECT_EQ (text, SimulatedParameters::getDisplayText (blockId, paramId, SimulatedUnitState::getPresetValue (stored, (int) blockId, 0, (int) paramId)));
    }

    // Two presets sound different: their images differ beyond the name.
    EXPECT_FALSE (state().getPreset (3) == state().getPreset (4));
}

TEST_F (PresetsThroughTheEngine, anEditSavedBeforeChangingPresetIsThereOnReturnAndAnUnsavedOneIsNot)
{
    ASSERT_TRUE (thread->changePreset (6));
    const auto [blockId, paramId] = findKnob (state().getPreset (6));
    ASSERT_NE (blockId, 0u);

    // The init-captures copy the two names because C++17 does not let a lambda capture structured
    // bindings directly.
    const auto read = [&, blockId = blockId, paramId = paramId]
    {
        float value = -1.0f;
        juce::String text;
        EXPECT_TRUE (thread->requestValueAndText (blockId, paramId, value, text));
        return text;
    };

    const auto original = read();
    const auto definition = SimulatedDefinitions::findDefinition (blockId, paramId);
    ASSERT_TRUE (definition.has_value());
    // Picks a value whose text should differ from the current one: the maximum, or the minimum
    // when the knob already reads as its maximum.
    const auto other = original == SimulatedParameters::getDisplayText (blockId, paramId, definition->maxValue) ? definition->minValue : definition->maxValue;

    ASSERT_TRUE (thread->sendParameterCommand (blockId, paramId, 9, other));
    const auto edited = read();
    EXPECT_NE (edited, original);

    // Leaving for preset 7 without saving drops the edit, so preset 6 reads as it did at first.
    ASSERT_TRUE (thread->changePreset (7));
    ASSERT_TRUE (thread->changePreset (6));
    EXPECT_EQ (read(), original);

    // The edit has to be sent again, since the preset change above discarded it. This time it is
    // saved to slot 6 before leaving.
    ASSERT_TRUE (thread->sendParameterCommand (blockId, paramId, 9, other));
    ASSERT_TRUE (thread->sendRequest (DeviceManagerThread::savePresetRequestId, 0, 0, 6));
    ASSERT_TRUE (thread->changePreset (7));
    ASSERT_TRUE (thread->changePreset (6));
    EXPECT_EQ (read(), edited);
    EXPECT_FALSE (state().isEdited());
}

TEST_F (PresetsThroughTheEngine, theControlSocketTakesFrontPanelCommandsFromAnotherProgram)
{
    // Declared first, so it is destroyed last, after the panel and both sockets.
    TempUserFolders folders;
    SimulatedFrontPanel panel (state());
    panel.setOtherCommandHandler ([] (const juce::String& line)
                                  { return "ok other " + line; });
    SimulatedControlSocket control ("test-control", [&panel] (const juce::String& line)
                                    { return panel.execute (line); });
    ASSERT_TRUE (control.isListening());
    EXPECT_TRUE (SimulatedControlSocket::getSocketFile ("test-control").exists());

    // A second socket of the same name never takes over the live one.
    SimulatedControlSocket second ("test-control", [] (const juce::String&)
                                   { return juce::String ("ok"); });
    EXPECT_FALSE (second.isListening());

    // An absent answer becomes "none", so a socket that does not reply fails the comparison
    // instead of reading an empty optional.
    EXPECT_EQ (SimulatedControlSocket::sendCommand ("test-control", "preset 21").value_or ("none"), "ok preset 21");
    EXPECT_EQ (state().getCurrentPreset(), 21);
    // The panel has no such command of its own, so the line reaches the other handler, whose "ok
    // other " prefix proves the route.
    EXPECT_EQ (SimulatedControlSocket::sendCommand ("test-control", "fault drop 2").value_or ("none"), "ok other fault drop 2");
    EXPECT_TRUE (SimulatedControlSocket::sendCommand ("test-control", juce::String::repeatedString ("x", 5000)).value_or ("none").startsWith ("error"));
    // No listener, or a name that contains a path, gives no value at all, unlike the overlong line
    // above, which is answered with an error.
    EXPECT_FALSE (SimulatedControlSocket::sendCommand ("nobody-here", "status").has_value());
    EXPECT_FALSE (SimulatedControlSocket::sendCommand ("../escape", "status").has_value());

    // The editor, polling, sees the preset the other program chose.
    EXPECT_EQ (askBlockList().getPresetNumber(), 21u);
}
