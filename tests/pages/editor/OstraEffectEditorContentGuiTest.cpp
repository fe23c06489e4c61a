/*
 * Drives the effect editor page against the unit, device and library objects its fixtures provide,
 * and checks what the page shows, stores and sends. Most tests place a block or set the firmware,
 * call showBlock, and then read the page's widgets and ids directly; showBlock with 0 returns the
 * page to the preset overview. Traffic to the unit is asynchronous, so those tests clear the
 * request log, act, and pump the message loop until the expected requests or state arrive. The
 * EditorPageRules tests instead add single controls by parameter id and feed in values through
 * storeValue and report, to check how one parameter's value changes other controls.
 */
#include "device/BlockStateRecord.h"
#include "pages/OstraEditorPageFixture.h"
#include "support/MessageQueueDrain.h"
#include "widgets/knobs/KELRotaryKnob.h"

#include <cstring>
#include <set>

TEST_F (EditorPage, theHeaderAndOverviewAreBuiltFromTheSkinWithTheirGeometry)
{
    const auto labels = page->getOverviewLabels();
    // The count matches the instructions, the preset number, the preset name, and eight scene
    // numbers with eight scene names: 3 + 8 + 8 = 19. A wrong count or a null entry ends the test
    // before the label members are dereferenced below.
    ASSERT_EQ (labels.size(), 19);

    for (auto* label : labels)
        ASSERT_NE (label, nullptr);

    EXPECT_EQ (page->labelInstructions->getBounds(), juce::Rectangle<int> (30, 30, 1200, 60));
    EXPECT_EQ (page->labelPresetName->getBounds(), juce::Rectangle<int> (135, 100, 600, 24));

    // Scene rows lie 24 pixels apart from y = 140, so the last one, i = 7, is at 140 + 168 = 308.
    // Number and name share a row and differ only in x and width.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (page->labelSceneNumber[(size_t) i]->getBounds(), juce::Rectangle<int> (30, 140 + 24 * i, 100, 24));
        EXPECT_EQ (page->labelSceneName[(size_t) i]->getBounds(), juce::Rectangle<int> (135, 140 + 24 * i, 600, 24));
    }

    EXPECT_EQ (page->blockName->getBounds(), juce::Rectangle<int> (0, 106, 172, 20));
    EXPECT_EQ (page->blockIcon->getBounds(), juce::Rectangle<int> (34, 20, 110, 82));
    EXPECT_EQ (page->labelPerformWarning->getX(), 640 - page->labelPerformWarning->getWidth() / 2); // centred in the page
    ASSERT_NE (page->typeDropDown, nullptr);
    EXPECT_EQ (page->typeDropDown->getBounds(), juce::Rectangle<int> (10, 209, 154, 55));
    EXPECT_EQ (page->typeDropDown->getTitle(), "Type");
    ASSERT_NE (page->libraryDropDown, nullptr);
    EXPECT_EQ (page->libraryDropDown->getBounds(), juce::Rectangle<int> (10, 278, 154, 55));
    EXPECT_EQ (page->libraryChangeColour, juce::Colour (0xFF838383));
    EXPECT_EQ (page->labelChannelArrow->getPosition(), juce::Point<int> (110, 137));
    EXPECT_EQ (page->labelBlockArrow->getPosition(), juce::Point<int> (3, 50));
    EXPECT_EQ (page->blockArrowPerformColour, juce::Colour (0xFF00FFFF));
    EXPECT_EQ (page->globalBlockControl, nullptr); // the skin leaves it out
    EXPECT_EQ (page->fileDropColour, juce::Colour (0xFFFFCC00));
    EXPECT_EQ (page->mixerDividerSkinX, -12);
    // The left edge 11 and width 152 are the numbers the channel button test centres its buttons
    // with, so a skin change to this field must be carried over there too.
    EXPECT_EQ (page->fieldChannels.bounds, juce::Rectangle<float> (11, 159, 152, 35));
    EXPECT_EQ (page->valueBubble->getBounds(), juce::Rectangle<int> (0, 0, 81, 48));
    EXPECT_FALSE (page->valueBubble->isVisible());

    for (int i = 0; i < 6; ++i)
    {
        ASSERT_NE (page->channelButtons[(size_t) i], nullptr);
        // Captions are made from the index, 'A' + i, so the six buttons read A to F and a button
        // built out of order shows up as a wrong letter.
        EXPECT_EQ (page->channelButtons[(size_t) i]->getButtonText(), juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        EXPECT_EQ (page->channelButtons[(size_t) i]->getTooltip(), "Channel " + juce::String::charToString ((juce::juce_wchar) ('A' + i)));
    }

    // The page layouts of every kind reached the layout manager.
    struct Kind
    {
        int kind;
        juce::Point<int> parameters, mixer, bypass;
    };

    // Each row gives a kind's number and the three positions expected for it. Kind 13 has only a
    // parameters origin, and its other two positions are expected at 0, 0.
    for (const auto& k : { Kind { 2, { 305, 50 }, { 1179, 50 }, { 1188, 360 } }, Kind { 10, { 305, 22 }, { 1094, 22 }, { 1188, 360 } },
                           Kind { 13, { 10, 80 }, { 0, 0 }, { 0, 0 } } })
    {
        const auto* layout = rig->layouts.getPageLayout (k.kind);
        // The pointer is checked first because the next three lines read through it; the kind's
        // number is printed to tell which row of the table failed.
        ASSERT_NE (layout, nullptr) << k.kind;
        EXPECT_EQ (layout->parametersOrigin, k.parameters);
        EXPECT_EQ (layout->mixerOrigin, k.mixer);
        EXPECT_EQ (layout->bypassButtonPosition, k.bypass);
    }
}

