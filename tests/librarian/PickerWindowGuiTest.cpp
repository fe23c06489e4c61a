#include "librarian/PickerWindow.h"

#include "core/StringGroupTable.h"
#include "pages/GridTestSupport.h"
#include "support/MessageLoop.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

namespace
{
    /** Counts the picker's answers as its owner would hear them. */
    struct AnswerCounter : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            ++answers;
            action = picker->getAction();
            number = picker->getFirstChosenNumber();
        }

        PickerWindow* picker = nullptr;
        int answers = 0, action = 0;
        uint32_t number = 0;
    };

    /** The picker in a real window of the main content's size, with three groups of cabinets. */
    class PickerWindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            colours.addString (StringGroupTable::cabinetListId, "4x12 Green", 0xFF00C000);
            picker = std::make_unique<PickerWindow> (&colours);
            counter.picker = picker.get();
            picker->addChangeListener (&counter);
            window = std::make_unique<GridWindow> (*picker);

            const char* const prefixes[] = { "F1.", "U.", "S." };
            const int sizes[] = { 6, 5, 4 };

            for (int bank = 0; bank < 3; ++bank)
            {
                banks.push_back ({ juce::String ("Bank ") + juce::String (bank + 1), sizes[bank] });

                for (int slot = 0; slot < sizes[bank]; ++slot)
                {
                    PickerItem item;
                    item.id = bank * 1024 + slot;
                    item.numberText = prefixes[bank] + juce::String (slot + 1).paddedLeft ('0', 4) + "  ";
                    item.nameText = slot == 2 ? "<EMPTY>" : (slot == 1 ? "4x12 Green" : "Cab " + juce::String (bank) + "-" + juce::String (slot));
                    item.dimmed = slot == 2;
                    entries.push_back (item);
                }
            }
        }

        void TearDown() override
        {
            picker->removeChangeListener (&counter);
            window.reset();
            picker.reset();
        }

        /** Lets the guard against the opening click run out. */
        void waitPastTheGuard() { runMessageLoopFor ((int) PickerWindow::choiceGuardMs + 50); }

        /** The centre of the shown cell that carries the entry numbered number, in window coordinates. */
        juce::Point<float> cellCentre (uint32_t number) const
        {
            const auto& shown = picker->getShownEntries();

            for (int i = 0; i < shown.size(); ++i)
            {
                if ((uint32_t) picker->getEntries()[(size_t) shown[i]].id == number)
                {
                    auto* viewport = picker->getChildComponent (0);
                    const int columns = juce::jmax (1, viewport->getWidth() / PickerWindow::cellWidth);
                    const juce::Point<int> inGrid { (i % columns) * PickerWindow::cellWidth + 40, (i / columns) * PickerWindow::cellHeight + 10 };
                    return (viewport->getPosition() + inGrid).toFloat();
                }
            }

            ADD_FAILURE() << "entry " << number << " is not shown";
            return {};
        }

        StringGroupTable colours;
        std::unique_ptr<PickerWindow> picker;
        std::unique_ptr<GridWindow> window;
        AnswerCounter counter;
        std::vector<PickerBank> banks;
        std::vector<PickerItem> entries;
    };
} // namespace

TEST_F (PickerWindowTest, itOpensOnTheGroupOfTheCurrentEntryAndFollowsASelectionIntoAnotherGroup)
{
    picker->showPicker (nullptr, entries, banks, 1024 + 3, "Cabinet");

    EXPECT_TRUE (picker->isVisible());
    EXPECT_EQ (picker->getShownBank(), 1);
    EXPECT_EQ (picker->getShownEntries(), (juce::Array<int> { 6, 7, 8, 9, 10 }));
    EXPECT_EQ (picker->getSelectedNumber(), 1024u + 3);

    picker->selectItem ((uint32_t) 2048 + 1);
    EXPECT_EQ (picker->getShownBank(), 2) << "the unit's answer moved the choice into the scratchpad";
    EXPECT_EQ (picker->getSelectedNumber(), 2048u + 1);

    picker->showBank (PickerWindow::allBanks);
    EXPECT_EQ (picker->getShownEntries().size(), 15);

    // A current entry that no group holds opens the first group.
    picker->showPicker (nullptr, entries, banks, 9999, "Cabinet");
    EXPECT_EQ (picker->getShownBank(), 0);

    // Without groups every entry shows.
    picker->showPicker (nullptr, entries, 3, "Cabinet");
    EXPECT_EQ (picker->getShownBank(), PickerWindow::allBanks);
    EXPECT_EQ (picker->getShownEntries().size(), 15);
}

