/*
 * Checks how the block editor page steps between its tabs, what its header shows for a block, and
 * how the control-switch MIDI dialog gets its controls from the skin. The fixture adds that
 * dialog, hidden, to the page's window and hands the page a pointer to it through the shared
 * objects; while the dialog is visible, stepping must do nothing. Most tests place a block, show
 * it, and then compare the page's remembered tab, icon or type selector with the expected state.
 * Teardown must clear the shared pointer before the dialog is destroyed.
 */
#include "pages/OstraEditorPageFixture.h"

#include "pages/footcontroller/PxCsMidiDlg.h"
#include "skin/MOXBLOCK_IMAGES.h"
#include "support/MessageQueueDrain.h"

// The block editor's page stepping beside the control-switch MIDI dialog, and the block icon's
// pictogram in the header.

namespace
{
    constexpr uint16_t amp = 58, reverb = 66;

    /** The page in its window with the foot-controller editor's control-switch MIDI dialog over it, hidden. */
    class EditorStepsAndIcon : public EditorPage
    {
    protected:
        void SetUp() override
        {
            EditorPage::SetUp();

            // The lines below use the rig, the window and the page, which may be missing after a
            // fatal failure in the base.
            if (HasFatalFailure())
                return;

            switchMidi = std::make_unique<PxCsMidiDlg> (&rig->skin);
            switchMidi->setBounds (0, 0, 1280, 414);
            // Unlike addAndMakeVisible, this call leaves the dialog hidden, which is the state the
            // tests start from.
            window->addChildComponent (*switchMidi);

            // Reads the current set, changes one member and writes it back, so the other shared
            // objects of the base fixture stay in place.
            auto shared = page->getSharedObjects();
            shared.switchMidiDialog = switchMidi.get();
            page->setSharedObjects (shared);
        }

        void TearDown() override
        {
            // TearDown also runs when SetUp stopped early, so the page, the window and the dialog
            // may each be null here.
            if (page != nullptr)
            {
                auto shared = page->getSharedObjects();
                shared.switchMidiDialog = nullptr;
                page->setSharedObjects (shared);
            }

            if (window != nullptr && switchMidi != nullptr)
                window->removeChildComponent (switchMidi.get());

            // The dialog was built with a pointer to the rig's skin, so it goes before the base
            // fixture takes things down.
            switchMidi.reset();
            EditorPage::TearDown();
        }

        int visibleTabs() const
        {
            int tabs = 0;

            for (int i = 0; i < EffectEditorContent::numTabs; ++i)
                if (auto* tab = page->getTabButton (i); tab != nullptr && tab->isVisible())
                    ++tabs;

            return tabs;
        }

        std::unique_ptr<PxCsMidiDlg> switchMidi;
    };
} // namespace

TEST_F (EditorStepsAndIcon, theControlSwitchMidiDialogHasItsSelectorControlsFromTheSkin)
{
    const auto controls = switchMidi->getSelectorControls();
    // The list holds the switch selector, the enable drop-down and then the command cells; the
    // focus order checked further down follows these positions, starting at 1.
    ASSERT_EQ (controls.size(), 2 + PxCsMidiDlg::numCommands * PxCsMidiDlg::numColumns);
    EXPECT_EQ (controls[0], switchMidi->getControlSwitchSelector());
    EXPECT_EQ (controls[1], switchMidi->getEnableDropDown());
    EXPECT_EQ (controls[2], switchMidi->getCommandCell (0, 0));
    EXPECT_EQ (controls.getLast(), switchMidi->getCommandCell (3, 4));
    // Row 4 lies just past the last row, and such an index must give null.
    EXPECT_EQ (switchMidi->getCommandCell (4, 0), nullptr);

    // At their skin positions plus the content origin (366, 343), in focus order.
    EXPECT_EQ (switchMidi->getControlSwitchSelector()->getBounds(), juce::Rectangle<int> (378, 353, 170, 28));
    EXPECT_EQ (switchMidi->getControlSwitchSelector()->getName(), "Control Switch");
    EXPECT_EQ (switchMidi->getEnableDropDown()->getBounds().getPosition(), juce::Point<int> (378, 393));
    // The skin places this cell at (283, 150); adding the content origin gives (649, 493) in the
    // dialog.
    EXPECT_EQ (switchMidi->getCommandCell (1, 2)->getBounds(), juce::Rectangle<int> (366 + 283, 343 + 150, 68, 28));

    for (int i = 0; i < controls.size(); ++i)
        EXPECT_EQ (controls[i]->getExplicitFocusOrder(), i + 1);

    EXPECT_FALSE (switchMidi->isVisible());
    EXPECT_FALSE (switchMidi->isShowingAnySelectorControl());
    // The controls count as showing only together with the dialog, so making the dialog visible is
    // enough to change the answer.
    switchMidi->setVisible (true);
    EXPECT_TRUE (switchMidi->isShowingAnySelectorControl());

    // Without its skin section it has no selector control, and so shows none.
    SkinManager emptySkin;
    PxCsMidiDlg bare (&emptySkin);
    EXPECT_TRUE (bare.getSelectorControls().isEmpty());
}

