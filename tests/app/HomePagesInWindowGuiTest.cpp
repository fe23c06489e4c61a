#include "ApplicationTestSupport.h"

#include "device/PresetBlockList.h"
#include "pages/EffectEditorContent.h"
#include "pages/ModifierDialog.h"
#include "pages/ModifierTestSupport.h"
#include "pages/OstraControlUnitContent.h"
#include "pages/QuickBuildPanel.h"
#include "layout/EffectManager.h"
#include "widgets/KELPaintedDropDown.h"
#include "widgets/KELLabelComponent.h"
#include "widgets/KELPaintedButton.h"
#include "widgets/VarnexReadout.h"

namespace
{
    constexpr int waitMs = 30000;
    constexpr uint16_t ampBlock = 58;
    constexpr uint16_t ampParam = 1;
    constexpr int sourceLfo = 5;

    /** The editor with its real skin and pages against the simulated unit; only its own heartbeat runs the pages. */
    class HomePages : public ApplicationFixture
    {
    protected:
        void SetUp() override
        {
            ApplicationFixture::SetUp();

            if (HasFatalFailure())
                return;

            start (shippedEditorSkin());
            ASSERT_TRUE (runMessageLoopUntil ([this] { return bar().isStateValid(); }, waitMs));
        }

        OstraControlUnitContent& bar() { return *dynamic_cast<OstraControlUnitContent*> (content().getPage (MainContentComponent::controlBar)); }
        EffectEditorContent& editor() { return *dynamic_cast<EffectEditorContent*> (content().getPage (MainContentComponent::blockEditor)); }

        int modifierOnUnit (uint16_t block, uint16_t param) const { return ::modifierOnUnit (unit->getState(), block, param); }

        PresetBlockList currentBlockList()
        {
            auto* manager = services().getDeviceManager();
            const juce::ScopedLock scope (manager->getPresetLock());
            return manager->getPresetBlockList();
        }
    };
} // namespace

TEST_F (HomePages, theModifierDialogInItsSlotAttachesAModifierOnTheUnitThroughTheHeartbeat)
{
    auto* dialog = dynamic_cast<ModifierDialog*> (content().getPage (MainContentComponent::modifierDialog));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (editor().getSharedObjects().modifierDialog, dialog);
    ASSERT_EQ (modifierOnUnit (ampBlock, ampParam), 0);

    // The block editor knows the unit once its initialisation ended.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return editor().getDeviceFirmwareMajor() != 0; }, waitMs));
    ASSERT_NO_FATAL_FAILURE (defineModifierSources (*services().getEffectManager()));

    // The block editor opens it for a parameter; the dialog covers the whole window.
    editor().showModifierDialog (ampBlock, ampParam, "Input Drive");
    ASSERT_TRUE (dialog->isVisible());
    EXPECT_EQ (dialog->getBounds(), content().getLocalBounds());
    EXPECT_TRUE (dialog->getTitleLabel()->getText().endsWith (" - Input Drive")) << dialog->getTitleLabel()->getText();

    auto* source = dynamic_cast<KELPaintedDropDown*> (dialog->findControl (ModifierDialog::modCtrlId));
    ASSERT_NE (source, nullptr);
    ASSERT_TRUE (source->selectByValue (sourceLfo, true));

    // The window's refresh step hands the dialog the unit's answer naming the new modifier, then polls it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return dialog->getModifierBlock() != 0 && ! dialog->hasParkedRequest(); }, waitMs));
    EXPECT_EQ (modifierOnUnit (ampBlock, ampParam), dialog->getModifierBlock());
    auto* minimum = dynamic_cast<juce::Component*> (dialog->findControl (ModifierDialog::modMin));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return minimum->isEnabled() && source->getValue16() == sourceLfo; }, waitMs));
    runMessageLoopFor (200);
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "modifier-dialog-in-window");

    dialog->close();
    EXPECT_FALSE (dialog->isVisible());
}

TEST_F (HomePages, quickBuildTilesAreEnabledExactlyForBlocksNotInTheUnitsGrid)
{
    auto* panel = dynamic_cast<QuickBuildPanel*> (content().getPage (MainContentComponent::quickBuild));
    ASSERT_NE (panel, nullptr);

    const auto list = currentBlockList();
    uint16_t inGrid = 0, notInGrid = 0;

    for (int cell = 0; cell < PresetBlockList::numCells && inGrid == 0; ++cell)
        inGrid = (uint16_t) list.getCell (cell).blockId;

    for (uint16_t block = 37; block < 200 && notInGrid == 0; ++block)
        if (list.findCellOfBlock (block) < 0)
            notInGrid = block;

    ASSERT_NE (inGrid, 0);
    ASSERT_NE (notInGrid, 0);

    struct Row
    {
        int column;
        uint16_t block;
        bool available;
    };

    const Row rows[] = { { 0, inGrid, false }, { 1, notInGrid, true }, { 2, 0, false } };

    for (const auto& row : rows)
        panel->getTile (0, row.column)->setBlockId (row.block);

    // Hidden, the panel is left alone.
    runMessageLoopFor (4 * MainAppWindow::heartbeatMs);
    EXPECT_FALSE (panel->isTileAvailable (0, 1));

    panel->setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel->isTileAvailable (0, 1); }, waitMs));

    for (const auto& row : rows)
    {
        EXPECT_EQ (panel->isTileAvailable (0, row.column), row.available) << row.block;
        EXPECT_EQ (panel->getTile (0, row.column)->isEnabled(), row.available) << row.block;
    }

    // The bar lights the quick-build page button while the panel shows.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return bar().getPaintedButton ("btnQuickBuild")->getToggleState(); }, waitMs));
    keepScreenshot (application->getMainWindow()->createComponentSnapshot (application->getMainWindow()->getLocalBounds()), "quick-build-in-window");
    panel->setVisible (false);
}

TEST_F (HomePages, theNameMaskingButtonMasksTheBarsAndTheBlockEditorsNameFieldsTogether)
{
    auto* masking = bar().getPaintedButton ("btnPxMasking");
    ASSERT_NE (masking, nullptr);

    const auto masked = [this]
    {
        juce::Array<bool> flags { bar().getReadout ("editPresetName")->isCharMaskUsed(), bar().getReadout ("editSceneName")->isCharMaskUsed(),
                                  editor().labelPresetName->useCharMask };

        for (auto& label : editor().labelSceneName)
            flags.add (label->useCharMask);

        return flags;
    };

    for (const bool on : { true, false })
    {
        // The button's click, at once: the bar's buttons are switched off while the unit works
        // through a queued operation, which would swallow a posted click.
        masking->setToggleState (on, juce::dontSendNotification);
        bar().applyNameMasking();

        for (const auto flag : masked())
            EXPECT_EQ (flag, on);
    }
}
