/*
 * Checks the main menu bar from two sides: what each menu offers, and what choosing an item does.
 * The fixture starts the editor, checks that the bar and its model exist, and gives the tests two
 * views to compare: a menu built fresh from the model, and the command target's own answer for a
 * command. Choosing goes through the real popup, with key presses sent to its window while the
 * message loop runs. Built menus are snapshots, so the tests build them again after each change of
 * state, and wait for a page or overlay to change before judging the result.
 */
#include "ApplicationTestSupport.h"

#include "app/CorvaCommandTarget.h"
#include "app/OstraMenuBarModel.h"
#include "pages/controlbar/OstraControlUnitContent.h"

// The main menu bar in the editor's window against the simulated unit: each item is its command,
// enabled and ticked as the command target says at the moment the menu opens, and an item chosen
// as a player chooses it (the menu open, Down to the item, Return) runs its command.

namespace
{
    using Slot = MainContentComponent::PageSlot;
    // Upper limit of a single wait in milliseconds, so 30 seconds; a wait that reaches it counts
    // as failed.
    constexpr int waitMs = 30000;

    /** The command items of a menu and its submenus. */
    std::vector<const juce::PopupMenu::Item*> commandItemsOf (const juce::PopupMenu& menu)
    {
        // The pointers refer to items inside the menu passed in, so a caller has to keep that menu
        // in a variable for as long as it uses the list.
        std::vector<const juce::PopupMenu::Item*> items;

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().commandManager != nullptr)
                items.push_back (&it.getItem());

        return items;
    }

    // Searches submenus too and returns the first item with exactly this text, or null. The result
    // points into the menu and is valid only while that menu lives.
    const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();

        return nullptr;
    }

    class MenuBarCommands : public ApplicationFixture
    {
    protected:
        void SetUp() override
        {
            ApplicationFixture::SetUp();
            ASSERT_TRUE (startReadyForCommands());
            // Checked before the model, because model() dereferences the menu bar. A fatal failure
            // here makes GoogleTest skip the test body.
            ASSERT_NE (menuBar(), nullptr);
            ASSERT_NE (model(), nullptr);
        }

        CorvaCommandTarget& target() { return *services().getCommandTarget(); }

        juce::MenuBarComponent* menuBar()
        {
            // The cast gives null both for an absent page and for one of another type, so either
            // case ends as a null menu bar.
            auto* controlBar = dynamic_cast<OstraControlUnitContent*> (content().getPage (Slot::controlBar));
            return controlBar != nullptr ? controlBar->getMenuBar() : nullptr;
        }

        OstraMenuBarModel* model() { return dynamic_cast<OstraMenuBarModel*> (menuBar()->getModel()); }

        /** The menu as it opens now: built from the state of this moment. */
        juce::PopupMenu menuNow (int index) { return model()->getMenuForIndex (index, model()->getMenuBarNames()[index]); }

        // A page that does not exist counts as not shown. isVisible reads the page's own flag and
        // does not ask whether its parents are showing.
        bool isShown (Slot slot) { return content().getPage (slot) != nullptr && content().getPage (slot)->isVisible(); }

        /** Whether the command target would run the command now, and whether it ticks it. */
        std::pair<bool, bool> commandState (int commandId)
        {
            juce::ApplicationCommandInfo info (commandId);
            target().getCommandInfo (commandId, info);
            // Enabled means that the isDisabled bit is absent: flags holding only isTicked give {
            // true, true }, and flags of 0 give { true, false }.
            return { (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0, (info.flags & juce::ApplicationCommandInfo::isTicked) != 0 };
        }

        /**
            Opens the menu bar's menu and chooses the item of that text in it (not in a submenu) with
            the keyboard: Down to it, which passes over separators and disabled items, then Return.
        */
        ::testing::AssertionResult chooseFromMenuBar (int menuIndex, const juce::String& text)
        {
            menuBar()->showMenu (menuIndex);

            // Waits for a peer as well as for the modal menu, since the key presses below are
            // handed to that peer.
            if (! runMessageLoopUntil ([]
                                       {
                                           auto* modal = juce::Component::getCurrentlyModalComponent();
                                           return modal != nullptr && modal->isShowing() && modal->getPeer() != nullptr; },
                                       waitMs))
                return ::testing::AssertionFailure() << "the menu did not open";

            auto* menuWindow = juce::Component::getCurrentlyModalComponent();
            int downs = 0;
            bool found = false;

            // A second copy of the open menu, used only to count key presses. The count fits as
            // long as both were built from the same state.
            const auto menu = menuNow (menuIndex);

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next() && ! found;)
            {
                const auto& item = it.getItem();
                // Has to agree with where the popup's highlight stops: on enabled items with an
                // ID, and on enabled entries whose submenu is not empty. A mismatch would put
                // Return on another item.
                const auto selectable = item.isEnabled && ((item.itemID != 0 && ! item.isSectionHeader) || (item.subMenu != nullptr && item.subMenu->getNumItems() > 0));
                found = item.text == text;

                // A disabled item is refused before any key is sent; the paused test relies on
                // this for Tuner.
                if (found && ! selectable)
                    return closeMenus ("cannot be chosen: " + text);

                // The target is counted too, as the first Down highlights the first selectable
                // item. With A enabled, a separator, B disabled and then C as the target, downs
                // ends at 2.
                downs += selectable ? 1 : 0;
            }

            if (! found)
                return closeMenus ("no item " + text);

            for (int i = 0; i < downs; ++i)
                menuWindow->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));

            menuWindow->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

            // Success means only that the menu has closed. Callers wait for the command's effect
            // themselves.
            if (! runMessageLoopUntil ([]
                                       { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                                       waitMs))
                return ::testing::AssertionFailure() << "the menu stayed open";

            return ::testing::AssertionSuccess();
        }

        ::testing::AssertionResult closeMenus (const juce::String& why)
        {
            // The message loop has to run for the dismissal to finish, so that no modal menu is
            // left for the next step. The result is a failure in either case.
            juce::PopupMenu::dismissAllActiveMenus();
            runMessageLoopUntil ([]
                                 { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                                 waitMs);
            return ::testing::AssertionFailure() << why;
        }
    };
} // namespace