TEST_F (EditorPage, aSecondPageLayoutOfAKindIsIgnored)
{
    // A manager of its own starts without the layouts the skin gave to the fixture's manager, so
    // the first entry read here really is the first of its kind.
    RegisteredLayoutManager layouts;
    const auto section = juce::parseXML ("<PageLayouts><PageLayout name=\"LAYOUT_GEQ\" parametersX=\"1\"/>"
                                         "<PageLayout name=\"LAYOUT_GEQ\" parametersX=\"2\"/><PageLayout name=\"NO_SUCH\" parametersX=\"3\"/></PageLayouts>");
    ASSERT_NE (section, nullptr);
    MoxPageLayout::readSection (*section, nullptr, layouts);
    ASSERT_NE (layouts.getPageLayout (7), nullptr);
    // Both LAYOUT_GEQ entries map to kind 7. The value 1 shows that the earlier entry stays, where
    // an overwrite would have left 2.
    EXPECT_EQ (layouts.getPageLayout (7)->parametersOrigin.x, 1);
    ASSERT_NE (layouts.getPageLayout (0), nullptr);
    // A name that is not known is not dropped: it registers under kind 0, with its parametersX of
    // 3.
    EXPECT_EQ (layouts.getPageLayout (0)->parametersOrigin.x, 3);
}

// Three counts are tried because showing and enabling follow different rules. With a single
// channel no button is shown, yet button A is still enabled, toggled on and positioned; with three
// or four channels the visible and the enabled buttons are the same ones.
TEST_F (EditorPage, channelButtonsFollowTheBlocksChannelCount)
{
    struct Case
    {
        int channels, channel, shown;
    };

    for (const auto& c : { Case { 1, 0, 0 }, Case { 3, 2, 3 }, Case { 4, 1, 4 } })
    {
        SCOPED_TRACE (c.channels);
        placeBlock (66, c.channels, c.channel);
        page->showBlock (66, false);
        page->updateChannelButtons();
        EXPECT_EQ (page->currentChannel, c.channel);

        // Centred as a group in the channel field.
        const int x0 = 11 + (int) (152 * 0.5f - c.channels * 25 * 0.5f);

        // The cast drops the half pixel before 11 is added. For three channels 76 - 37.5 = 38.5
        // becomes 38, so x0 is 49 and the buttons stand at 49, 74 and 99; for four channels x0 is
        // 11 + 26 = 37. Buttons beyond the channel count must be hidden, disabled and off, but
        // their position is left unchecked.
        for (int i = 0; i < 6; ++i)
        {
            auto& button = *page->channelButtons[(size_t) i];
            EXPECT_EQ (button.isVisible(), i < c.shown) << i;
            EXPECT_EQ (button.isEnabled(), i < c.channels) << i;
            EXPECT_EQ (button.getToggleState(), i == c.channel) << i;

            if (i < c.channels)
            {
                EXPECT_EQ (button.getX(), x0 + 25 * i) << i;
            }
        }

        // Going back to no block makes block 66 a new selection in the next case, with that case's
        // channel count and channel.
        page->showBlock (0, false);
    }
}

TEST_F (EditorPage, thePresetAndSceneLabelsFollowEachNewListTheNumberingAndAnUnsentEdit)
{
    placeBlock (58, 4, 0);
    page->connected = 1;
    page->updatePresetSceneLabels();
    ASSERT_EQ (page->labelSceneName[0]->getText(), "Verse");

    // The unit renames a scene and the preset moves: the next update shows both.
    auto list = *PresetBlockList::fromPayload (page->blockList, sizeof (page->blockList));
    // The edits go into a copy of the page's list, and the changed bytes are then copied over the
    // page's own buffer. The page gets no notice of this, so updatePresetSceneLabels has to find
    // the difference by itself.
    list.setSceneName (0, "Chorus");
    list.setSceneName (5, "Bridge");
    list.setPresetNumber (12);
    std::memcpy (page->blockList, list.getBytes().data(), sizeof (page->blockList));
    page->updatePresetSceneLabels();
    EXPECT_EQ (page->labelSceneName[0]->getText(), "Chorus");
    EXPECT_EQ (page->labelSceneName[5]->getText(), "Bridge");
    // The number is padded to three digits, so preset 12 reads 012.
    EXPECT_EQ (page->labelPresetNumber->getText(), "Preset 012:");

    // Numbered from 1, the same list shows the next number.
    ASSERT_NE (page->services.configuration, nullptr);
    // The offset is added for display only: the list still says 12 while the label says 013. The
    // old value is kept so that it can be put back after the check.
    const auto offsetBefore = page->services.configuration->presetNumberOffset;
    page->services.configuration->presetNumberOffset = 1;
    page->updatePresetSceneLabels();
    EXPECT_EQ (page->labelPresetNumber->getText(), "Preset 013:");
    page->services.configuration->presetNumberOffset = offsetBefore;

    // A name typed but never sent gives way to the unit's on the next update; a list no longer
    // valid empties the labels, and the same list valid again fills them again.
    page->labelSceneName[5]->setText ("Typed", juce::dontSendNotification);
    page->updatePresetSceneLabels();
    EXPECT_EQ (page->labelSceneName[5]->getText(), "Bridge");
    // Only the flag is cleared and the list's bytes stay as they are. That is why setting the flag
    // again is enough to bring back "Editor Test" and "Chorus", and why the page must not skip the
    // refill on the ground that the bytes are unchanged.
    page->blockListValid = 0;
    page->updatePresetSceneLabels();
    EXPECT_EQ (page->labelPresetName->getText(), "");
    // An empty scene name is shown as one space, so a comparison with an empty string would fail
    // here.
    EXPECT_EQ (page->labelSceneName[0]->getText(), " ");
    page->blockListValid = 1;
    page->updatePresetSceneLabels();
    EXPECT_EQ (page->labelPresetName->getText(), "Editor Test");
    EXPECT_EQ (page->labelSceneName[0]->getText(), "Chorus");
}

