#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "comm/ParamCodec.h"
#include "comm/SysExCodec.h"
#include "comm/SysExTransfers.h"
#include "core/BlockIdFunctions.h"
#include "device/OstraDeviceManager.h"
#include "device/ParamValueRequest.h"
#include "files/PresetCabBundleFile.h"
#include "files/PresetCabBundleImport.h"
#include "sim/SimulatedCabinets.h"
#include "sim/SimulatedUnitState.h"
#include "widgets/buttons/KELPaintedButton.h"

#include "device/ParameterSearch.h"

// Operations that the unit's absence or silence stops: the editor as the program entry builds it,
// in its window, against the simulated unit. The player is told what was done and what was not, and
// an operation never waits for ever.

namespace
{
    class CutShortOperations : public ApplicationFixture
    {
    protected:
        void startConnected()
        {
            start (shippedEditorSkin());
            ASSERT_TRUE (waitUntilStartUpReadsEnd());
            dialogs.asyncMessageBoxes.clear();
            dialogs.messageBoxes.clear();
        }

        bool perform (int commandId)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (commandId);
            info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
            return services().getCommandTarget()->perform (info);
        }

        /** Waits for the box that says what; its text, empty when none came. */
        juce::String waitForBoxSaying (const juce::String& what)
        {
            juce::String found;
            runMessageLoopUntil ([&]
                                 {
                                     for (const auto& box : dialogs.asyncMessageBoxes)
                                         if (box.text.contains (what))
                                             found = box.text;

                                     return found.isNotEmpty(); },
                                 120000);
            return found;
        }

        /** Every box shown, for a failure's message. */
        juce::String allBoxes() const
        {
            juce::StringArray texts;

            for (const auto& box : dialogs.asyncMessageBoxes)
                texts.add ("[" + box.text + "]");

            return texts.joinIntoString ("\n");
        }

        /** How many boxes said what. */
        int boxesSaying (const juce::String& what) const
        {
            int count = 0;

            for (const auto& box : dialogs.asyncMessageBoxes)
                count += box.text.contains (what) ? 1 : 0;

            return count;
        }

        /** The parameter requests of this id the unit received. */
        std::vector<ParamMessageHalf> received (uint32_t requestId) const
        {
            std::vector<ParamMessageHalf> found;

            for (const auto& message : unit->getReceivedMessages())
                if (ParamMessageHalf half; ParamCodec::parse (message, half) && half.requestId == requestId)
                    found.push_back (half);

            return found;
        }

        bool unitReceivedChangeTo (uint32_t preset) const
        {
            for (const auto& half : received (ParamCodec::requestPresetChange))
                if (half.value == preset)
                    return true;

            return false;
        }

        OstraDeviceManager& manager() { return *services().getDeviceManager(); }
    };
} // namespace

TEST_F (CutShortOperations, anExportAskedForWithTheUnitUnpluggedSaysThatNoFileWasWritten)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());

    unit->withdraw();
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! application->getMainWindow()->isConnectedToUnit(); },
                                      60000));

    ASSERT_TRUE (perform (1002)); // Export Preset
    const auto text = waitForBoxSaying ("File Export to Sysex");

    EXPECT_TRUE (text.contains ("\"File Export to Sysex\" was not done")) << text;
    EXPECT_TRUE (text.contains ("no file was written")) << text;
    EXPECT_EQ (boxesSaying ("File Export to Sysex"), 1);
    EXPECT_TRUE (manager().getOperationQueue().isEmpty());
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()),
                    "CutShortOperations-exportUnplugged");
}

