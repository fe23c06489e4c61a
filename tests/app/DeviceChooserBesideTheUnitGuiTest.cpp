#include "ApplicationTestSupport.h"

#include "comm/MidiProcessing.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "support/WindowSystemEvents.h"
#include "widgets/devicechooser/DeviceEnumerator.h"
#include "widgets/readouts/KELLabelComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

// Show Available Devices looks for units while the editor stays with its own: the player may look
// and walk away, or pick the ports already in use, without the unit being let go. Only other ports
// chosen with Connect take the editor away from it.

namespace
{
    constexpr int waitMs = 30000;
    constexpr int showAvailableDevicesCommand = 1312;

    class ChooserBesideTheUnit : public ApplicationFixture
    {
    protected:
        MainAppWindow& window() { return *application->getMainWindow(); }
        DeviceEnumerator& chooser() { return *dynamic_cast<DeviceEnumerator*> (content().getPage (MainContentComponent::deviceChooser)); }
        OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)); }
        juce::String status() { return bar().getLabel ("labelConnectedStatus")->getText(); }

        juce::String openInputName()
        {
            juce::String name;
            services().getEngine()->getInputName (true, name);
            return name;
        }

        void click (juce::Component& target)
        {
            const auto at = window().getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
            juce::Desktop::setMousePosition (window().localPointToGlobal (at).roundToInt());
            ASSERT_TRUE (deliverWindowSystemEvents());

            if (auto* peer = window().getPeer())
            {
                for (auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
                {
                    mouseTime += 100;
                    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, mouseTime);
                }
            }
        }

        /** Notes the turn of the loop on which the editor was not with the first unit, as the player would see it. */
        void watchTheUnit()
        {
            if (! window().isConnectedToUnit() || status() != "Connected!" || openInputName() != "Ostra")
                lapses.addIfNotAlreadyThere ("\"" + status() + "\" on \"" + openInputName() + "\"");
        }

        /** Opens the chooser from its command and waits, watching the unit, until its scan has listed both units. */
        void openAndScan()
        {
            services().getCommandTarget()->invokeCommand (showAvailableDevicesCommand);
            ASSERT_TRUE (runMessageLoopUntil ([this] { watchTheUnit(); return chooser().isVisible(); }, waitMs));
            ASSERT_TRUE (runMessageLoopUntil ([this]
                                              {
                                                  watchTheUnit();
                                                  return ! chooser().isProbing() && chooser().getRows().size() == 2;
                                              },
                                              waitMs))
                << chooser().getRows().size() << " rows";
        }

        /** Clicks one of the dialog's buttons, then watches the unit while the window takes the result in. */
        void clickAndSettle (juce::Component& button)
        {
            click (button);
            ASSERT_TRUE (runMessageLoopUntil ([this] { watchTheUnit(); return ! chooser().isVisible() && ! window().isDeviceChooserOpen(); }, waitMs));

            const auto until = window().getHeartbeatCount() + 10;
            ASSERT_TRUE (runMessageLoopUntil ([&] { watchTheUnit(); return window().getHeartbeatCount() >= until; }, waitMs));
        }

        int rowOf (const juce::String& inputName)
        {
            for (int i = 0; i < chooser().getRows().size(); ++i)
                if (chooser().getRows()[i]->inputName == inputName && chooser().getRows()[i]->outputName == inputName)
                    return i;

            return -1;
        }

        juce::StringArray lapses;
        int64_t mouseTime = juce::Time::currentTimeMillis();
    };
} // namespace

TEST_F (ChooserBesideTheUnit, theUnitStaysConnectedWhileThePlayerLooksAndIsLetGoOnlyForOtherPorts)
{
    start (shippedEditorSkin());
    ASSERT_TRUE (waitUntilStartUpReadsEnd());
    ASSERT_TRUE (runMessageLoopUntil ([this] { return window().isShowing() && window().getPeer() != nullptr; }, waitMs));

    // A second unit comes once the editor is with the first (two at the start open the chooser by themselves).
    auto second = SimulatedUnitPorts::publishInProcess (6, "Ostra 2", "Ostra 2");
    ASSERT_NE (second, nullptr);

    // Looking, then Cancel.
    openAndScan();
    keepScreenshot (window().createComponentSnapshot (window().getLocalBounds()), "device-chooser-beside-the-unit");
    ASSERT_NE (chooser().getCancelButton(), nullptr);
    clickAndSettle (*chooser().getCancelButton());
    EXPECT_TRUE (lapses.isEmpty()) << "looking let the unit go: " << lapses.joinIntoString (", ");

    // Looking, then Connect on the ports in use.
    openAndScan();
    const auto sameRow = rowOf ("Ostra");
    ASSERT_GE (sameRow, 0);
    chooser().getListBox().selectRow (sameRow);
    ASSERT_NE (chooser().getConnectButton(), nullptr);
    clickAndSettle (*chooser().getConnectButton());
    EXPECT_TRUE (lapses.isEmpty()) << "choosing the same ports let the unit go: " << lapses.joinIntoString (", ");

    // Connect on the other unit's ports: the editor goes over to it.
    openAndScan();
    const auto otherRow = rowOf ("Ostra 2");
    ASSERT_GE (otherRow, 0);
    chooser().getListBox().selectRow (otherRow);
    click (*chooser().getConnectButton());
    EXPECT_TRUE (runMessageLoopUntil ([this] { return openInputName() == "Ostra 2" && window().isConnectedToUnit() && status() == "Connected!"; }, waitMs))
        << "\"" << status() << "\" on \"" << openInputName() << "\"";
}