TEST_F (EditorPage, aNameChangedOutsideTheUpdateShowsTheUnitsAgainAndOneBeingEditedWaitsForItsEditor)
{
    placeBlock (58, 4, 0);
    page->connected = 1;
    page->updatePresetSceneLabels();
    ASSERT_EQ (page->labelSceneName[0]->getText(), "Verse");

    // Changed without a word to the page: the next update shows the unit's name again.
    page->labelSceneName[0]->setText ("Typed", juce::dontSendNotification);
    // The list has not changed since the last update, so the page has to compare with the label's
    // present text and not just with the list it showed last.
    page->updatePresetSceneLabels();
    EXPECT_EQ (page->labelSceneName[0]->getText(), "Verse");

    // The unit renames the scene while its name is open in the editor: the editor stays; once it
    // closes unchanged, the next update shows the new name.
    page->labelSceneName[0]->showEditor();
    ASSERT_NE (page->labelSceneName[0]->getCurrentTextEditor(), nullptr);
    auto list = *PresetBlockList::fromPayload (page->blockList, sizeof (page->blockList));
    list.setSceneName (0, "Chorus");
    std::memcpy (page->blockList, list.getBytes().data(), sizeof (page->blockList));
    page->updatePresetSceneLabels();
    // An update must not close the editor or replace what the user is typing, even though the list
    // now holds another name.
    EXPECT_NE (page->labelSceneName[0]->getCurrentTextEditor(), nullptr);
    // A second update while the editor is open makes sure the rename stays due. If the first one
    // had marked the new name as shown, "Chorus" would never reach the label.
    page->updatePresetSceneLabels();
    // Passing true discards the editor's contents, so the label falls back to its own text. That
    // this is still "Verse" shows that neither update wrote to the label behind the open editor.
    page->labelSceneName[0]->hideEditor (true);
    EXPECT_EQ (page->labelSceneName[0]->getText(), "Verse");
    page->updatePresetSceneLabels();
    EXPECT_EQ (page->labelSceneName[0]->getText(), "Chorus");
}

// The overview depends on three things: a connection, a valid block list and no selected block.
// The test first meets all three, then clears the list's flag, which changes the texts, and last
// the connection, which hides labels.
TEST_F (EditorPage, theOverviewShowsThePresetWhileConnectedAndNoBlockIsShown)
{
    placeBlock (58, 4, 0);
    page->connected = 1;
    // Texts and visibility come from different calls: this one fills the labels from the block
    // list, while updateBlockHeader below decides whether the overview or a block's header is
    // visible.
    page->updatePresetSceneLabels();
    page->showBlock (0, false);
    page->updateBlockHeader();

    EXPECT_EQ (page->labelPresetNumber->getText(), "Preset 007:");
    EXPECT_EQ (page->labelPresetName->getText(), "Editor Test");
    EXPECT_EQ (page->labelSceneNumber[2]->getText(), "Scene 3:");
    EXPECT_EQ (page->labelSceneName[0]->getText(), "Verse");

    for (auto* label : page->getOverviewLabels())
        EXPECT_TRUE (label->isVisible());

    EXPECT_FALSE (page->blockName->isVisible());
    EXPECT_FALSE (page->labelPerformWarning->isVisible());
    // The tabs are hidden and the waiting messages run before the snapshot, so that the saved
    // picture shows the settled overview.
    page->hidePageTabs();
    ASSERT_TRUE (drainMessageQueue());
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "block-editor-overview.png");

    // A name refuses a 32nd character and anything outside space to "~".
    EXPECT_EQ (page->labelPresetName->maxInputLength, 31);
    EXPECT_FALSE (page->labelPresetName->allowedInputCharacters.containsChar ((juce::juce_wchar) 0xE9));
    EXPECT_TRUE (page->labelPresetName->allowedInputCharacters.containsChar ('~'));

    page->blockListValid = 0;
    page->updatePresetSceneLabels();
    EXPECT_EQ (page->labelPresetName->getText(), "");
    EXPECT_EQ (page->labelSceneName[4]->getText(), " ");

    page->connected = 0;
    page->updateBlockHeader();
    EXPECT_FALSE (page->labelInstructions->isVisible());
    EXPECT_FALSE (page->labelBlockArrow->isVisible());
}

