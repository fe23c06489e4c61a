#include "pages/EffectEditorTestSupport.h"

#include "device/SimulatedJobFixture.h"
#include "layout/EffectPage.h"
#include "layout/EffectVariant.h"
#include "widgets/readouts/KELLabelComponent.h"

#include <gtest/gtest.h>

namespace
{
    /** The page over a device model whose firmware a test sets, without a unit. */
    class EditorTabs : public testing::Test,
                       protected EditorHarness
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (parts.skinLoaded);
            makeModelAndPage (nullptr);
        }

        /** Stores the value the effect manager reports for a parameter of a block on channel A. */
        void storeValue (uint16_t blockId, uint16_t paramId, int32_t value)
        {
            ParamValueRecord record;
            record.blockId = blockId;
            record.paramId = paramId;
            record.intValue = value;
            record.text = juce::String (value);
            parts.effects.storeParamValue (0, record);
        }

        juce::StringArray shownTabTitles() const
        {
            juce::StringArray titles;

            for (int slot = 0; slot < EffectEditorContent::numTabs; ++slot)
                if (page->getTabPage (slot) != nullptr && page->getTabButton (slot)->isVisible())
                    titles.add (page->getTabButton (slot)->getText());

            return titles;
        }

    };

    constexpr uint16_t typeParam = 5;
} // namespace

TEST_F (EditorTabs, theCompressorsVariantFollowsTheFirmwareAndTheTypeValue)
{
    const auto compressor = firstBlockOfType (parts.layouts.getEffectLayouts()[5]->effectTypeIndex);
    ASSERT_EQ (parts.layouts.getEffectLayouts()[5]->name, "Compressor");
    storeValue (compressor, typeParam, 9);
    page->typeParamId = typeParam;

    manager->setFirmware (8, 1);
    page->showBlock (compressor, false);
    ASSERT_NE (page->getSelectedVariant(), nullptr);
    EXPECT_EQ (page->getSelectedVariant()->name, "Studio LT 9");
    EXPECT_EQ (shownTabTitles().joinIntoString (","), "Studio,Sidechain,Advanced");

    // Remember the third tab, then let a newer firmware choose the other variant.
    page->selectTabFromButton (page->getTabButton (2));
    manager->setFirmware (8, 2);
    page->updatePageTabs();
    EXPECT_EQ (page->getSelectedVariant()->name, "Studio FF");
    EXPECT_EQ (page->getSelectedPage(), page->getTabPage (2));

    // Bit 6 of the major marks beta firmware: 72 is 8.
    manager->setFirmware (72, 2);
    auto* firstControl = page->getPageControl (0);
    page->updatePageTabs();
    EXPECT_EQ (page->getSelectedVariant()->name, "Studio FF");
    EXPECT_EQ (page->getPageControl (0), firstControl); // the same page stays built

    // A type value no variant lists: the variant without values, which has two tabs only.
    storeValue (compressor, typeParam, 12);
    page->updatePageTabs();
    EXPECT_EQ (page->getSelectedVariant()->name, "Compressor");
    EXPECT_EQ (shownTabTitles().joinIntoString (","), "Compressor,Advanced");
    EXPECT_EQ (page->getSelectedPage(), page->getTabPage (0));
    EXPECT_GT (page->getNumPageControls(), 0);
}

TEST_F (EditorTabs, tabsWithGapsKeepTheirSlotsAndTheirTitles)
{
    RegisteredLayoutManager layouts;
    loadLayoutText (layouts, makeLayoutFile (
        "<EditorControls name=\"Chorus\"><EffectVariants><EffectVariant name=\"Gaps\">"
        "<Page name=\"Main\" pageNum=\"0\" layout=\"LAYOUT_MIXER0\"/>"
        "<Page name=\"Old\" pageNum=\"1\" layout=\"LAYOUT_MIXER0\" version_lt=\"5,00\"/>"
        "<Page name=\"New\" pageNum=\"1\" layout=\"LAYOUT_MIXER0\"/>"
        "<Page pageNum=\"3\" layout=\"LAYOUT_MIXER0\"/>"
        "<Page name=\"Far\" pageNum=\"6\" layout=\"LAYOUT_MIXER0\"/>"
        "</EffectVariant></EffectVariants></EditorControls>"));
    ShippedLayouts::addPageLayouts (layouts);
    ASSERT_EQ (layouts.getEffectLayouts().size(), 1u);
    page->services.layoutManager = &layouts;
    const auto chorus = firstBlockOfType (layouts.getEffectLayouts()[0]->effectTypeIndex);
    ASSERT_NE (chorus, 0);

    page->showBlock (chorus, false);
    // The first page of tab 1 that passes the firmware test takes it; a page without a name is
    // titled by the number of tabs shown before it.
    EXPECT_EQ (shownTabTitles().joinIntoString (","), "Main,New,Page 3,Far");
    EXPECT_EQ (page->getTabButton (3)->getDescription(), "Page: Page 3");
    EXPECT_EQ (page->getTabPage (2), nullptr);
    EXPECT_FALSE (page->getTabButton (2)->isVisible());

    // The tab in slot 6 (the fourth shown) is remembered for the effect type.
    page->selectTabFromButton (page->getTabButton (6));
    page->showBlock (0, false);
    page->showBlock (chorus, false);
    EXPECT_EQ (page->getSelectedPage(), page->getTabPage (6));
    EXPECT_EQ (page->getSelectedPage()->name, "Far");

    // A remembered slot the variant leaves empty falls back to the first tab, never to a stale page.
    page->tabIndexByType[(size_t) page->effectType] = 2;
    page->showBlock (0, false);
    page->showBlock (chorus, false);
    EXPECT_EQ (page->getSelectedPage(), page->getTabPage (0));
    EXPECT_TRUE (page->isPageBuilt());
}