TEST_F (CutShortOperations, aBatchEditCutShortByAnUnplugSaysWhichPresetsWereSavedAndWhereTheUnitWasLeft)
{
    const auto parameter = findSimulatedParameter (SimulatedDefinitions::formatNumber);
    ASSERT_TRUE (parameter.has_value());

    auto& state = unit->getState();
    SimulatedUnitState::Preset withBlock;
    withBlock.name = "Batch";
    withBlock.grid[(size_t) (1 * 6 + 1)] = { (uint16_t) parameter->blockId, 0 };
    juce::Array<int32_t> targets;
    std::vector<SimulatedUnitState::Preset> before;

    for (int preset = 100; preset <= 107; ++preset)
    {
        state.setPreset (preset, withBlock);
        targets.add (preset);
        before.push_back (state.getPreset (preset));
    }

    state.setPreset (5, withBlock);
    state.setCurrentPreset (5);
    ASSERT_NO_FATAL_FAILURE (startConnected());

    // The unit keeps back its answer to the change to preset 102 and is unplugged once it has it.
    SimulatedUnitPorts::FaultTarget changeTo102;
    changeTo102.function = SysExCodec::functionParameter;
    changeTo102.requestId = ParamCodec::requestPresetChange;
    changeTo102.value = 102;
    unit->setFaultTarget (changeTo102);
    unit->dropNextReplies (1);

    auto& operation = manager().getOperation (OperationId::batchSetParameter);
    ASSERT_TRUE (manager().queueOperation (&operation));
    operation.batchTargets = targets;
    operation.batchValue = { parameter->blockId, parameter->paramId, ParamValueRequest::setNormalised, 0.9f };
    operation.number = 0;

    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return unitReceivedChangeTo (102); },
                                      120000));
    unit->withdraw();
    const auto text = waitForBoxSaying ("Written:");
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return manager().getOperationQueue().isEmpty(); },
                                      60000));

    EXPECT_TRUE (text.contains ("Written: 100-101.")) << text;
    EXPECT_TRUE (text.contains ("As it was: 102, because")) << text;
    EXPECT_TRUE (text.contains ("As it was: 103-107, because the batch edit stopped before it.")) << text;
    EXPECT_EQ (boxesSaying ("Written:"), 1);
    EXPECT_NE (operation.status, (uint32_t) KelStateMachine::done);

    for (int preset = 103; preset <= 107; ++preset)
        EXPECT_TRUE (state.getPreset (preset) == before[(size_t) (preset - 100)]) << preset;
}

TEST_F (CutShortOperations, aPresetChangeToASilentUnitEndsWithTheTimeOutWarningAndFreesTheEditor)
{
    ASSERT_NO_FATAL_FAILURE (startConnected());
    auto& window = *application->getMainWindow();

    // The unit stops answering while the editor goes on showing it, as at rest.
    unit->setSilent (true);
    ASSERT_TRUE (waitForHeartbeats (window, 90, 120000));

    const auto sentBefore = unit->getNumReceivedMessages();
    manager().requestChangePreset (7, false);
    auto& change = manager().getOperation (OperationId::changePreset);
    ASSERT_NE (change.active, 0);

    // The change goes to the unit behind at most what is already on its way, not behind a pile of
    // reads gathered while the unit was silent; a change that many others keep going before is not
    // waited for to its end.
    int othersBefore = 0;
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          if (unitReceivedChangeTo (7))
                                              return true;

                                          othersBefore = unit->getNumReceivedMessages() - sentBefore;
                                          return othersBefore > 12; },
                                      120000));
    EXPECT_LE (othersBefore, 12);
    ASSERT_TRUE (unitReceivedChangeTo (7));

    const auto text = waitForBoxSaying ("Communication time-out:");
    EXPECT_TRUE (text.startsWith ("Communication time-out:")) << text;
    EXPECT_TRUE (text.contains ("Change Preset : patch_change")) << text;
    EXPECT_TRUE (text.contains ("Please check the selected ports in the Settings / Preferences dialog and try again.")) << text;
    int changesTo7 = 0;

    for (const auto& half : received (ParamCodec::requestPresetChange))
        changesTo7 += half.value == 7 ? 1 : 0;

    EXPECT_EQ (changesTo7, 3); // tried three times, then given up

    // The way out: the operation has ended, its wait is no longer shown, and the editor takes the
    // player's next command.
    EXPECT_EQ (change.active, 0);
    EXPECT_EQ (change.status, (uint32_t) KelStateMachine::failed);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return manager().getOperationQueue().isEmpty() && ! manager().getProgressDisplay().visible; },
                                      30000));
    keepScreenshot (window.createComponentSnapshot (window.getLocalBounds()), "CutShortOperations-silentUnitPresetChange");

    unit->setSilent (false);
    manager().requestChangePreset (8, false);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return unit->getState().getCurrentPreset() == 8 && change.active == 0; },
                                      60000));
}