// Each case names a block, a firmware version, and the two ids the page should choose: the block's
// type parameter and the parameter behind the type drop-down. They can differ, as for block 74 on
// 1.1, where the type is 0 and the drop-down uses 114. 0xFFFF means there is none, and the
// drop-down is then hidden.
TEST_F (EditorPage, selectingABlockChoosesItsTypeParameterByFirmware)
{
    struct Case
    {
        uint16_t blockId;
        uint32_t major, minor;
        uint16_t typeParam, dropDownParam;
    };

    const Case cases[] = {
        { 62, 4, 0, 31, 0xFFFF },  // Cabinet: no type drop-down before 5.00
        { 62, 5, 0, 31, 31 },
        { 74, 1, 1, 0, 114 },      // Multi Delay from 1.01
        { 74, 1, 0, 0, 0 },
        { 138, 1, 0, 28, 0xFFFF }, // Megatap Delay on 1.00
        { 118, 12, 0, 0, 0 },      // Drive
        { 1024, 12, 0, 0xFFFF, 0xFFFF },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.blockId) + " on " + juce::String (c.major) + "." + juce::String (c.minor));
        // The firmware is set before the block is shown, because the ids are expected to be right
        // as soon as showBlock returns. Blocks 62 and 74 appear twice, with versions on either
        // side of the change.
        rig->device->setFirmware (c.major, c.minor);
        page->showBlock (c.blockId, false);
        EXPECT_EQ (page->getBlockId(), c.blockId);
        EXPECT_EQ (page->typeParamId, c.typeParam);
        EXPECT_EQ (page->typeDropDownParamId, c.dropDownParam);
        EXPECT_EQ (page->typeDropDown->isVisible(), c.dropDownParam != 0xFFFF);
        // Without this, two cases in a row with the same block would differ only in firmware and
        // never pass through a new selection.
        page->showBlock (0, false);
    }

    // A shunt is named so and offers no library.
    page->showBlock (1024, false);
    EXPECT_EQ (page->blockName->getText(), "Shunt");
    EXPECT_FALSE (page->libraryDropDown->isVisible());
}

TEST_F (EditorPage, aCabinetBlockAsksForTheScratchpadNamesOnly)
{
    // Showing a Cabinet block refreshes the scratchpad's names: the one bank of 16, not every bank.
    auto& refresh = rig->device->getOperation (OperationId::refreshCabinetNames);
    rig->configuration.refreshScratchpads = true;
    page->connected = 1;
    placeBlock (62, 2, 0);
    page->showBlock (62, false);

    ASSERT_TRUE (rig->device->getOperationQueue().contains (&refresh));
    // The argument is read as a signed number, and -2 is the value that stands for the scratchpad
    // bank.
    EXPECT_EQ ((int32_t) refresh.jobArgument, -2);

    // Not asked again while it is still queued.
    page->showBlock (0, false);
    // The first request has not been run yet, so showing the block again must find it in the
    // queue. The size stays 1 rather than growing to 2.
    page->showBlock (62, false);
    EXPECT_EQ (rig->device->getOperationQueue().size(), 1);
    page->showBlock (0, false);
}

// Resets go out as request 15, one for each band. Block 58 has eight, for parameters 61 to 68 in
// order; block 50 has ten.
TEST_F (EditorPage, zeroEqButtonsResetEveryBandOnTheUnit)
{
    placeBlock (58, 4, 0);
    page->showBlock (58, false);
    unit->clearLog();
    // The button's handler is called directly with no control, so it must work from the button id
    // alone.
    page->onAmpPseudoParam (nullptr, OstraEffectEditorContent::zeroEqButton, 1.0f);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
        page->processPending();
        return requestsFor (15, 58).size() == 8; }, waitMs));

    const auto resets = requestsFor (15, 58);

    for (size_t band = 0; band < 8; ++band)
        EXPECT_EQ (resets[band].b, 61 + band);

    page->showBlock (50, false);
    // requestsFor counts what is in the log, so the log is cleared before the next button to start
    // its count from zero.
    unit->clearLog();
    page->onGeqPseudoParam (nullptr, OstraEffectEditorContent::zeroEqButton, 1.0f);
    page->onGeqPseudoParam (nullptr, 3, 1.0f); // not the Zero EQ button: nothing
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
        page->processPending();
        return requestsFor (15, 50).size() == 10; }, waitMs));
    // The wait above ends at the tenth request, when an unwanted eleventh could still be on its
    // way. Running the remaining messages, sending what is pending and making a round trip to the
    // unit gives it time to arrive before the final count.
    ASSERT_TRUE (drainMessageQueue());
    page->processPending();
    ASSERT_TRUE (roundTripToUnit());
    EXPECT_EQ (requestsFor (15, 50).size(), 10u);
}

TEST_F (EditorPage, theAmplifiersFirstPageIsCalledToneFromFirmware201)
{
    // Only the amplifier's first page is renamed, so the second page is asked for each time as
    // well and must keep "Preamp". Version 2.0 keeps the page's own name and 2.1 changes it; a
    // higher major number does so with minor 0 too.
    page->showBlock (58, false);
    EffectPage first, second;
    first.name = "Page 1";
    second.name = "Preamp";
    second.pageNumber = 1;

    for (const auto& [major, minor, expected] : { std::tuple<uint32_t, uint32_t, const char*> { 2, 0, "Page 1" }, { 2, 1, "Tone" }, { 0x40 | 12, 0, "Tone" } })
    {
        rig->device->setFirmware (major, minor);
        juce::String title;
        page->getPageTitle (&first, title);
        EXPECT_EQ (title, expected);
        page->getPageTitle (&second, title);
        EXPECT_EQ (title, "Preamp");
    }
}

