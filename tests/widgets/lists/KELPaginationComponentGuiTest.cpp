/*
 * Drives a page selector and checks the page numbers it shows, the buttons it enables, the actions
 * it reports and how its row widens. The Selector helper builds the widget from an XML element,
 * listens to its change messages and records the action and page found at each one. Tests either
 * click through the helper or set currentPage directly; in the second case updatePageLabels must
 * run before the buttons are read, and layoutButtons before positions are compared.
 */
#include "layout/ParamEvent.h"
#include "widgets/lists/KELPaginationComponent.h"
#include "widgets/buttons/KELPaintedButton.h"

#include "skin/TestSkinArchive.h"
#include "support/MessageLoop.h"
#include "support/MessageQueueDrain.h"
#include "widgets/WidgetTestHost.h"

#include <gtest/gtest.h>

namespace
{
    const char* const selectorXml = R"(<PaginationWidget bounds="0,0,400,24" pixelBufferBtnBounds="7" pixelBufferDivider="-3"
                                         pixelBufferBtnNext="7" pixelBufferBtnLast="9">
        <Widget name="btnFirst" bounds="0,0,40,24" labelText="First"/>
        <Widget name="btnPrev" bounds="44,0,40,24" labelText="Prev"/>
        <Widget name="btn1" bounds="90,0,20,24" labelText="1"/>
        <Widget name="btn2" bounds="0,0,20,24" labelText="2"/>
        <Widget name="btn3" bounds="0,0,20,24" labelText="3"/>
        <Widget name="btn4" bounds="0,0,20,24" labelText="4"/>
        <Widget name="btn5" bounds="0,0,20,24" labelText="5"/>
        <Widget name="btnNext" bounds="0,0,40,24" labelText="Next"/>
        <Widget name="btnLast" bounds="0,0,40,24" labelText="Last"/>
        <Widget name="labelDivider2" bounds="0,0,4,24" text="|"/>
        <Widget name="notAButton"/>
      </PaginationWidget>)";

    /** A selector built from the element, with its change messages counted. */
    struct Selector : public juce::ChangeListener
    {
        // The order counts: updatePageLabels needs pageCount to decide which numbers are enabled,
        // and layoutButtons follows it because wider numbers make a wider row.
        explicit Selector (int pages)
        {
            selector.buildFromSkin (&archive.getSkin(), xmlOf (selectorXml).get());
            selector.pageCount = pages;
            selector.updatePageLabels();
            selector.layoutButtons();
            selector.addChangeListener (this);
        }

        ~Selector() override { selector.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            const juce::ScopedLock sl (selector.getLock());
            actions.push_back ({ selector.lastAction, selector.lastActionPage });
        }

        // Runs the queue after the click, because juce::ChangeBroadcaster merges messages that are
        // still pending and two clicks could otherwise leave one record.
        void click (KELPaintedButton* button)
        {
            button->sendParamEvent (ParamEvent::clicked, true, 0);
            drainMessageQueue();
        }

        juce::StringArray numbers() const
        {
            juce::StringArray names;

            for (auto* button : selector.pageButtons)
                names.add (button->getName());

            return names;
        }

        int current() const { return selector.pageButtons.indexOf (selector.currentButton); }

        // Declared before selector, so the skin exists when the widget is built and is destroyed
        // after it.
        TestSkinArchive archive;
        KELPaginationComponent selector;
        std::vector<std::pair<int, int>> actions;
    };
}

TEST (KELPaginationComponent, theNumberWindowFollowsTheCurrentPage)
{
    struct Case
    {
        int pages, page;
        juce::StringArray numbers;
        int current;
        bool nextEnabled;
    };

    // The five numbers keep the current page in the middle where they can: page 6 of 12 shows 4 to
    // 8, index 2. Near the end they stop at the last page, so page 11 still shows 8 to 12 and sits
    // at index 3. With 3 pages, 4 and 5 remain but are disabled.
    const Case cases[] = {
        { 3, 1, { "1", "2", "3", "4", "5" }, 0, true },
        { 3, 3, { "1", "2", "3", "4", "5" }, 2, false },
        { 12, 6, { "4", "5", "6", "7", "8" }, 2, true },
        { 12, 11, { "8", "9", "10", "11", "12" }, 3, true },
        { 12, 12, { "8", "9", "10", "11", "12" }, 4, false },
    };

    for (const auto& c : cases)
    {
        Selector s (c.pages);
        s.selector.currentPage = c.page;
        s.selector.updatePageLabels();
        EXPECT_EQ (s.numbers(), c.numbers) << c.pages << "/" << c.page;
        EXPECT_EQ (s.current(), c.current) << c.pages << "/" << c.page;
        EXPECT_EQ (s.selector.btnNext->isEnabled(), c.nextEnabled) << c.pages << "/" << c.page;
        EXPECT_EQ (s.selector.btnLast->isEnabled(), c.nextEnabled) << c.pages << "/" << c.page;
    }

    Selector three (3);
    EXPECT_FALSE (three.selector.btnFirst->isEnabled());
    EXPECT_FALSE (three.selector.btnPrev->isEnabled());
    EXPECT_TRUE (three.selector.pageButtons[2]->isEnabled());
    EXPECT_FALSE (three.selector.pageButtons[3]->isEnabled());
    EXPECT_FALSE (three.selector.pageButtons[4]->isEnabled());
}

TEST (KELPaginationComponent, clicksChangeThePageAndReportTheAction)
{
    Selector s (12);

    s.click (s.selector.btnPrev.get());
    EXPECT_TRUE (s.actions.empty()) << "no page before the first";

    s.click (s.selector.btnNext.get());
    s.click (s.selector.btnLast.get());
    s.click (s.selector.btnNext.get());
    s.click (s.selector.pageButtons[0]);
    s.click (s.selector.btnFirst.get());

    // Six clicks leave four records, since Prev on page 1 and Next on page 12 do nothing. On page
    // 12 the first number button stands for page 8.
    const std::vector<std::pair<int, int>> expected { { 4, 2 }, { 4, 12 }, { 3, 8 }, { 1, 1 } };
    EXPECT_EQ (s.actions, expected);

    s.selector.pageButtons[1]->sendParamEvent (ParamEvent::select, true, 0);
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (s.actions.size(), expected.size()) << "only clicks count";
}

TEST (KELPaginationComponent, widerNumbersGrowTheRowToTheLeft)
{
    Selector s (200);
    const auto right = s.selector.getRight();
    const auto width = s.selector.getWidth();

    // Page 150 needs three-digit labels where page 1 had single digits. With the right edge fixed,
    // the extra width has to move the left edge.
    s.selector.currentPage = 150;
    s.selector.updatePageLabels();
    s.selector.layoutButtons();

    EXPECT_EQ (s.selector.getRight(), right);
    EXPECT_GT (s.selector.getWidth(), width);
    EXPECT_EQ (s.selector.pageButtons[1]->getX(), s.selector.pageButtons[0]->getRight() + 7);
}