namespace
{
    /** The moment the unit is unplugged: as it receives the import's first slot write (the preset's) or its second (the first cabinet's). */
    enum class UnplugAt
    {
        presetWrite,
        firstCabWrite
    };

    void PrintTo (UnplugAt at, std::ostream* os)
    {
        *os << (at == UnplugAt::presetWrite ? "at the preset's write" : "at the first cabinet's write");
    }

    /**
        A Preset+Cab Bundle imported from its file through the import dialog: the preset into slot 300
        and its three user cabinets into other user slots, the unit unplugged on one of those writes.
    */
    class BundleImportCutShort : public CutShortOperations,
                                 public testing::WithParamInterface<UnplugAt>
    {
    protected:
        static constexpr int cabBlock = 62;
        static constexpr int userBank = SimulatedCabinets::userBank;
        static constexpr int targetPreset = 300;
        static constexpr int sourcePreset = 5;

        std::vector<uint32_t> cabWords (int slot) const
        {
            const auto cabinet = SimulatedCabinets::getCabinet (unit->getState(), userBank, slot);
            return cabinet.has_value() ? cabinet->words : std::vector<uint32_t>();
        }

        /** The current preset: a Cab block whose channel A slots and channel B's first name three user cabinets. */
        void makeSourcePreset()
        {
            auto& state = unit->getState();

            for (int slot = 0; slot < 400 && sources.size() < 3; ++slot)
                if (! cabWords (slot).empty())
                    sources.push_back (slot);

            ASSERT_EQ (sources.size(), 3u);
            state.setCurrentPreset (sourcePreset);

            for (int cell = 0; cell < SimulatedUnitState::numGridCells; ++cell)
                state.setGridCell (cell, {});

            state.setGridCell (0, { (uint16_t) cabBlock, 0 });
            const std::pair<int, int> channelAndSlot[] = { { 0, 0 }, { 0, 1 }, { 1, 0 } };

            // A slot's bank is its first values, its cabinet's number four values on.
            for (size_t i = 0; i < sources.size(); ++i)
            {
                const auto [channel, slot] = channelAndSlot[i];
                state.setParameter (cabBlock, channel, slot, (float) userBank);
                state.setParameter (cabBlock, channel, slot + 4, (float) sources[i]);
            }

            state.renameCurrent ("Cut Bundle");
        }

        /** The current preset exported, and its bundle file made to go to slot 300 and to three other user slots. */
        void writeBundleFile()
        {
            auto& exportOperation = manager().getOperation (OperationId::exportPresetBundle);
            ASSERT_TRUE (manager().queueOperation (&exportOperation));
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return exportOperation.active == 0 && manager().getOperationQueue().isEmpty(); },
                                              120000));
            ASSERT_EQ (exportOperation.status, (uint32_t) KelStateMachine::done);

            bundle = manager().getBundleRecord();
            bundle.location = (uint32_t) targetPreset;
            juce::Array<PresetCabBundleData::CabEntry> cabs;

            for (const auto& cab : bundle.cabs)
                if (cab.bank == userBank && cab.hasIr() && cab.shared == 0 && std::find (sources.begin(), sources.end(), (int) cab.number) != sources.end())
                    cabs.add (cab);

            ASSERT_EQ (cabs.size(), 3);

            for (auto& cab : cabs)
            {
                cab.number += 600;
                ASSERT_NE (cabWords ((int) cab.number), cabWords ((int) cab.number - 600));
            }

            bundle.cabs = cabs;
            ASSERT_TRUE (PresetCabBundleFile::writeBundle (bundle, bundleFile.getFile()).wasOk());

            if (auto* exportDialog = content().getPage (MainContentComponent::bundleExportDialog))
                exportDialog->setVisible (false);
        }

        /** A press and release of the left button on a widget of the window, through its peer. */
        void click (juce::Component& target)
        {
            auto& window = *application->getMainWindow();
            auto* peer = window.getPeer();
            ASSERT_NE (peer, nullptr);
            const auto at = window.getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
            auto time = juce::Time::currentTimeMillis();

            for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            {
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, time += 100);
                ASSERT_TRUE (drainMessageQueue());
            }
        }

        /** The write the unit is unplugged on: the preset's header for slot 300, or the first cabinet's header. */
        SimulatedUnitPorts::FaultTarget unplugTarget() const
        {
            SimulatedUnitPorts::FaultTarget target;

            if (GetParam() == UnplugAt::presetWrite)
            {
                target.function = SysExCodec::functionPresetHeader;
                target.data = { (uint8_t) (targetPreset / 128), (uint8_t) (targetPreset % 128) };
            }
            else
            {
                uint8_t number[2] = {};
                SysExCodec::encode7BitInt ((uint32_t) (SimulatedCabinets::userDumpBase + (int) bundle.cabs[0].number), number, 2);
                target.function = SysExCodec::functionCabHeader;
                target.data = { number[0], number[1] };
            }

            return target;
        }

        bool unitReceived (const SimulatedUnitPorts::FaultTarget& target) const
        {
            for (const auto& message : unit->getReceivedMessages())
                if (target.matches (message))
                    return true;

            return false;
        }

        /**
            The box that said text, shown as the framework shows it to the player (the recording
            service only notes it), and its picture kept under the build folder.
        */
        void keepBoxAsShown (const juce::String& text, const char* name)
        {
            const RecordingDialogService::MessageBox* said = nullptr;

            for (const auto& box : dialogs.asyncMessageBoxes)
                if (box.text == text)
                    said = &box;

            ASSERT_NE (said, nullptr);
            JuceDialogService shown;
            shown.showMessageBoxAsync (said->icon, said->title, said->text);

            const auto showingBox = []() -> juce::AlertWindow*
            {
                auto& desktop = juce::Desktop::getInstance();

                for (int i = 0; i < desktop.getNumComponents(); ++i)
                    if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); box != nullptr && box->isShowing())
                        return box;

                return nullptr;
            };

            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return showingBox() != nullptr; },
                                              30000));
            auto* box = showingBox();
            keepScreenshot (box->createComponentSnapshot (box->getLocalBounds()), name);

            // Closed and gone before the service that showed it is.
            box->exitModalState (0);
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return showingBox() == nullptr; },
                                              30000));
            ASSERT_TRUE (drainMessageQueue());
        }

        /** How the box names a cabinet of the bundle and its place. */
        juce::String describeCab (int index) const
        {
            juce::String place;
            getCabSlotLabel (userBank, (int) bundle.cabs[index].number, place);
            return "IR \"" + bundle.cabs[index].name.trim() + "\" to " + place;
        }

        std::vector<int> sources;
        PresetCabBundleData bundle;
        juce::TemporaryFile bundleFile{ ".kelBundle" };
    };
} // namespace

