#include "EditorEndToEndFixture.h"

#include "pages/controlbar/OstraControlUnitContent.h"
#include "support/Screenshots.h"

#include <typeinfo>

// Every dialog and tool page the menus open, opened as a player opens it (the menu's own window
// holds the keyboard focus while the command runs) in the whole editor against ostra-sim as its own
// process: Escape, as the window system hands it to the window, closes it, and while it is open
// the main menu bar is what lies topmost across its place on the screen.

namespace
{
    constexpr int waitMs = 30000;

    bool holdsFocus (const juce::Component& component)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr && (focused == &component || component.isParentOf (focused));
    }
} // namespace

class DialogsCloseWithEscape : public EditorEndToEnd
{
protected:
    void SetUp() override
    {
        EditorEndToEnd::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        ASSERT_TRUE (startUnit());
        ASSERT_TRUE (startEditor());
        ASSERT_TRUE (waitUntilSettled());
    }

    juce::Component* pageIn (MainContentComponent::PageSlot slot) { return window().getMainContent()->getPage (slot); }

    juce::MenuBarComponent* menuBar()
    {
        auto* controlBar = dynamic_cast<OstraControlUnitContent*> (pageIn (MainContentComponent::controlBar));
        return controlBar != nullptr ? controlBar->getMenuBar() : nullptr;
    }

    /** Whether whatever lies topmost on the screen across the menu bar is the menu bar. */
    ::testing::AssertionResult menuBarIsInReach()
    {
        auto* menu = menuBar();

        if (menu == nullptr || ! menu->isShowing())
            return ::testing::AssertionFailure() << "no menu bar shows";

        for (const auto across : { 0.05f, 0.3f, 0.6f, 0.9f })
        {
            const auto at = menu->localPointToGlobal (juce::Point<int> (juce::roundToInt ((float) menu->getWidth() * across), menu->getHeight() / 2));
            auto* found = juce::Desktop::getInstance().findComponentAt (at);
            auto* bubble = window().getMainContent()->getBubble();

            // The message bubble goes at the next click wherever it is clicked.
            if (bubble != nullptr && found != nullptr && (found == bubble || bubble->isParentOf (found)))
                continue;

            if (found != menu && ! menu->isParentOf (found))
                return ::testing::AssertionFailure() << "at " << at.toString() << " lies " << (found != nullptr ? found->getName() + " (" + typeid (*found).name() + ")" : juce::String ("nothing"));
        }

        return ::testing::AssertionSuccess();
    }
};

TEST_F (DialogsCloseWithEscape, everyDialogAndToolPageOpenedFromTheMenusClosesWithEscapeAndLeavesTheMenusInReach)
{
    using Slot = MainContentComponent::PageSlot;

    const struct
    {
        const char* what;
        int command;
        Slot slot;
        bool windowOfItsOwn;
    } pages[] = {
        { "Manage Presets", 1302, Slot::managerDialog, false },
        { "Manage Cabs", 1303, Slot::managerDialog, false },
        { "Tuner", 1301, Slot::tuner, false },
        { "PX Sets/Songs", 2547, Slot::setlistDialog, false },
        { "Export Preset+Cab Bundle", 1005, Slot::bundleExportDialog, false },
        { "Preferences", 1400, Slot::preferences, false },
        { "Preset Leveling", 2515, Slot::levelingWindow, true },
        { "Varn-Change", 1310, Slot::exchangeWindow, true },
        { "Show Available Devices", 1312, Slot::deviceChooser, false }, // last: it closes the unit's ports
    };

    for (const auto& row : pages)
    {
        SCOPED_TRACE (row.what);
        auto* page = pageIn (row.slot);
        ASSERT_NE (page, nullptr);

        // Each page opens on an editor that has done what the one before started.
        ASSERT_TRUE (waitUntilSettled());

        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return performFromMenuBar (row.command); },
                                          waitMs))
            << "the command was taken";
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return page->isShowing(); },
                                          waitMs))
            << "it opened";

        // The window system's word on the focus (the main window has it back from the menu's) is
        // taken before the key, as it comes before the player's next key.
        auto* keyWindow = row.windowOfItsOwn ? page : static_cast<juce::Component*> (&window());
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return keyWindow->getPeer() != nullptr; },
                                          waitMs));
        ASSERT_TRUE (deliverWindowSystemEvents());
        ASSERT_TRUE (drainMessageQueue());
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return holdsFocus (*page); },
                                          waitMs))
            << "it has the keys";

        if (! row.windowOfItsOwn)
        {
            EXPECT_TRUE (menuBarIsInReach());
        }

        keepPicture ((juce::String ("Escape-") + row.what).replaceCharacters ("/+ ", "--_").toRawUTF8());

        ASSERT_TRUE (keyWindow->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return ! page->isVisible(); },
                                          waitMs))
            << "Escape closed it";
        EXPECT_TRUE (menuBarIsInReach());
    }
}