TEST_F (EditorPage, theLibraryCommandsSaveRenameDeleteAndShowTheFolder)
{
    placeBlock (66, 4, 0);
    page->showBlock (66, false);
    EXPECT_FALSE (page->hasLibrarySelection());

    // Save queues the unit's block query once; the pending action waits for its end.
    page->saveBlockToLibrary (0);
    auto& query = rig->device->getOperation (OperationId::libraryQueryBlock);
    EXPECT_EQ (query.active, 1);
    EXPECT_EQ (query.blockId, 66u);
    EXPECT_EQ (page->pendingLibraryMode, (uint32_t) EffectEditorContent::librarySave);
    // Asking for Save As while the query is still queued replaces the pending mode but adds no
    // second query. The one result then serves the latest request.
    page->saveBlockToLibrary (1);
    EXPECT_EQ (page->pendingLibraryMode, (uint32_t) EffectEditorContent::librarySaveAs);
    EXPECT_EQ (rig->device->getOperationQueue().size(), 1);

    page->showBlock (1024, false);
    // The mode left by the saves above is cleared by hand, so the 0 checked below can only come
    // from the call on the shunt, which must not start a save.
    page->pendingLibraryMode = 0;
    page->saveBlockToLibrary (0);
    EXPECT_EQ (page->pendingLibraryMode, 0u);

    // An entry of the library, selected in the drop-down.
    auto record = std::make_unique<BlockRecord>();
    record->name = "Big Hall";
    record->effectType = 12;
    record->setData (juce::MemoryBlock ("data", 4));
    // The uuid is copied now because the record is moved into the library on the next line and
    // this pointer is empty afterwards.
    const auto uuid = record->uuid;
    const auto entryId = library.addBlock (std::move (record));
    // The entry's file has to exist before its path is read below, since showing the folder and
    // deleting both work on that file. The link then ties block 66, channel 0 to the entry, so
    // that its removal can be checked at the end.
    library.writeBlockFiles();
    library.setBlockLink (66, 0, entryId);
    juce::File entryFile;

    {
        // The record belongs to the library, so its path is copied out while the lock is held and
        // the pointer is not kept beyond this scope.
        const juce::ScopedLock sl (library.getLock());
        entryFile = juce::File (library.getBlockByUuid (uuid)->filePath);
    }

    ASSERT_TRUE (entryFile.existsAsFile());
    // The item carries the library's entry id as its value, which is how the commands below find
    // the record. The last argument is the selected index: 0 picks this item, and -1 further down
    // picks none.
    page->libraryDropDown->attachSource (nullptr, { "Big Hall" }, { "Big Hall" }, { (int32_t) entryId }, { false }, 0);
    EXPECT_TRUE (page->hasLibrarySelection());

    page->renameLibraryBlock();
    EXPECT_EQ (saveDialog->mode, (uint32_t) BlockLibrarySaveDlg::rename);
    EXPECT_EQ (saveDialog->uuid, uuid);

    // Show Folder reveals the entry's file through the launcher, never a shell.
    RecordingLauncher launcher;
    // With the recording launcher in place, folders the page asks to open are only noted in its
    // list, and no desktop window appears during the test.
    DesktopLauncher::setImplementationForTesting (&launcher);
    page->showLibraryFolder();
    ASSERT_EQ (launcher.opened.size(), 1);
    EXPECT_EQ (launcher.opened[0], entryFile.getParentDirectory());

    // Delete asks first; "No" keeps everything.
    dialogs.okCancelAnswer = false;
    page->deleteLibraryBlock();
    // After "No" the record and its file are checked separately, because a delete has to remove
    // both.
    EXPECT_NE (library.getBlockByUuid (uuid), nullptr);
    EXPECT_TRUE (entryFile.existsAsFile());
    ASSERT_EQ (dialogs.okCancelBoxes.size(), 1u);
    EXPECT_EQ (dialogs.okCancelBoxes[0].title, "Confirm Library Delete");

    // Given again while its question shows, Delete is not asked twice; answered later, it deletes the
    // entry selected when it was asked, whichever is selected by then.
    auto other = std::make_unique<BlockRecord>();
    other->name = "Small Room";
    other->effectType = 12;
    other->setData (juce::MemoryBlock ("room", 4));
    const auto otherUuid = other->uuid;
    const auto otherId = library.addBlock (std::move (other));

    dialogs.okCancelAnswer = true;
    dialogs.holdAnswers = true;
    page->deleteLibraryBlock();
    page->deleteLibraryBlock();
    // The count of 2 is the question answered "No" earlier plus one new question, although Delete
    // was called twice here. The entry must still exist while that question is open.
    EXPECT_EQ (dialogs.okCancelBoxes.size(), 2u);
    EXPECT_EQ (dialogs.openQuestions(), 1u);
    EXPECT_NE (library.getBlockByUuid (uuid), nullptr);

    // The selection moves to the other entry while the question about the first one is open. If
    // the answer were applied to the present selection, "Small Room" would be deleted instead of
    // "Big Hall".
    page->libraryDropDown->attachSource (nullptr, { "Small Room" }, { "Small Room" }, { (int32_t) otherId }, { false }, 0);
    dialogs.answerHeld();
    dialogs.holdAnswers = false;
    EXPECT_NE (library.getBlockByUuid (otherUuid), nullptr);
    EXPECT_EQ (library.getBlockByUuid (uuid), nullptr);
    EXPECT_FALSE (entryFile.existsAsFile());
    // Deleting the entry also removes the link from block 66, so no link points at a record that
    // is gone.
    EXPECT_EQ (library.links.size(), 0);

    // With no selection the library folder itself is shown; a folder that went away shows nothing.
    page->libraryDropDown->attachSource (nullptr, {}, {}, {}, {}, -1);
    page->showLibraryFolder();
    ASSERT_EQ (launcher.opened.size(), 2);
    EXPECT_EQ (launcher.opened[1], rig->folder.getFolder());
    // The configured folder now names a path that does not exist. The count of opened folders
    // stays at 2, so nothing is handed to the launcher.
    rig->configuration.blocksDefsDir = rig->folder.getChildFile ("gone").getFullPathName();
    page->showLibraryFolder();
    EXPECT_EQ (launcher.opened.size(), 2);
    DesktopLauncher::setImplementationForTesting (nullptr);
}