TEST_F (PickerWindowTest, namesTakeThePlayersColourGroupOnlyWhileGroupsAreMarked)
{
    picker->showPicker (nullptr, entries, banks, 0, "Cabinet");
    picker->selectItem (true, StringGroupTable::cabinetListId);

    EXPECT_EQ (picker->getEntries()[1].tagColour, 0xFF00C000u);
    EXPECT_EQ (picker->getEntries()[0].tagColour, 0u);

    picker->selectItem (true, StringGroupTable::presetListId);
    EXPECT_EQ (picker->getEntries()[1].tagColour, 0u) << "the colour belongs to the cabinet list";

    picker->selectItem (true, StringGroupTable::cabinetListId);
    picker->showPicker (nullptr, entries, banks, 0, "Cabinet");
    EXPECT_EQ (picker->getEntries()[1].tagColour, 0u) << "a new list starts unmarked";
}

TEST_F (PickerWindowTest, aClickOrReturnChoosesEscapeOrAPressOutsideCancels)
{
    picker->showPicker (nullptr, entries, banks, 1024, "Cabinet");

    // The click that opened the picker does not choose in it.
    window->clickAt (cellCentre (1024 + 4));
    EXPECT_EQ (counter.answers, 0);

    waitPastTheGuard();
    window->clickAt (cellCentre (1024 + 4));
    EXPECT_EQ (counter.answers, 1);
    EXPECT_EQ (counter.action, PickerWindow::numberChosen);
    EXPECT_EQ (counter.number, 1024u + 4);

    picker->selectItem ((uint32_t) 1024 + 1);
    EXPECT_TRUE (picker->keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (picker->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (counter.action, PickerWindow::numberChosen);
    EXPECT_EQ (counter.number, 1024u + 2);

    EXPECT_TRUE (picker->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (counter.action, PickerWindow::cancelled);
    EXPECT_EQ (counter.answers, 3);

    window->clickAt ({ 20.0f, 20.0f });
    EXPECT_EQ (counter.answers, 4) << "a press on the veil outside the panel";
    EXPECT_EQ (counter.action, PickerWindow::cancelled);

    window->clickAt ({ (float) PickerWindow::dialogX + 20.0f, (float) PickerWindow::dialogY + 10.0f });
    EXPECT_EQ (counter.answers, 4) << "a press on the panel's title does nothing";
}

TEST_F (PickerWindowTest, hidingFromOutsideResetsThePickerAndTheExtraButtonsFollowTheOwner)
{
    picker->showPicker (nullptr, entries, banks, 0, "Cabinet");
    picker->setExtraButtonsVisible (false);
    EXPECT_FALSE (picker->areExtraButtonsVisible());

    picker->setVisible (false);
    EXPECT_FALSE (picker->isShowing());
    EXPECT_TRUE (picker->getEntries().empty());
    EXPECT_TRUE (picker->areExtraButtonsVisible());
}

TEST_F (PickerWindowTest, aPictureOfTheCabinetChoice)
{
    picker->showPicker (nullptr, entries, banks, 1024 + 1, "Cab 1");
    picker->selectItem (true, StringGroupTable::cabinetListId);
    runMessageLoopFor (30);
    EXPECT_TRUE (saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "picker-window-cabinets.png").existsAsFile());
}