TEST_F (MenuBarCommands, everyItemIsItsCommandEnabledAndTickedAsTheCommandTargetSays)
{
    // Run once per state, building the menus anew each time. The totals span all menus, so a
    // single menu may be wholly disabled.
    const auto check = [this] (const char* when)
    {
        int enabled = 0, disabled = 0;

        for (int index = 0; index < model()->getMenuBarNames().size(); ++index)
        {
            const auto menu = menuNow (index);
            const auto items = commandItemsOf (menu);
            EXPECT_FALSE (items.empty()) << when << ": menu " << index;

            for (const auto* item : items)
            {
                SCOPED_TRACE (juce::String (when) + ": " + item->text);
                EXPECT_EQ (item->commandManager, &application->getCommandManager());
                EXPECT_NE (application->getCommandManager().getCommandForID (item->itemID), nullptr) << "a command the editor has";
                const auto [canRun, ticked] = commandState (item->itemID);
                EXPECT_EQ (item->isEnabled, canRun);
                EXPECT_EQ (item->isTicked, ticked);
                ++(canRun ? enabled : disabled);
            }
        }

        // Connected, some commands wait for a selection or a clipboard; paused, nearly all wait.
        EXPECT_GT (enabled, 0) << when;
        EXPECT_GT (disabled, 0) << when;
    };

    check ("connected");
    ASSERT_TRUE (chooseFromMenuBar (OstraMenuBarModel::settingsMenuIndex, "Pause Communications"));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return isShown (Slot::pausedOverlay); },
                                      waitMs));
    check ("paused");
}

TEST_F (MenuBarCommands, anItemChosenFromItsMenuRunsItsCommand)
{
    struct Case
    {
        int menu;
        const char* item;
        Slot opens;
    };

    const Case cases[] = {
        { OstraMenuBarModel::toolsMenuIndex, "Tuner", Slot::tuner },
        { OstraMenuBarModel::settingsMenuIndex, "Preferences...", Slot::preferences },
        { OstraMenuBarModel::toolsMenuIndex, "Quick Build", Slot::quickBuild },
        { OstraMenuBarModel::toolsMenuIndex, "Manage Presets", Slot::managerDialog },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.item);
        content().hidePopups (true, true);
        content().closeDialogs (true);
        ASSERT_TRUE (waitUntilEditorSettled (*application));
        // Without this, a page left open by an earlier row would satisfy the wait below even if
        // the command never ran.
        ASSERT_FALSE (isShown (row.opens));

        ASSERT_TRUE (chooseFromMenuBar (row.menu, row.item));
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return isShown (row.opens); },
                                          waitMs));
    }
}

TEST_F (MenuBarCommands, whilePausedOnlyWhatCanRunIsOfferedAndPauseIsTickedUntilChosenAgain)
{
    ASSERT_TRUE (chooseFromMenuBar (OstraMenuBarModel::settingsMenuIndex, "Pause Communications"));
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return isShown (Slot::pausedOverlay); },
                                      waitMs));

    const auto tools = menuNow (OstraMenuBarModel::toolsMenuIndex);

    // Covers items in submenus as well, so no Tools command may be enabled while paused.
    for (const auto* item : commandItemsOf (tools))
        EXPECT_FALSE (item->isEnabled) << item->text;

    const auto settings = menuNow (OstraMenuBarModel::settingsMenuIndex);
    ASSERT_NE (findItem (settings, "Pause Communications"), nullptr);
    EXPECT_TRUE (findItem (settings, "Pause Communications")->isEnabled);
    EXPECT_TRUE (findItem (settings, "Pause Communications")->isTicked);
    EXPECT_TRUE (findItem (settings, "Full Screen")->isEnabled);
    EXPECT_FALSE (findItem (settings, "Preferences...")->isEnabled);
    // The refusal is the expected result here: Tuner is disabled, so the helper closes the menu
    // and reports failure.
    EXPECT_FALSE (chooseFromMenuBar (OstraMenuBarModel::toolsMenuIndex, "Tuner"));
    EXPECT_FALSE (isShown (Slot::tuner));

    ASSERT_TRUE (chooseFromMenuBar (OstraMenuBarModel::settingsMenuIndex, "Pause Communications"));
    // Waits for the target to be ready as well as for the overlay to go, because the checks below
    // expect Tuner to be enabled again.
    ASSERT_TRUE (runMessageLoopUntil ([this]
                                      { return ! isShown (Slot::pausedOverlay) && target().isReady(); },
                                      waitMs));
    // The menus built while paused keep their old flags, so both are built again.
    const auto settingsAfter = menuNow (OstraMenuBarModel::settingsMenuIndex);
    const auto toolsAfter = menuNow (OstraMenuBarModel::toolsMenuIndex);
    EXPECT_FALSE (findItem (settingsAfter, "Pause Communications")->isTicked);
    EXPECT_TRUE (findItem (toolsAfter, "Tuner")->isEnabled);
}