// Each scale takes 12 consecutive parameters from 916 on, so note k of scale s is 916 + 12 * s +
// k. Scale 3 gives 952 for the first note and 954 for the third.
TEST_F (EditorPageRules, aCustomScaleRebindsTheNoteControlsWithinTheScaleTable)
{
    page->showBlock (1, false);
    auto* scale = addControl ("dropdown1", 110);
    std::vector<KELEffectParam*> notes;

    for (uint16_t k = 0; k < 3; ++k)
        notes.push_back (addControl ("knob", (uint16_t) (916 + k)));

    report (scale, 110, 3);
    EXPECT_EQ (notes[0]->paramId, 952);
    EXPECT_EQ (notes[2]->paramId, 954);

    // A scale beyond the 32 the unit has stays within the table.
    report (scale, 110, 4000);
    // Scale 4000 is held to the last index, 31, which gives 916 + 372 = 1288. The table ends at
    // 916 + 12 * 32 - 1 = 1299, the upper limit checked next.
    EXPECT_EQ (notes[0]->paramId, 916 + 12 * 31);
    EXPECT_LE (notes[2]->paramId, 1299);

    // Going back to scale 0 must give 917 for the second note. This holds only if the new id is
    // worked out from the note's place in the scale and not added to the id the control has now.
    report (scale, 110, 0);
    EXPECT_EQ (notes[1]->paramId, 917);
}

// Parameters 24 and 25 hold the states of cabinets 1 and 2, where 1 is mute and 2 is solo. A
// cabinet's controls dim when it is muted, or when the other is soloed and it is not, so each
// decision needs both stored values and not just the reported one.
TEST_F (EditorPageRules, cabinetSlotsFollowMuteSoloAndTheInputChoice)
{
    page->showBlock (62, false);
    auto* cab1 = addControl ("knob", 8);
    auto* cab2 = addControl ("knob", 9);
    auto* mute1 = addControl ("btnRectangle", OstraEffectEditorContent::cabinetMuteButton1);
    auto* solo1 = addControl ("btnRectangle", OstraEffectEditorContent::cabinetSoloButton1);
    auto* label1 = addControl ("labelBold", 65288);
    auto* label2 = addControl ("labelBold", 65289);
    ASSERT_TRUE (cab1 != nullptr && cab2 != nullptr && mute1 != nullptr && solo1 != nullptr && label1 != nullptr && label2 != nullptr);

    // Cabinet 2 soloed: cabinet 1 dims although it is not muted.
    storeValue (25, 2);
    report (nullptr, 24, 0);
    // Dimmed means an alpha of 0x7f out of 255, about 0.498. The tolerance allows for rounding
    // when the alpha is stored.
    EXPECT_NEAR (alphaOf (cab1), 0x7f / 255.0f, 0.01f);
    EXPECT_FALSE (dynamic_cast<juce::Button*> (mute1)->getToggleState());

    // With both cabinets soloed neither dims the other, so cabinet 1 returns to full alpha.
    storeValue (24, 2);
    report (nullptr, 24, 2);
    EXPECT_FLOAT_EQ (alphaOf (cab1), 1.0f);
    EXPECT_TRUE (dynamic_cast<juce::Button*> (solo1)->getToggleState());

    storeValue (25, 0);
    storeValue (24, 1);
    report (nullptr, 24, 1);
    EXPECT_NEAR (alphaOf (cab1), 0x7f / 255.0f, 0.01f);
    EXPECT_TRUE (dynamic_cast<juce::Button*> (mute1)->getToggleState());
    EXPECT_FLOAT_EQ (alphaOf (cab2), 1.0f);

    // Parameter 42 decides the slot labels: 0 adds the side, L for the first cabinet and R for the
    // second, and 1 leaves the plain name.
    report (nullptr, 42, 0);
    EXPECT_EQ (dynamic_cast<juce::Label*> (label1)->getText(), "CAB 1L");
    EXPECT_EQ (dynamic_cast<juce::Label*> (label2)->getText(), "CAB 2R");
    report (nullptr, 42, 1);
    EXPECT_EQ (dynamic_cast<juce::Label*> (label1)->getText(), "CAB 1");

    // The mute button sends its slot's mute parameter to the unit.
    mute1->secondaryParamId = 24;
    unit->clearLog();
    page->onCabPseudoParam (mute1, OstraEffectEditorContent::cabinetMuteButton1, 1.0f);
    // This call comes before the wait, so if the solo button sent something despite having no
    // secondary parameter, it would land in the same log.
    page->onCabPseudoParam (solo1, OstraEffectEditorContent::cabinetSoloButton1, 1.0f); // no secondary parameter: nothing
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
        page->processPending();
        return ! requestsFor (9, 62).empty(); }, waitMs));
    EXPECT_EQ (requestsFor (9, 62).front().b, 24u);
    // The request carries the value as the bits of a float, so it is converted back before it is
    // compared with 1.0.
    EXPECT_FLOAT_EQ (ParamCodec::floatOfBits (requestsFor (9, 62).front().value), 1.0f);
}

