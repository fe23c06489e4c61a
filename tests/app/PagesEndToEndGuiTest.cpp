#include "EditorEndToEndFixture.h"

#include "sim/SimulatedLiveValues.h"
#include "widgets/meters/KELGraphDisplay.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/meters/KELMeter.h"
#include "widgets/buttons/KELPaintedButton.h"
#include "widgets/meters/MoxGraphCtrl.h"
#include "widgets/meters/MoxMeterCtrl.h"

#include <optional>

// The block pages and the control bar as a player meets them, in the whole editor against ostra-sim
// as its own process: start-up leaves the unit's preset as stored, the tap sets the tempo of its
// interval, undo lands in the channel it was made on, a block shown again shows its page, and the
// graphs and meters move while their page shows.

class PagesEndToEnd : public EditorEndToEnd
{
protected:
    /** The grid cell of a block, or -1 / -1. */
    std::pair<int, int> cellOf (uint16_t blockId)
    {
        for (int column = 0; column < SimulatedUnitState::gridColumns; ++column)
            for (int row = 0; row < SimulatedUnitState::gridRows; ++row)
                if (grid().getCell (row, column)->getBlockId() == blockId)
                    return { row, column };

        return { -1, -1 };
    }

    /** An empty cell of the grid, or -1 / -1. */
    std::pair<int, int> emptyCell() { return cellOf (0); }

    /** Places the block in an empty cell from the unit's front panel when the preset lacks it; its cell. */
    std::pair<int, int> blockOnGrid (uint16_t blockId)
    {
        if (const auto cell = cellOf (blockId); cell.first >= 0)
            return cell;

        const auto cell = emptyCell();
        const auto row = cell.first, column = cell.second;

        if (row < 0)
            return { -1, -1 };

        const auto index = column * SimulatedUnitState::gridRows + row;

        if (! tellUnit ("block " + juce::String (index) + " " + juce::String (blockId)).startsWith ("ok"))
            return { -1, -1 };

        if (! runMessageLoopUntil ([&]
                                   { return grid().getCell (row, column)->getBlockId() == blockId; },
                                   30000))
            return { -1, -1 };

        return { row, column };
    }

    /** Clicks the block's cell and waits until its page shows controls. */
    bool openBlock (uint16_t blockId)
    {
        const auto [row, column] = blockOnGrid (blockId);

        if (row < 0)
            return false;

        click (*grid().getCell (row, column));
        return runMessageLoopUntil ([&]
                                    { return editor().getBlockId() == blockId && editor().getNumPageControls() > 0; },
                                    30000);
    }

    template <typename Control>
    Control* findControl (uint16_t paramId)
    {
        for (int i = 0; i < editor().getNumPageControls(); ++i)
            if (auto* control = dynamic_cast<Control*> (editor().getPageControl (i)); control != nullptr && control->paramId == paramId)
                return control;

        return nullptr;
    }

    bool labelShows (const char* name)
    {
        auto* label = bar().getLabel (name);
        return label != nullptr && label->isVisible();
    }

    /** Sets a block's channel on the unit's front panel (0 to 3). */
    static bool channelOnUnit (uint16_t blockId, int channel)
    {
        return tellUnit ("channel " + juce::String (blockId) + " " + juce::String::charToString ((juce::juce_wchar) ('A' + channel))).startsWith ("ok");
    }

    /** A parameter's value on one channel, read by turning the block to that channel on the front panel and back. */
    static std::optional<float> parameterOnChannel (uint16_t blockId, uint16_t paramId, int channel, int channelToLeave)
    {
        if (! channelOnUnit (blockId, channel))
            return std::nullopt;

        const auto value = parameterOnUnit (blockId, paramId);
        channelOnUnit (blockId, channelToLeave);
        return value;
    }

    static constexpr uint16_t compressorBlock = 46, parametricEqBlock = 54, reverbBlock = 66;
    static constexpr uint16_t compressorGainMonitor = 25, reverbTime = 11;
};

