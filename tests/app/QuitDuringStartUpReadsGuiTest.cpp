#include "ApplicationTestSupport.h"

#include "app/OstraSingletonContainer.h"
#include "core/OstraGlobalConfiguration.h"
#include "device/OstraDeviceManager.h"
#include "sim/SimulatedUnitState.h"

#include <functional>
#include <iterator>

// Quitting the editor while it reads the unit at start-up. The device manager's workers read the
// definitions, the cabinet names and the preset names, calling into the device manager and the
// services around it, and the quit must stop them before any of those goes, whatever step of the
// reads it comes at. Each quit comes when the unit has received a chosen request, never after a time.

namespace
{
    /** The parameter requests of the start-up reads. */
    enum ReadRequest : uint32_t
    {
        definition = 28,
        valueName = 31,
        presetName = 42,
        cabinetName = 75
    };

    /** The quit comes once the unit has received count requests of this kind. */
    struct QuitStep
    {
        ReadRequest request;
        int count;
    };

    juce::String describe (const QuitStep& step)
    {
        const char* kind = step.request == definition    ? "definition"
                           : step.request == valueName   ? "value name"
                           : step.request == presetName  ? "preset name"
                                                         : "cabinet name";
        return juce::String ("quit at ") + kind + " request " + juce::String (step.count);
    }

    /**
        A first start reads the scratchpad's 16 cabinet names, then the definitions (about 2600
        requests), their value names (about 440), the factory, legacy and user cabinet names (about
        3300 with the scratchpad's) and the 512 preset names. A start with the definitions kept
        reads the scratchpad's names and the preset names only.
    */
    constexpr QuitStep firstStartSteps[] = {
        { definition, 1 },    { definition, 2 },     { definition, 30 },    { definition, 400 },    { definition, 1500 },
        { definition, 2500 }, { valueName, 1 },      { valueName, 100 },    { valueName, 400 },     { cabinetName, 17 },
        { cabinetName, 18 },  { cabinetName, 900 },  { cabinetName, 2000 }, { cabinetName, 3200 },
    };

    constexpr QuitStep laterStartSteps[] = {
        { cabinetName, 1 }, { cabinetName, 16 }, { presetName, 1 }, { presetName, 2 }, { presetName, 150 }, { presetName, 500 },
    };

    static_assert (std::size (firstStartSteps) + std::size (laterStartSteps) == 20);

    class QuitDuringStartUpReads : public testing::Test
    {
    protected:
        void SetUp() override
        {
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
            MidiPortLayer::setSystemPortsEnabled (false);
            unit = SimulatedUnitPorts::publishInProcess (5);
            ASSERT_NE (unit, nullptr);
        }

        /** The definitions caches the editor kept for the next start, in the folder the last start used. */
        juce::Array<juce::File> definitionsCaches() const
        {
            return definitionsFolder.findChildFiles (juce::File::findFiles, false, "effectDefinitions_*.cache");
        }

        static juce::MemoryBlock contentOf (const juce::File& file)
        {
            juce::MemoryBlock content;
            file.loadFileAsData (content);
            return content;
        }

        /**
            Starts the editor as the program entry does, waits until the condition holds, and quits
            as the window's close button does. Returns whether the definitions read had ended when
            the quit came.
        */
        bool startAndQuitWhen (const std::function<bool (const CorvaDeviceManager&)>& condition)
        {
            TestServiceFactory factory;
            TestApplication application (factory, EmbeddedSkins::Archive { skin.getData(), skin.getSize() });
            application.initialise ({});
            auto* deviceManager = application.getSingletons()->getDeviceManager();
            EXPECT_NE (deviceManager, nullptr);
            definitionsFolder = juce::File (application.getSingletons()->getSettings()->effectDefsDir);

            EXPECT_TRUE (runMessageLoopUntil ([&] { return condition (*deviceManager); }, 300000));

            const auto& definitions = deviceManager->getOperation (OperationId::queryAllParamDefinitions);
            const bool definitionsRead = definitions.active == 0 && definitions.status == (uint32_t) KelStateMachine::done;

            application.systemRequestedQuit();
            EXPECT_EQ (application.quitRequests, 1);
            application.shutdown();
            return definitionsRead;
        }

        bool startAndQuitAt (const QuitStep& step)
        {
            return startAndQuitWhen ([this, step] (const CorvaDeviceManager&) { return unit->countReceivedRequests (step.request) >= step.count; });
        }

        RecordingDialogService dialogs;
        DialogService::ScopedReplacement dialogReplacement { dialogs };
        std::unique_ptr<SimulatedUnitPorts> unit;
        const juce::MemoryBlock skin = makeFixtureSkin();
        juce::File definitionsFolder;
    };
} // namespace

TEST_F (QuitDuringStartUpReads, theWorkersStopBeforeAnythingTheyCallGoesAtEveryStepOfTheReads)
{
    // A fresh user each time: the start reads everything, and the quit cuts it short. A read cut
    // short keeps no definitions for the next start, which reads them all again.
    for (const auto& step : firstStartSteps)
    {
        SCOPED_TRACE (describe (step));
        TempUserFolders folders;
        unit->clearLog();
        const bool definitionsRead = startAndQuitAt (step);
        EXPECT_EQ (definitionsCaches().size(), definitionsRead ? 1 : 0);
    }

    // One user whose first start read everything: the later starts read the scratchpad's cabinet
    // names and the preset names, and a quit amid them leaves the kept definitions as they were.
    TempUserFolders folders;
    unit->clearLog();
    startAndQuitWhen ([this] (const CorvaDeviceManager& deviceManager)
                      { return unit->countReceivedRequests (presetName) >= SimulatedUnitState::numPresets
                               && deviceManager.getOperationQueue().isEmpty(); });
    ASSERT_EQ (definitionsCaches().size(), 1);
    const auto kept = contentOf (definitionsCaches()[0]);

    for (const auto& step : laterStartSteps)
    {
        SCOPED_TRACE (describe (step));
        unit->clearLog();
        startAndQuitAt (step);
        EXPECT_EQ (unit->countReceivedRequests (definition), 0) << "a start with the definitions kept read them again";
        ASSERT_EQ (definitionsCaches().size(), 1);
        EXPECT_TRUE (contentOf (definitionsCaches()[0]) == kept) << "the quit changed the kept definitions";
    }

    EXPECT_TRUE (dialogs.messageBoxes.empty());
}