TEST_P (BundleImportCutShort, saysWhichSlotsWereWrittenAndLeavesTheOthersAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE (makeSourcePreset());
    ASSERT_NO_FATAL_FAILURE (startConnected());
    ASSERT_NO_FATAL_FAILURE (writeBundleFile());

    auto& state = unit->getState();
    const auto presetBefore = state.getPreset (targetPreset);
    ASSERT_NE (presetBefore.name, bundle.name);
    std::vector<std::vector<uint32_t>> cabsBefore;

    for (const auto& cab : bundle.cabs)
        cabsBefore.push_back (cabWords ((int) cab.number));

    // The player opens the file, keeps its locations and imports it.
    ASSERT_TRUE (services().getCommandTarget()->openFile (bundleFile.getFile(), true));
    auto* importDialog = dynamic_cast<PresetCabBundleImport*> (content().getPage (MainContentComponent::bundleImportDialog));
    ASSERT_NE (importDialog, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return importDialog->isShowing() && importDialog->getModel().getNumRows() == 4; },
                                      30000));
    ASSERT_NE (importDialog->getUseCurrentButton(), nullptr);
    ASSERT_NO_FATAL_FAILURE (click (*importDialog->getUseCurrentButton()));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return importDialog->getModel().countUnlocked() == 4 && importDialog->getImportButton()->isEnabled(); },
                                      30000));
    const auto presetPlace = "Preset \"" + bundle.name.trim() + "\" to " + importDialog->getModel().getLocationText (0);
    dialogs.asyncMessageBoxes.clear();
    dialogs.messageBoxes.clear();

    // The unit keeps back its answer to the chosen write and is unplugged once it has it.
    const auto target = unplugTarget();
    unit->setFaultTarget (target);
    unit->dropNextReplies (1);
    ASSERT_NO_FATAL_FAILURE (click (*importDialog->getImportButton()));
    auto& operation = manager().getOperation (OperationId::importPresetBundle);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return unitReceived (target) || operation.active == 0; },
                                      120000));
    ASSERT_TRUE (unitReceived (target));
    unit->withdraw();

    const auto text = waitForBoxSaying ("did not finish");
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return operation.active == 0 && manager().getOperationQueue().isEmpty(); },
                                      60000));
    EXPECT_NE (operation.status, (uint32_t) KelStateMachine::done);
    ASSERT_TRUE (text.isNotEmpty()) << "status " << (int) operation.status << ", boxes:\n"
                                    << allBoxes();
    ASSERT_TRUE (waitForHeartbeats (*application->getMainWindow(), 10, 60000));
    const juce::String picture (GetParam() == UnplugAt::presetWrite ? "CutShortOperations-bundleImportUnpluggedAtThePreset"
                                                                    : "CutShortOperations-bundleImportUnpluggedAtACab");
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), picture.toRawUTF8());
    ASSERT_NO_FATAL_FAILURE (keepBoxAsShown (text, (picture + "-box").toRawUTF8()));

    EXPECT_TRUE (text.contains ("did not finish")) << allBoxes();
    EXPECT_EQ (boxesSaying ("Written:"), 1);
    EXPECT_EQ (boxesSaying (PresetCabBundleImport::importedDoneText), 0);

    // The window no longer shows the import's progress as though it went on.
    auto* bar = dynamic_cast<juce::Component*> (manager().getProgressBar());
    ASSERT_NE (bar, nullptr);
    EXPECT_FALSE (bar->isVisible());

    if (GetParam() == UnplugAt::presetWrite)
    {
        EXPECT_TRUE (text.contains ("Written: none.")) << text;
        EXPECT_TRUE (text.contains ("As it was: " + presetPlace + ", because the write was cut off before its last message")) << text;
        EXPECT_TRUE (text.contains ("As it was: " + describeCab (0) + ", " + describeCab (1) + ", " + describeCab (2) + ", because the import stopped before it."))
            << text;
        EXPECT_TRUE (state.getPreset (targetPreset) == presetBefore);
    }
    else
    {
        EXPECT_TRUE (text.contains ("Written: " + presetPlace + ".")) << text;
        EXPECT_TRUE (text.contains ("As it was: " + describeCab (0) + ", because the write was cut off before its last message")) << text;
        EXPECT_TRUE (text.contains ("As it was: " + describeCab (1) + ", " + describeCab (2) + ", because the import stopped before it.")) << text;
        EXPECT_EQ (state.getPreset (targetPreset).name, bundle.name.trim());
    }

    // The write the unit was unplugged on never reached its end: every cabinet slot holds what it held.
    for (size_t i = 0; i < cabsBefore.size(); ++i)
        EXPECT_EQ (cabWords ((int) bundle.cabs[(int) i].number), cabsBefore[i]) << i;
}

INSTANTIATE_TEST_SUITE_P (Unplugged, BundleImportCutShort, testing::Values (UnplugAt::presetWrite, UnplugAt::firstCabWrite),
                          [] (const testing::TestParamInfo<UnplugAt>& unplugInfo)
                          { return unplugInfo.param == UnplugAt::presetWrite ? std::string ("atThePresetWrite") : std::string ("atTheFirstCabWrite"); });
