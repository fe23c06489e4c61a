#include "ApplicationTestSupport.h"

#include "device/DeviceManagerThread.h"
#include "device/DeviceNameLists.h"
#include "device/OstraDeviceManager.h"
#include "librarian/PickerWindow.h"
#include "pages/controlbar/OstraControlUnitContent.h"
#include "sim/SimulatedUnitState.h"
#include "widgets/buttons/KELDrawableButton.h"
#include "widgets/lists/KelScrollableListCtrl.h"

// A preset name whose answer was lost is shown as unread, never as a blank, an empty slot or
// another preset's name; the editor asks for it again by itself once the start-up reads are over,
// a few times at most, and the preset list then shows the unit's name.

namespace
{
    constexpr int waitMs = 180000;
    constexpr uint32_t presetNameRequest = 42;
    constexpr int numPresets = 512;

    class UnreadPresetNames : public ApplicationFixture
    {
    protected:
        OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)); }
        PickerWindow& picker() { return *dynamic_cast<PickerWindow*> (content().getPage (MainContentComponent::picker)); }

        juce::String nameOnUnit (int preset) { return unit->getState().getPresetName (preset).trim(); }

        /** The first preset from this number on that the unit holds under a name. */
        int firstNamedPresetFrom (int preset)
        {
            while (preset < numPresets && nameOnUnit (preset).isEmpty())
                ++preset;

            return preset;
        }

        /** Loses the replies to the unit's next count requests for this preset's name, whatever else is lost. */
        void loseNameReplies (int preset, int count)
        {
            SimulatedUnitPorts::FaultTarget target;
            target.function = 0x01;
            target.requestId = presetNameRequest;
            target.value = preset;
            unit->dropRepliesTo (target, count);
        }

        juce::String nameInTheDeviceModel (int preset)
        {
            juce::StringArray names;
            services().getDeviceManager()->getPresetNameList (names, false);
            return names[preset];
        }

        void click (juce::Component& target)
        {
            auto& window = *application->getMainWindow();
            const auto at = window.getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());

            for (const auto buttons : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            {
                if (! buttons.isAnyMouseButtonDown())
                {
                    juce::Desktop::setMousePosition (window.localPointToGlobal (at).roundToInt());
                    EXPECT_TRUE (deliverWindowSystemEvents());
                }

                mouseTime += 100;

                if (auto* peer = window.getPeer())
                    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, mouseTime);
            }

            EXPECT_TRUE (drainMessageQueue());
        }

        /** Opens the preset list from the control bar, as the player opens it, once its button can be clicked. */
        void openPresetListFromTheBar()
        {
            auto* button = bar().getDrawableButton ("btnPresetPicker");
            ASSERT_NE (button, nullptr);
            ASSERT_TRUE (runMessageLoopUntil ([&]
                                              { return button->isShowing() && button->isEnabled(); },
                                              waitMs));
            click (*button);
        }

        /** The entry the picker shows for a preset, or nullptr. */
        ScrollableListCell* entryOf (int preset)
        {
            auto* list = picker().getList();

            for (int i = 0; i < list->getNumCells(); ++i)
                if (auto* cell = list->getCell (i); cell != nullptr && cell->getItem().hasContent() && cell->getItem().id == preset)
                    return cell;

            return nullptr;
        }

        juce::String shownName (int preset)
        {
            auto* entry = entryOf (preset);
            return entry != nullptr ? entry->getItem().nameText : juce::String ("(no entry)");
        }

        int64_t mouseTime = 0;
    };
} // namespace