// Parameter 19 selects what this band shows. At 2 the slope knob replaces gain and Q; at 0 the
// slope goes and the gain comes back, which shows that the rule also undoes its own changes.
TEST_F (EditorPageRules, aParametricEqBandShowsItsSlopeOnlyAsAShelf)
{
    page->showBlock (54, false);
    auto* slope = addControl ("knob", 31);
    auto* gain = addControl ("knob", 14);
    auto* q = addControl ("knob", 9);

    report (nullptr, 19, 2);
    EXPECT_TRUE (dynamic_cast<juce::Component*> (slope)->isVisible());
    EXPECT_FALSE (dynamic_cast<juce::Component*> (gain)->isVisible());
    EXPECT_FALSE (dynamic_cast<juce::Component*> (q)->isVisible());

    report (nullptr, 19, 0);
    EXPECT_FALSE (dynamic_cast<juce::Component*> (slope)->isVisible());
    EXPECT_TRUE (dynamic_cast<juce::Component*> (gain)->isVisible());
}

// The reported value of parameter 10 is 0 both times, so the name can only come from the stored
// parameter 9: "Undo" while it is 1, "Erase" while it is 0.
TEST_F (EditorPageRules, theLooperNamesItsUndoButtonByWhetherItPlays)
{
    page->showBlock (166, false);
    auto* undo = addControl ("toggle", 10);
    ASSERT_NE (undo, nullptr);

    storeValue (9, 1);
    report (undo, 10, 0);
    EXPECT_EQ (undo->getName(), "Undo");

    storeValue (9, 0);
    report (undo, 10, 0);
    EXPECT_EQ (undo->getName(), "Erase");
}

TEST_F (EditorPageRules, theGlobalBlocksRemotePanelComesWithItsSixTabs)
{
    // The blocks' availability is filled in first, before the panel is built with its rows.
    rig->device->fillBlockAvailability();
    page->showBlock (1, false);
    auto panel = page->createMidiRemotePanel();
    auto* remote = dynamic_cast<MidiRemotePanel*> (panel.get());
    ASSERT_NE (remote, nullptr);
    EXPECT_EQ (remote->getBounds(), juce::Rectangle<int> (0, 0, 425, 360));
    EXPECT_EQ (remote->getNumTabs(), 6);
    EXPECT_EQ (remote->getTabNames()[5], "Mapping");
    EXPECT_FALSE (remote->getTabControls (MidiRemotePanel::bypassTab).empty());
}

TEST_F (EditorPage, aSelectedBlockShowsItsHeaderTabsAndControls)
{
    placeBlock (70, 4, 0);
    page->connected = 1;
    page->showBlock (70, false);
    // Messages posted while the block was being shown are run before the checks on the built page,
    // its controls and the screenshot.
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_TRUE (page->isPageBuilt());
    EXPECT_GT (page->getNumPageControls(), 10);
    EXPECT_TRUE (page->getTabButton (0)->isVisible());
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "block-editor-delay.png");
}

TEST_F (EditorPage, aControlAddedToAPerformanceSlotIsLabelledOnTheUnitWithItsBlocksNumberOnce)
{
    // Amp 2 as the unit reports it: its short name already carries its number.
    constexpr uint16_t amp2 = 59;
    constexpr int slot = 3;
    placeBlock (amp2, 2, 0);
    BlockStateRecord state;
    state.setBlockId (amp2);
    state.setNumChannels (2);
    state.setInstanceIndex (1);
    state.setShortName ("Amp 2");
    rig->device->storePolledBlockStates ({ state });
    page->connected = 1;
    page->showBlock (amp2, false);
    ASSERT_TRUE (drainMessageQueue());

    KELEffectParam* knob = nullptr;

    // Any rotary knob bound to this block will do, because the label under test comes from the
    // block and not from the parameter. The search stops at the first one.
    for (int i = 0; i < page->getNumPageControls() && knob == nullptr; ++i)
        if (auto* binding = dynamic_cast<KELEffectParam*> (page->getPageControl (i));
            binding != nullptr && binding->isBound() && binding->blockId == amp2 && dynamic_cast<KELRotaryKnob*> (binding) != nullptr)
            knob = binding;

    ASSERT_NE (knob, nullptr);

    // The slot's kind goes to the unit after its labels.
    page->assignPerformanceControl (slot, false, amp2, knob->paramId);
    // Block 201 on the unit holds the performance slots: the kind at the slot's number, the block
    // id at 10 + slot, and the label from 30 + 16 * slot. For slot 3 these are 3, 13 and 78 to 93.
    const auto onUnit = [this] (int param)
    { return (int) unit->getState().getParameter (201, 0, param); };
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          page->refreshFromDevice();
                                          return onUnit (slot) == 1 && onUnit (10 + slot) == amp2; },
                                      waitMs));

    juce::String label;

    // The label is stored as one character for each parameter, ending at the first 0 or after 16
    // characters. If the page added the instance number to the short name, more than "Amp 2" would
    // be read here.
    for (int i = 0; i < 16 && onUnit (30 + 16 * slot + i) != 0; ++i)
        label << juce::String::charToString ((juce::juce_wchar) onUnit (30 + 16 * slot + i));

    EXPECT_EQ (label, "Amp 2");
}