TEST_F (EditorStepsAndIcon, pageSteppingWrapsBothWaysAndWaitsWhileTheSwitchMidiDialogIsUp)
{
    placeBlock (amp, 4, 0);
    page->connected = 1;
    page->showBlock (amp, false);
    const auto tabs = visibleTabs();
    // The table below clicks tabs 0 to 2 by number, so fewer than three tabs would make some of
    // its cases meaningless.
    ASSERT_GE (tabs, 3);
    // A reference into the page's own table, so it shows what a step writes there and also lets a
    // case plant an index directly.
    auto& remembered = page->tabIndexByType[10];

    struct Case
    {
        const char* what;
        int start; // a tab to click first, or the index remembered for the type when not a tab
        bool forward;
        bool dialogUp;
        int expected;
    };

    // With five tabs, for example, tabs - 1 is 4: forward from 4 gives 0 and backward from 0 gives
    // 4. An index of 42 gives 0 in both directions, so it is not treated as a position to count
    // back from.
    const Case cases[] = {
        { "next", 0, true, false, 1 },
        { "previous", 2, false, false, 1 },
        { "next on the last tab wraps to the first", tabs - 1, true, false, 0 },
        { "previous on the first tab wraps to the last", 0, false, false, tabs - 1 },
        { "a remembered index past the ten tabs wraps to the first", 42, true, false, 0 },
        { "the same, stepping back", 42, false, false, 0 },
        { "nothing while the dialog is up", 1, true, true, 1 },
        { "nor backwards", 0, false, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A start that is a real tab is clicked. The value 42 has no button, so it is written into
        // the table while the previously selected page stays up.
        if (c.start < tabs)
            page->selectTabFromButton (page->getTabButton (c.start));
        else
            remembered = c.start;

        const auto* pageBefore = page->getSelectedPage();
        switchMidi->setVisible (c.dialogUp);
        page->selectAdjacentPage (c.forward);
        EXPECT_EQ (remembered, c.expected);

        if (c.dialogUp)
        {
            EXPECT_EQ (page->getSelectedPage(), pageBefore);
        }
        else
        {
            EXPECT_EQ (page->getSelectedPage(), page->getTabPage (c.expected));
        }
    }

    switchMidi->setVisible (false);

    // Without a block the tabs are hidden: nothing to step to.
    page->showBlock (0, false);
    ASSERT_EQ (visibleTabs(), 0);
    // Planted as a tab that would be valid with a block shown, so an unwanted step would change
    // it.
    remembered = 1;
    const auto* pageBefore = page->getSelectedPage();
    page->selectAdjacentPage (true);
    EXPECT_EQ (remembered, 1);
    EXPECT_EQ (page->getSelectedPage(), pageBefore);
}

TEST_F (EditorStepsAndIcon, theHeaderIconShowsTheBlockTypesPictogramFittedToTheIcon)
{
    ASSERT_NE (page->blockIcon, nullptr);
    auto* icon = page->blockIcon.get();
    const auto iconArea = juce::Rectangle<int> (icon->getWidth(), icon->getHeight()).toFloat();

    // Gives null both when the block has no image set of this class and when the set has no
    // pictogram.
    const auto pictogramOf = [this] (uint16_t block) -> const juce::DrawableComposite*
    {
        const auto* images = dynamic_cast<const MOXBLOCK_IMAGES*> (depot.findImageSet (block));
        return images != nullptr ? images->svgNormal : nullptr;
    };

    // A SafePointer turns null when its component is deleted, which is how the loop can tell that
    // the earlier copy is really gone.
    juce::Component::SafePointer<juce::Drawable> previous;
    bool first = true;

    for (auto block : { amp, reverb })
    {
        SCOPED_TRACE (block);
        ASSERT_NE (pictogramOf (block), nullptr);
        placeBlock (block, 4, 0);
        page->showBlock (block, false);

        EXPECT_TRUE (icon->isVisible());
        ASSERT_EQ (icon->getNumChildComponents(), 1);
        auto* shown = dynamic_cast<juce::Drawable*> (icon->getChildComponent (0));
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (shown, page->blockIconDrawable.get());
        EXPECT_NE (shown, static_cast<const juce::Drawable*> (pictogramOf (block))) << "a copy, not the skin's own";
        // The previous block's copy is gone (its address may be reused, so the pointers alone prove nothing).
        EXPECT_TRUE (first || previous == nullptr) << "a fresh copy for each block";
        EXPECT_TRUE (shown->isVisible());

        // Fitted: inside the icon's own area, filling it across one side, centred.
        const auto fitted = shown->getDrawableBounds().transformedBy (shown->getTransform());
        // Half a pixel of tolerance allows for rounding in the scaling.
        EXPECT_TRUE (iconArea.expanded (0.5f).contains (fitted)) << fitted.toString();
        // Keeping the proportions means that one side may stay short: a 20 by 10 drawing in a 40
        // by 40 icon becomes 40 by 20 and fills the width only.
        EXPECT_TRUE (std::abs (fitted.getWidth() - iconArea.getWidth()) < 0.5f || std::abs (fitted.getHeight() - iconArea.getHeight()) < 0.5f)
            << fitted.toString();
        EXPECT_NEAR ((double) fitted.getCentreX(), (double) iconArea.getCentreX(), 0.5);
        EXPECT_NEAR ((double) fitted.getCentreY(), (double) iconArea.getCentreY(), 0.5);
        previous = shown;
        first = false;
    }

    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (window->createComponentSnapshot ({ 0, 0, 320, 414 }), "block-editor-header-icon.png");

    // A type without a pictogram shows its picture alone.
    auto* reverbImages = dynamic_cast<MOXBLOCK_IMAGES*> (depot.findImageSet (reverb));
    // The image set belongs to the depot, so its pictogram is only taken out for a moment. The
    // checks up to the restoring line are all EXPECTs, which do not leave the test early.
    auto* kept = reverbImages->svgNormal;
    reverbImages->svgNormal = nullptr;
    // Showing the amp first puts a pictogram in the icon, so the reverb has to remove one rather
    // than merely add none.
    page->showBlock (amp, false);
    page->showBlock (reverb, false);
    EXPECT_TRUE (icon->isVisible());
    EXPECT_EQ (icon->getNumChildComponents(), 0);
    EXPECT_TRUE (page->blockIconDrawable == nullptr);
    reverbImages->svgNormal = kept;

    // No block: the icon is hidden and its pictogram gone.
    page->showBlock (amp, false);
    page->showBlock (0, false);
    EXPECT_FALSE (icon->isVisible());
    EXPECT_EQ (icon->getNumChildComponents(), 0);
    EXPECT_TRUE (page->blockIconDrawable == nullptr);
}

TEST_F (EditorStepsAndIcon, theTypeSelectorShowsOnceInTheHeaderOrOnTheFirstPage)
{
    constexpr uint16_t delay = 70, cabinet = 62;

    struct Case
    {
        const char* what;
        uint16_t block;
        uint32_t major;
        bool inHeader;
    };

    const Case cases[] = {
        { "the Amplifier", amp, 12, true },
        { "the Reverb", reverb, 12, true },
        { "the Delay", delay, 12, true },
        { "the Cabinet from 5.00", cabinet, 12, true },
        { "the Cabinet before 5.00, without the header's", cabinet, 4, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig->device->setFirmware (c.major, 0);
        // The cabinet comes twice in a row, under major 12 and then under 4. Going through block 0
        // makes the second showing a real change of block, so the page is set up under the new
        // firmware.
        page->showBlock (0, false);
        placeBlock (c.block, 4, 0);
        page->showBlock (c.block, false);

        const auto typeParam = page->typeParamId;
        // Without a type parameter the search below would look for the placeholder value and prove
        // nothing.
        ASSERT_NE (typeParam, EffectEditorContent::noParam);
        EXPECT_EQ (page->typeDropDown->isVisible(), c.inHeader);

        if (c.inHeader)
        {
            EXPECT_EQ (page->typeDropDown->paramId, typeParam);
        }

        // Every tab of the block, looked through: the page's own controls of the type parameter.
        int onPages = 0, onFirstPage = 0;

        for (int tab = 0; tab < EffectEditorContent::numTabs; ++tab)
        {
            auto* button = page->getTabButton (tab);

            if (button == nullptr || ! button->isVisible())
                continue;

            page->selectTabFromButton (button);

            // Both the block and the parameter must match, because a page can hold controls bound
            // to another block.
            for (int i = 0; i < page->getNumPageControls(); ++i)
                if (auto* binding = dynamic_cast<KELEffectParam*> (page->getPageControl (i));
                    binding != nullptr && binding->blockId == c.block && binding->paramId == typeParam)
                {
                    ++onPages;
                    onFirstPage += tab == 0 ? 1 : 0;
                }
        }

        // Together with the header check this means that the type can be chosen in exactly one
        // place: in the header with no control on the tabs, or by a single control on the first
        // tab.
        EXPECT_EQ (onPages, c.inHeader ? 0 : 1);
        EXPECT_EQ (onFirstPage, c.inHeader ? 0 : 1);
    }

    // The Delay's first page: the header's type and the page's own delay type, told apart.
    rig->device->setFirmware (12, 0);
    placeBlock (delay, 4, 0);
    page->showBlock (delay, false);
    page->selectTabFromButton (page->getTabButton (0));
    // Lets queued messages run first, so that the picture shows the page after its pending
    // updates.
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "block-editor-delay.png");
}