//==============================================================================
TEST_F (PagesEndToEnd, aFirstStartLeavesThePresetAsStoredAndOnlyAnEditMarksItEdited)
{
    ASSERT_TRUE (startUnit());
    ASSERT_FALSE (isEditedOnUnit());

    // Nothing cached: the start-up reads every definition and name, and changes nothing on the unit.
    ASSERT_TRUE (startEditor());
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_EQ (application->getSingletons()->getDeviceManager()->getOperation (OperationId::queryAllParamDefinitions).status,
               (uint32_t) KelStateMachine::done);
    EXPECT_FALSE (isEditedOnUnit()) << "the start-up reads changed the unit's preset";
    // A CPU load set on the front panel now reaches the bar with a poll of the unit's preset taken
    // after the start-up, which carries its edited mark too.
    ASSERT_TRUE (tellUnit ("cpu 42.5").startsWith ("ok"));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      {
                                          auto* cpu = bar().getLabel ("labelCpu");
                                          return cpu != nullptr && cpu->getText() == "CPU 42.5%"; },
                                      30000));
    EXPECT_FALSE (labelShows ("labelEdited"));
    ASSERT_TRUE (tellUnit ("cpu auto").startsWith ("ok"));
    keepPicture ("P1-started-not-edited");

    // Turning a knob edits the preset: the unit marks it, and the bar says so.
    KELRotaryKnob* knob = nullptr;
    openBlockWithAKnob (knob);
    ASSERT_NE (knob, nullptr);
    EXPECT_FALSE (isEditedOnUnit()) << "opening a block changed the unit's preset";
    drag (*knob, { 0.0f, -40.0f });
    ASSERT_TRUE (runMessageLoopUntil ([]
                                      { return isEditedOnUnit(); },
                                      30000));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return labelShows ("labelEdited"); },
                                      30000));
    keepPicture ("P2-edited");
}

TEST_F (PagesEndToEnd, twoTapsHalfASecondApartSetTheTempoOfTheirInterval)
{
    ASSERT_TRUE (startUnit());
    ASSERT_TRUE (startEditor());
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_TRUE (tellUnit ("tempo 90").startsWith ("ok"));

    auto* tap = bar().getPaintedButton ("btnTap");
    ASSERT_NE (tap, nullptr);

    // The interval is what the player taps: the tempo is 60000 / the milliseconds between the two.
    const auto beforeFirst = juce::Time::getMillisecondCounterHiRes();
    click (*tap);
    const auto first = juce::Time::getMillisecondCounterHiRes();
    runMessageLoopUntil ([first] { return juce::Time::getMillisecondCounterHiRes() - first >= 500.0; }, 2000);
    click (*tap);
    const auto interval = juce::Time::getMillisecondCounterHiRes() - beforeFirst;

    ASSERT_TRUE (runMessageLoopUntil ([]
                                      { return tellUnit ("status").contains (" tempo ") && ! tellUnit ("status").contains (" tempo 90 "); },
                                      30000));
    const auto tempo = tellUnit ("status").fromFirstOccurrenceOf (" tempo ", false, false).getIntValue();

    // The clicks themselves take time on a loaded machine: the tempo lies between that of the
    // interval the test waited and that of the one it measured around both clicks.
    EXPECT_LE (tempo, 120);
    EXPECT_GE (tempo, (int) std::floor (60000.0 / interval)) << "taps " << interval << " ms apart";
    keepPicture ("P3-tapped");
}

TEST_F (PagesEndToEnd, undoRestoresTheValueInTheChannelTheEditWasMadeOn)
{
    ASSERT_TRUE (startUnit());
    ASSERT_TRUE (startEditor());
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_TRUE (openBlock (reverbBlock));
    ASSERT_TRUE (channelOnUnit (reverbBlock, 0));
    ASSERT_TRUE (waitUntilSettled());

    auto* knob = findControl<KELRotaryKnob> (reverbTime);
    ASSERT_NE (knob, nullptr);
    const auto before = steadyParameterOnUnit (reverbBlock, reverbTime);
    ASSERT_TRUE (before.has_value());

    // Channel A: the knob turns.
    const auto stepsBefore = undoStepsOfTheBlockPage();
    drag (*knob, { 0.0f, -60.0f });
    const auto dragSteps = undoStepsOfTheBlockPage() - stepsBefore;
    ASSERT_GE (dragSteps, 1);
    const auto turned = steadyParameterOnUnit (reverbBlock, reverbTime);
    ASSERT_TRUE (turned.has_value());
    ASSERT_NE (*turned, *before);

    // The unit's front panel changes the block to channel B, whose value is its own.
    ASSERT_TRUE (channelOnUnit (reverbBlock, 1));
    const auto channelB = parameterOnUnit (reverbBlock, reverbTime);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { uint32_t channel = 0; return application->getSingletons()->getDeviceManager()->getBlockChannel (reverbBlock, channel) && channel == 1; },
                                      30000));

    // Undo puts channel A's value back and leaves channel B's, and the block on channel B. The
    // front panel stays off the block while the editor undoes (turning its channel would race the
    // editor's own turns): the undo is over once everything the editor sent has reached the unit.
    for (int step = 0; step < dragSteps; ++step)
        ASSERT_TRUE (perform (undoCommand));

    EXPECT_EQ (steadyParameterOnUnit (reverbBlock, reverbTime), channelB);
    ASSERT_TRUE (waitUntilSettled());
    EXPECT_EQ (parameterOnChannel (reverbBlock, reverbTime, 0, 1), before);
    EXPECT_EQ (parameterOnUnit (reverbBlock, reverbTime), channelB);
    EXPECT_TRUE (tellUnit ("status").startsWith ("ok"));
    keepPicture ("P4-undone-on-its-channel");
}