namespace
{
    /** Shows the Global block's "MIDI/Remote" page in the page and returns its embedded panel (null when it did not come). */
    MidiRemotePanel* showMidiRemotePage (OstraEffectEditorContent& page)
    {
        page.connected = 1;
        page.showBlock (MidiRemotePanel::globalBlockId, false);

        // The tab is found by its name, so the helper does not depend on its slot; slots without a
        // page are skipped.
        for (int slot = 0; slot < 16; ++slot)
            if (const auto* tab = page.getTabPage (slot); tab != nullptr && tab->name == "MIDI/Remote")
                page.selectTabFromButton (page.getTabButton (slot));

        // The panel comes some time after the tab is selected. The wait's result is not checked
        // here, so when time runs out the caller receives null and must test for it. The page owns
        // the panel, and the returned pointer is good only while the page keeps it.
        runMessageLoopUntil ([&page]
                             { return page.embeddedPanel != nullptr; },
                             30000);
        return dynamic_cast<MidiRemotePanel*> (page.embeddedPanel.get());
    }
} // namespace

TEST_F (EditorPage, thePageGoesWhileTheGlobalBlocksMidiRemotePageShows)
{
    // Quitting with this page shown deleted the panel after the page's own part had gone, and the
    // panel's tabs told that part of their change.
    rig->device->fillBlockAvailability();
    auto* panel = showMidiRemotePage (*page);
    ASSERT_NE (panel, nullptr);
    saveScreenshot (window->createComponentSnapshot (window->getLocalBounds()), "block-editor-midi-remote.png");

    // The window goes first and the page second, both with the panel still embedded. There is no
    // value to compare: the test passes when the page's destructor finishes without touching a
    // part already destroyed.
    window.reset();
    page.reset();
    SUCCEED();
}

TEST_F (EditorPage, theMidiRemotePanelShowsTheValuesTheUnitAnswers)
{
    rig->device->fillBlockAvailability();
    auto* panel = showMidiRemotePage (*page);
    ASSERT_NE (panel, nullptr);

    // A bypass row's controller number, set on the unit: the row shows it once the page has asked.
    KELEffectParam* row = nullptr;

    // Bypass rows are recognised by their parameter id, from bypassParamBase up to but not
    // including channelParamBase. The first bound one is taken.
    for (auto* control : panel->getTabControls (MidiRemotePanel::bypassTab))
        if (row == nullptr && control != nullptr && control->isBound() && control->paramId >= MidiRemotePanel::bypassParamBase && control->paramId < MidiRemotePanel::channelParamBase)
            row = control;

    ASSERT_NE (row, nullptr);
    // The value is written straight into the unit's state and the page is not told, so 37 can
    // reach the row only in answer to the page's own request.
    unit->getState().setParameter (MidiRemotePanel::globalBlockId, 0, (int) row->paramId, 37.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          page->refreshFromDevice();
                                          return row->getValue16() == 37; },
                                      20000))
        << row->getValue16() << " " << row->valueText;
}

TEST_F (EditorPage, theMidiRemotePanelsShownTabIsAskedForAsThePagesControls)
{
    rig->device->fillBlockAvailability();
    auto* panel = showMidiRemotePage (*page);
    ASSERT_NE (panel, nullptr);

    // A set is used because several controls may share a parameter, and such a parameter needs to
    // be asked for only once.
    std::set<uint32_t> wanted;

    for (auto* control : panel->getTabControls (panel->getCurrentTabIndex()))
        if (control != nullptr && control->isBound())
            wanted.insert (control->paramId);

    // With nothing wanted, the comparison of sizes below would be 0 against 0 and the test would
    // pass without a single request.
    ASSERT_FALSE (wanted.empty());

    const auto asked = [this, &wanted]
    {
        std::set<uint32_t> seen;

        // A parameter may be asked for with either kind of request, and both count. Only wanted
        // ids enter the second set, so equal sizes mean that each one has been asked for.
        for (const auto requestId : { MoxComponentComm::valueAndTextRequest, MoxComponentComm::subId27Request })
            for (const auto& request : requestsFor ((uint32_t) requestId, MidiRemotePanel::globalBlockId))
                if (wanted.count (request.b) != 0)
                    seen.insert (request.b);

        return seen.size() == wanted.size();
    };

    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      {
                                          page->refreshFromDevice();
                                          return asked(); },
                                      30000));
}