TEST_F (UnreadPresetNames, aLostNameShowsUnreadAndIsReadAgainLaterAndOneNeverAnsweredIsAskedOnlyAFewTimes)
{
    // One preset's name is lost once, at the start; another's is never answered.
    const auto lostOnce = firstNamedPresetFrom (137);
    const auto neverAnswered = firstNamedPresetFrom (lostOnce + 3);
    ASSERT_LT (neverAnswered, numPresets);
    loseNameReplies (lostOnce, 1);
    loseNameReplies (neverAnswered, 1000000);

    start (shippedEditorSkin());
    ASSERT_TRUE (waitUntilStartUpReadsEnd (600000));

    // Nothing more from the player: the editor asks for the two names again by itself. What the
    // unit received says when it is done: the start-up's one request for every name, one more for
    // the name lost once and the most the editor asks for the name never answered.
    constexpr int tries = DeviceManagerThread::maxNameRereads;
    const auto expectedRequests = numPresets + 1 + tries;
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return nameInTheDeviceModel (lostOnce) == nameOnUnit (lostOnce)
                                               && unit->countReceivedRequests (presetNameRequest) >= expectedRequests; },
                                      waitMs))
        << "preset " << lostOnce << " reads \"" << nameInTheDeviceModel (lostOnce) << "\"; the unit was asked "
        << unit->countReceivedRequests (presetNameRequest) << " times for a name";
    EXPECT_EQ (nameInTheDeviceModel (neverAnswered), NameListTexts::unread);

    // A few more polls go by, and the name never answered is not asked for again.
    auto* polling = services().getDeviceManager()->getPollingThread();
    ASSERT_NE (polling, nullptr);
    const auto passes = polling->getNumPollingPasses();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return polling->getNumPollingPasses() >= passes + 6; },
                                      waitMs));
    EXPECT_EQ (unit->countReceivedRequests (presetNameRequest), expectedRequests);

    // The preset list, opened from the control bar as the player opens it.
    ASSERT_NO_FATAL_FAILURE (openPresetListFromTheBar());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return picker().isShowing() && entryOf (neverAnswered) != nullptr; },
                                      waitMs));

    EXPECT_EQ (shownName (neverAnswered), "<UNREAD>");
    EXPECT_EQ (shownName (lostOnce), nameOnUnit (lostOnce));

    for (const auto preset : { lostOnce - 1, lostOnce + 1, neverAnswered - 1, neverAnswered + 1 })
        if (nameOnUnit (preset).isNotEmpty())
        {
            EXPECT_EQ (shownName (preset), nameOnUnit (preset)) << preset;
        }

    picker().getList()->scrollCellIntoView (picker().getList()->indexOf (*entryOf (neverAnswered)));
    ASSERT_TRUE (waitForPagesToCatchUp (*application->getMainWindow()));
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "preset-list-with-an-unread-name");
}

TEST_F (UnreadPresetNames, aNameReadAgainWhileThePresetListIsOpenShowsInTheOpenListWhereItStands)
{
    const auto lost = firstNamedPresetFrom (137);
    ASSERT_LT (lost, numPresets);

    start (shippedEditorSkin());
    ASSERT_TRUE (waitUntilStartUpReadsEnd (600000));

    // The preset list, opened from the control bar as the player opens it, with every name read.
    ASSERT_NO_FATAL_FAILURE (openPresetListFromTheBar());
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return picker().isShowing() && shownName (lost) == nameOnUnit (lost); },
                                      waitMs));

    // The player has the list read again and the unit's answer for one name is lost: the list,
    // filled again, shows it unread, and the editor asks for it again by itself.
    loseNameReplies (lost, 1);
    auto* refresh = picker().getRefreshButton();
    ASSERT_NE (refresh, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return refresh->isShowing() && refresh->isEnabled() && picker().isPastChoiceGuard(); },
                                      waitMs));
    click (*refresh);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return shownName (lost) == "<UNREAD>"; },
                                      waitMs))
        << "preset " << lost << " shows \"" << shownName (lost) << "\"";

    // The list can show the read's names before the read's end is reported, and that report fills
    // the open list once more: the list stands as the refresh leaves it once the report is in.
    auto& deviceManager = *services().getDeviceManager();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return deviceManager.getOperation (OperationId::refreshPresetNames).status == KelStateMachine::done && ! deviceManager.isEventPending() && refresh->isEnabled(); },
                                      waitMs));

    // Where the list stands when the name is missing: the name arrives into it as it is.
    auto* list = picker().getList();
    const auto scroll = list->getViewport().getViewPosition();
    const auto selected = list->getSelectedIndices();
    const auto selectedId = list->getFirstSelected() >= 0 ? list->getCell (list->getFirstSelected())->getItem().id : -1;
    auto* cellBefore = entryOf (lost);
    bool stayedOpen = true;

    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          stayedOpen = stayedOpen && picker().isShowing() && picker().isVisible();
                                          return shownName (lost) == nameOnUnit (lost);
                                      },
                                      waitMs))
        << "preset " << lost << " shows \"" << shownName (lost) << "\"; the model reads \"" << nameInTheDeviceModel (lost) << "\"";

    EXPECT_TRUE (stayedOpen);
    EXPECT_EQ (entryOf (lost), cellBefore) << "the list was built again";
    EXPECT_EQ (list->getViewport().getViewPosition(), scroll);
    EXPECT_EQ (list->getSelectedIndices(), selected);
    EXPECT_EQ (list->getFirstSelected() >= 0 ? list->getCell (list->getFirstSelected())->getItem().id : -1, selectedId);

    for (const auto preset : { lost - 1, lost + 1 })
        if (nameOnUnit (preset).isNotEmpty())
        {
            EXPECT_EQ (shownName (preset), nameOnUnit (preset)) << preset;
        }

    list->scrollCellIntoView (list->indexOf (*entryOf (lost)));
    ASSERT_TRUE (waitForPagesToCatchUp (*application->getMainWindow()));
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "preset-list-name-read-again-while-open");
}