TEST_F (PagesEndToEnd, aBlockShownAgainAfterAnEmptyCellOrItsOwnOutputJackShowsItsPage)
{
    ASSERT_TRUE (startUnit());
    ASSERT_TRUE (startEditor());
    ASSERT_TRUE (waitUntilSettled());
    ASSERT_TRUE (openBlock (reverbBlock));
    const auto controls = editor().getNumPageControls();
    const auto [row, column] = cellOf (reverbBlock);
    const auto [emptyRow, emptyColumn] = emptyCell();
    ASSERT_GE (emptyRow, 0);

    // An empty cell, then the block again.
    click (*grid().getCell (emptyRow, emptyColumn));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return editor().getBlockId() == 0; },
                                      30000));
    click (*grid().getCell (row, column));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().getBlockId() == reverbBlock; },
                                      30000));
    EXPECT_EQ (editor().getNumPageControls(), controls);
    keepPicture ("P5-shown-again-after-an-empty-cell");

    // Its own output jack, then the block again.
    click (*grid().getJack (row, column, false));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return editor().getBlockId() == 0; },
                                      30000));
    click (*grid().getCell (row, column));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return editor().getBlockId() == reverbBlock; },
                                      30000));
    EXPECT_EQ (editor().getNumPageControls(), controls);
    keepPicture ("P6-shown-again-after-its-jack");
}

TEST_F (PagesEndToEnd, aGraphShowsItsCurveAndAMeterMovesWhileTheirPageShows)
{
    ASSERT_TRUE (startUnit());
    ASSERT_TRUE (startEditor());
    ASSERT_TRUE (waitUntilSettled());

    // The Parametric EQ's graph draws the curve the unit reports.
    // The page may be built again while it shows (what the unit tells of its blocks can arrive after
    // it first showed), so each look finds its control afresh.
    ASSERT_TRUE (openBlock (parametricEqBlock));
    const auto findGraph = [this]
    {
        MoxGraphCtrl* found = nullptr;

        for (int i = 0; i < editor().getNumPageControls() && found == nullptr; ++i)
            found = dynamic_cast<MoxGraphCtrl*> (editor().getPageControl (i));

        return found;
    };
    ASSERT_NE (findGraph(), nullptr);
    const auto curve = [&findGraph]
    {
        auto* graph = findGraph();
        auto* c = graph != nullptr ? graph->getDisplay().curves[0] : nullptr;
        return c != nullptr ? c->values : std::vector<float>();
    };
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return curve().size() == (size_t) SimulatedLiveValues::numCurvePoints; },
                                      30000));

    // ... and the curve is drawn: pixels of the skin's curve colour, which the grid does not use,
    // show inside the graph area.
    const auto colour = findGraph()->getStyle().lineColours[0];
    ASSERT_TRUE (colour.isOpaque());
    ASSERT_NE (colour, findGraph()->getStyle().backgroundFillColour);
    ASSERT_NE (colour, findGraph()->getStyle().dividerColour);
    const auto curvePixels = [&findGraph, colour]
    {
        auto* graph = findGraph();

        if (graph == nullptr)
            return 0;

        const auto& display = graph->getDisplay();
        const auto picture = graph->createComponentSnapshot (display.getBounds());
        const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 24; };
        int matching = 0;

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const auto pixel = picture.getPixelAt (x, y);

                if (near (pixel.getRed(), colour.getRed()) && near (pixel.getGreen(), colour.getGreen()) && near (pixel.getBlue(), colour.getBlue()))
                    ++matching;
            }

        return matching;
    };
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return curvePixels() >= SimulatedLiveValues::numCurvePoints / 2; },
                                      30000))
        << curvePixels() << " pixels of the curve's colour";
    keepPicture ("P7-graph");

    // Changing a band changes the curve.
    const auto drawn = curve();
    ASSERT_TRUE (tellUnit ("param " + juce::String (parametricEqBlock) + " 10 12").startsWith ("ok"));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return curve() != drawn; },
                                      30000));

    // The compressor's gain-reduction meter moves.
    ASSERT_TRUE (openBlock (compressorBlock));
    const auto meterLevel = [this]() -> std::optional<float>
    {
        auto* meter = findControl<MoxMeterCtrl> (compressorGainMonitor);

        if (meter == nullptr || meter->getMeter() == nullptr)
            return std::nullopt;

        return meter->getMeter()->getLevelPosition();
    };
    const auto level = meterLevel();
    ASSERT_TRUE (level.has_value());
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { const auto now = meterLevel(); return now.has_value() && *now != *level; },
                                      30000));
    juce::Array<float> levels;
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { if (const auto now = meterLevel()) levels.addIfNotAlreadyThere (*now); return levels.size() >= 4; },
                                      30000))
        << "the meter keeps moving";
    keepPicture ("P8-meter");
}
